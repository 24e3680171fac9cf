// Column copies of the values of datasets. A learning run passes over one dataset many times
// (every candidate condition of a refinement step, every generalization of a rule, every
// recount of a ruleset), each pass reading an attribute or two of every example; reading them
// from columns instead of from each example's instance in turn keeps those passes sequential
// in memory.
// When a run starts, the values of its dataset are copied once, in dataset order, into a table
// with one column per attribute, and each example gets its row there. Column copies for a
// dataset in another order are made from that table, one attribute at a time, not from the
// instances, which lie anywhere in memory. Invariant: during a run every example with a row
// in range has the instance, label and weight of that row (the examples of the run's dataset
// and the sample entries that keep their weight); others have row -1 and are read from their
// instances. The checked build verifies it at every recording.
// A column set belongs to one sequence of instances, that of a dataset in its order; it serves
// a dataset whose instances are that sequence. One set serves the searches of refinement
// steps; two more serve the counting passes, the one used least recently being taken for a
// new sequence. Each column is copied when first asked for. Removal from a dataset by
// swapping (the views' removal) is followed in the sets of its sequence, so a shrinking
// dataset keeps its columns.
// A set knows it still holds a dataset's sequence, without comparing it again, while the
// dataset's storage and count are those it last matched and no example has been moved since:
// every change to example storage during a run goes through the views' functions, which count
// it in Example_changes. Instances must stay alive and unchanged while columns are kept.
// The searches' set also keeps its rows as a bitmap (the members) and, for the searches, the
// values of each attribute in sorted order (numbers by value, symbols grouped by symbol): made
// from the table's order of the attribute, or sorted afresh for a small sequence, and only
// filtered when examples leave the sequence. For a symbolic attribute, bitmaps of the rows of
// each value symbol and of each class let the symbol search count a large sequence's values
// a word of rows at a time.
#include <assert.h>
#include <math.h>
#include <stdint.h>
#include <string.h>
#include <atomic>
#include <vector>
#include "mdb_cols.h"
#include "mdb_names.h"
#include "memory.h"
#include "radix.h"
#include "vector.h"

unsigned long Example_changes = 0;
static unsigned long Table_serial = 0; // tables made so far

struct column_set_t {
    vec_t **inst; // the sequence, n of room entries
    int *row;     // the row of each in the table, -1 for none
    int n, room;
    aval_t **col;        // per attribute, room values; null until first made
    char *made;          // per attribute: the column holds the current sequence
    unsigned used;       // when last asked for, for the choice of the counting set to reuse
    const void *space;   // the storage of the dataset last matched
    unsigned long moves; // Example_changes when last matched
};

static const int N_sets = 3; // the searches' set first
static column_set_t Sets[N_sets];
static int Fields = 0; // attributes of the table and of every set
static unsigned Clock = 0;
static int Keeping = 0;
static column_set_t *Last_set = nullptr; // the set the last data_column call used

// The example of each row of the table: its instance, label and class index (its weight is
// in Table_wt).
struct row_key_t {
    vec_t *inst;
    symbol_t *lab;
    int cls;
};

// The table: Table_rows values per attribute (Fields of them), and the example of each row.
static aval_t **Table = nullptr;
static row_key_t *Table_key = nullptr;
static float *Table_wt = nullptr;      // the weight of each row
const float *Sorted_weights = nullptr; // Table_wt, or null when every weight is 1
static int Table_rows = 0;

// Per attribute: its numbers in the table sorted by value with the weight and class of their
// row, Order_n[a] of them, made when first asked for; Order_state[a] 0 before, 1 when made, 2
// when a number is a NaN (whose order among equal values could matter).
static sorted_entry_t **Order = nullptr;
static int *Order_n = nullptr;
static char *Order_state = nullptr;

// The rows of the searches' set's sequence, one bit per row. Search_plain: every example of the
// sequence has its own row, the label and weight of its row, and a whole weight of at least 0,
// with a sum of at most 2^24 (so that sums of weights are exact in any order). Stamp counts the
// sequences recorded, Removals the examples that left the sequence since it was recorded.
static uint64_t *Member = nullptr;
// Changes whenever the members do (never repeating, across runs too).
static unsigned long Member_version = 0;
static unsigned Stamp = 0;
static int Search_plain = 0;
static unsigned long Removals = 0;

// The classes in the order whose indexes the table's rows and orders hold.
static std::vector<symbol_t *> Class_order;

// Bitmaps of the table's rows, a word per 64 rows: per class index, the rows of the class
// (empty until made); per symbolic attribute, the rows of each of its value symbols, the
// symbols in the order of their indexes (made when first asked for).
static std::vector<std::vector<uint64_t>> Class_rows;
struct value_rows_t {
    int made;
    std::vector<symbol_t *> syms;
    std::vector<uint64_t> bits; // syms.size() bitmaps one after another
};
static std::vector<value_rows_t> Value_rows;
// The rows of the dataset rule_counts_by_rows counted last, matched as the column sets match a
// dataset (storage, count and Example_changes, and the table); Data_rows_ok 0 when it cannot be
// counted by its rows.
static std::vector<uint64_t> Data_rows;
static const void *Data_rows_space = nullptr;
static int Data_rows_n = -1, Data_rows_ok = 0;
static unsigned long Data_rows_moves = 0, Data_rows_table = 0;

static inline int is_member(int r) {
    return Member[r >> 6] >> (r & 63) & 1;
}

// Per attribute, the sorted numbers of the searches' set's sequence: Sorted_n[a] of
// Sorted_room[a], for the sequence recorded at Sorted_stamp[a] after Sorted_removals[a]
// removals.
static sorted_entry_t **Sorted = nullptr;
static int *Sorted_n = nullptr, *Sorted_room = nullptr;
static unsigned *Sorted_stamp = nullptr;
// Per attribute, the value of Sorted_changes when its sorted numbers last changed; the count
// goes on across runs (and threads), so a version is never that of other numbers.
static unsigned long *Sorted_version = nullptr;
static std::atomic<unsigned long> Sorted_changes{0};
static unsigned long *Sorted_removals = nullptr;
// The scratch space of the sorts of each thread.
thread_local static sorted_entry_t *Sort_scratch = nullptr;
thread_local static int Scratch_room = 0;

template <class T>
static T *zeroed(int n) {
    return static_cast<T *>(safe_calloc((size_t)(n > 0 ? n : 1), sizeof(T)));
}

static void release_set(column_set_t *s) {
    for (int a = 0; a < Fields && s->col; a++) safe_free(s->col[a]);
    safe_free(s->col);
    safe_free(s->made);
    safe_free(s->inst);
    safe_free(s->row);
    memset(s, 0, sizeof *s);
}

template <class T>
static void release(T *&p) {
    safe_free(p);
    p = nullptr;
}

static void release_table() {
    for (int a = 0; a < Fields && Table; a++) {
        safe_free(Table[a]);
        safe_free(Order[a]);
        safe_free(Sorted[a]);
    }
    release(Table);
    release(Table_key);
    release(Table_wt);
    Sorted_weights = nullptr;
    release(Order);
    release(Order_n);
    release(Order_state);
    release(Member);
    release(Sorted);
    release(Sort_scratch);
    release(Sorted_n);
    release(Sorted_room);
    release(Sorted_stamp);
    release(Sorted_removals);
    release(Sorted_version);
    Table_rows = Scratch_room = 0;
    Search_plain = 0;
}

static void release_all() {
    for (column_set_t &s : Sets) release_set(&s);
    release_table();
    Class_order.clear();
    Class_rows.clear();
    Value_rows.clear();
    Data_rows.clear();
    Data_rows_n = -1;
    Fields = 0;
}

static inline aval_t value_of(const vec_t *inst, int a) {
    aval_t v = {};
    if (!inst || a >= inst->max)
        v.kind = NO_FIELD;
    else
        v = static_cast<const aval_t *>(inst->space)[a];
    return v;
}

// Copies the values of data into the table, example i in row i.
static void make_table(DATA *data) {
    int n = vmax(data);
    Fields = n_fields();
    Table_rows = n;
    Table_key = zeroed<row_key_t>(n);
    Table_wt = zeroed<float>(n);
    Table = zeroed<aval_t *>(Fields);
    Order = zeroed<sorted_entry_t *>(Fields);
    Order_n = zeroed<int>(Fields);
    Order_state = zeroed<char>(Fields);
    Member = zeroed<uint64_t>(n / 64 + 1);
    Sorted = zeroed<sorted_entry_t *>(Fields);
    Sorted_n = zeroed<int>(Fields);
    Sorted_room = zeroed<int>(Fields);
    Sorted_stamp = zeroed<unsigned>(Fields);
    Sorted_removals = zeroed<unsigned long>(Fields);
    Sorted_version = zeroed<unsigned long>(Fields);
    for (int a = 0; a < Fields; a++) Table[a] = zeroed<aval_t>(n);
    example_t *ex = vbase<example_t>(data);
    int unit = 1;
    for (int i = 0; i < n; i++) {
        ex[i].row = i;
        row_key_t k = {ex[i].inst, ex[i].lab.nom, -1}; // class: follow_class_order
        Table_key[i] = k;
        Table_wt[i] = ex[i].wt;
        unit &= ex[i].wt == 1.0f;
        for (int a = 0; a < Fields; a++) Table[a][i] = value_of(ex[i].inst, a);
    }
    Sorted_weights = unit ? nullptr : Table_wt;
}

void keep_field_columns(DATA *data) {
    release_all();
    Last_set = nullptr;
    Keeping = data != nullptr;
    Table_serial++;
    Stamp = 0;
    Removals = 0;
    if (data) make_table(data);
}

static int compare_sequence(const column_set_t *s, DATA *data) {
    int n = vmax(data);
    if (!s->inst || n != s->n) return 0;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0; i < n; i++)
        if (ex[i].inst != s->inst[i]) return 0;
    return 1;
}

static int same_sequence(column_set_t *s, DATA *data) {
    if (s->inst && s->space == data->space && s->n == vmax(data) && s->moves == Example_changes) {
#ifdef CHECK_COLUMNS
        assert(compare_sequence(s, data));
#endif
        return 1;
    }
    if (!compare_sequence(s, data)) return 0;
    s->space = data->space;
    s->moves = Example_changes;
    return 1;
}

// Whether every example of the searches' sequence can take part in the sorted numbers; the
// rows of the sequence become the members. Weights that are not whole, or add up to more than
// 2^24, make the sums of every threshold search depend on the library sort's order of equal
// numbers, so each search fills and sorts its pairs afresh (and the symbol search counts in
// data order): on the rich benchmark problem at 100,000 examples with weights of a tenth to
// seven tenths, about 1.0 s of CPU per rule learned against 0.19 s with whole weights.
// Many different numbers or many classes (up to 254) cost nothing extra here.
static int note_search_rows(column_set_t *s, DATA *data) {
    Stamp++;
    Removals = 0;
    Member_version++;
    memset(Member, 0, (size_t)(Table_rows / 64 + 1) * sizeof(uint64_t));
    example_t *ex = vbase<example_t>(data);
    double magnitude = 0;
    for (int i = 0; i < s->n; i++) {
        int r = s->row[i];
        float wt = ex[i].wt;
        if (r < 0 || is_member(r) || !(wt >= 0) || wt != truncf(wt)) return 0;
        magnitude += wt;
        Member[r >> 6] |= (uint64_t)1 << (r & 63);
    }
    return magnitude <= 16777216.0;
}

#ifdef CHECK_COLUMNS
static int same_example(const example_t *ex, int r) {
    return ex->inst == Table_key[r].inst && ex->lab.nom == Table_key[r].lab &&
           memcmp(&ex->wt, &Table_wt[r], sizeof ex->wt) == 0;
}
#endif

// Makes s the set of the instances of data, with no column made yet.
static void record(column_set_t *s, DATA *data) {
    int n = vmax(data);
    if (n > s->room || !s->inst) {
        int room = n > s->room ? n : s->room;
        release_set(s);
        s->room = room > 0 ? room : 1;
        s->inst = zeroed<vec_t *>(s->room);
        s->row = zeroed<int>(s->room);
        s->col = zeroed<aval_t *>(Fields);
        s->made = zeroed<char>(Fields);
    }
    example_t *ex = vbase<example_t>(data);
    for (int i = 0; i < n; i++) {
        int r = ex[i].row;
        s->inst[i] = ex[i].inst;
        s->row[i] = r >= 0 && r < Table_rows ? r : -1;
#ifdef CHECK_COLUMNS
        assert(r < 0 || r >= Table_rows || same_example(&ex[i], r));
#endif
    }
    s->n = n;
    s->space = data->space;
    s->moves = Example_changes;
    memset(s->made, 0, (size_t)Fields);
    if (s == &Sets[0]) Search_plain = note_search_rows(s, data);
}

// Copies attribute a of the set's sequence from the table (from the instance for an example
// without a row).
static void make_column(column_set_t *s, int a) {
    if (!s->col[a]) s->col[a] = zeroed<aval_t>(s->room);
    aval_t *col = s->col[a];
    const aval_t *table = Table[a];
    const int *row = s->row;
    for (int i = 0, n = s->n; i < n; i++)
        col[i] = row[i] >= 0 ? table[row[i]] : value_of(s->inst[i], a);
    s->made[a] = 1;
}

// The set of data's sequence for a search (the searches' set, recorded afresh for another
// sequence) or a counting pass (any set of that sequence, else the counting set used least
// recently, recorded afresh).
static column_set_t *set_of(DATA *data, int searching) {
    if (same_sequence(&Sets[0], data)) return &Sets[0];
    if (searching) {
        record(&Sets[0], data);
        return &Sets[0];
    }
    for (int k = 1; k < N_sets; k++)
        if (same_sequence(&Sets[k], data)) return &Sets[k];
    column_set_t *s = &Sets[1];
    for (int k = 2; k < N_sets; k++)
        if (Sets[k].used < s->used) s = &Sets[k];
    record(s, data);
    return s;
}

// Notes s as the set last asked for. The searches' set is never taken for another sequence
// by age, so its use is not counted: the searches of one step, on several threads, then only
// read what they share.
static void note_use(column_set_t *s) {
    if (Last_set != s) Last_set = s;
    if (s != &Sets[0]) s->used = ++Clock;
}

const aval_t *data_column(DATA *data, int a, int searching) {
    if (!Keeping || a < 0 || a >= n_fields() || n_fields() != Fields) return nullptr;
    column_set_t *s = set_of(data, searching);
    note_use(s);
    if (!s->made[a]) make_column(s, a);
    return s->col[a];
}

const aval_t *same_data_column(int a) {
    column_set_t *s = Last_set;
    if (!s->made[a]) make_column(s, a);
    return s->col[a];
}

int has_data_columns(DATA *data) {
    if (!Keeping || n_fields() != Fields) return 0;
    for (column_set_t &s : Sets)
        if (same_sequence(&s, data)) return 1;
    return 0;
}

unsigned column_sets_of(DATA *data) {
    unsigned sets = 0;
    if (!Keeping) return 0;
    for (int k = 0; k < N_sets; k++)
        if (same_sequence(&Sets[k], data)) sets |= 1u << k;
    return sets;
}

// Each array of a set follows the removals on its own, one array after another, so that a pass
// streams through two places of one array instead of through both ends of every column at once;
// every array goes through the same copies in the same order as one removal at a time would.
void columns_remove(unsigned sets, const int *at, int k) {
    for (int s_k = 0; s_k < N_sets; s_k++) {
        if (!(sets >> s_k & 1)) continue;
        column_set_t *s = &Sets[s_k];
        int n0 = s->n;
        for (int t = 0; t < k; t++) {
            int i = at[t], last = n0 - 1 - t;
            if (s_k == 0 && s->row[i] >= 0) {
                Member[s->row[i] >> 6] &= ~((uint64_t)1 << (s->row[i] & 63));
                Removals++;
                Member_version++;
            }
            s->inst[i] = s->inst[last];
            s->row[i] = s->row[last];
        }
        for (int a = 0; a < Fields; a++) {
            if (!s->made[a]) continue;
            aval_t *col = s->col[a];
            for (int t = 0; t < k; t++) col[at[t]] = col[n0 - 1 - t];
        }
        s->n = n0 - k;
    }
}

void columns_followed(unsigned sets, DATA *data) {
    for (int k = 0; k < N_sets; k++) {
        if (!(sets >> k & 1)) continue;
        assert(Sets[k].n == vmax(data));
        Sets[k].space = data->space;
        Sets[k].moves = Example_changes;
    }
}

// Sorted numbers

// Whether every row and class index fits in the key of a sorted entry. A table of 2^24 rows
// or more, or more than 254 classes, sends every search to the sort in data order, which
// costs what a NaN in every attribute costs (see plain_number).
static int keys_fit() {
    return Table_rows < (1 << 24) && n_classes() <= 254;
}

// A NaN compares equal to every number, so no sort by value places it as the library sort
// does: every search on an attribute that holds one sorts its pairs afresh with the library
// sort, which made learning the rich benchmark problem at 100,000 examples 4.7 times slower
// when every attribute went that way (as those with negative zeros did before). A negative
// zero is a number like any other here: the threshold search gives a zero threshold the sign
// the library sort would (zero_as_sorted in mdb_opt), at the cost of a partial sort of the
// attribute's pairs for a search whose best threshold is a zero of both signs.
static int plain_number(float v) {
    return !isnan(v);
}

// The sort key of a value of attribute a in the table's order of a: the number, or the index
// of the value symbol (exact in single precision); 0 for a value that takes no part (a missing
// value). *plain is cleared for a value whose order could matter or that no search counts
// alone: a NaN, a set, a symbol that is no value.
static int order_key(const aval_t &v, float *key, int *plain) {
    if (v.kind == CONTINUOUS) {
        *key = (float)v.u.num;
        *plain &= plain_number(*key);
        return 1;
    }
    if (v.kind == SYMBOL) {
        symbol_t *sym = v.u.nom;
        int ok = sym && sym->kind == VALUE && sym->index >= 0 && sym->index < (1 << 24);
        *plain &= ok;
        *key = ok ? (float)sym->index : 0;
        return ok;
    }
    *plain &= v.kind != SET;
    return 0;
}

// The entry of row r for attribute a into *e, when the row's value takes part (order_key);
// *plain as order_key leaves it.
static inline int entry_of_row(int a, int r, sorted_entry_t *e, int *plain) {
    float key;
    if (!order_key(Table[a][r], &key, plain)) return 0;
    *e = sorted_entry_t{key, (uint32_t)r << 8 | (uint32_t)(Table_key[r].cls + 1)};
    return 1;
}

// The table's values of attribute a in sorted order; whether they are plain (order_key).
static int make_order(int a) {
    if (Order_state[a]) return Order_state[a] == 1;
    sorted_entry_t *o = zeroed<sorted_entry_t>(Table_rows);
    int n = 0, plain = 1;
    for (int r = 0; r < Table_rows && plain; r++) n += entry_of_row(a, r, &o[n], &plain);
    sorted_entry_t *scratch = zeroed<sorted_entry_t>(n);
    if (plain) radix_sort_by_val(o, scratch, n);
    safe_free(scratch);
    Order[a] = o;
    Order_n[a] = n;
    Order_state[a] = plain ? 1 : 2;
    return plain;
}

static sorted_entry_t *sorted_room(int a, int n) {
    if (n > Sorted_room[a]) {
        safe_free(Sorted[a]);
        Sorted[a] = zeroed<sorted_entry_t>(n);
        Sorted_room[a] = n;
    }
    if (n > Scratch_room) {
        safe_free(Sort_scratch);
        Sort_scratch = zeroed<sorted_entry_t>(n);
        Scratch_room = n;
    }
    return Sorted[a];
}

// The entries of from (m of them) whose rows are members, in order, into to; their number.
// To has room for one entry more than there are members (an entry is written before it is
// known to be kept), or is from.
static int members(const sorted_entry_t *from, int m, sorted_entry_t *to) {
    int n = 0;
    for (int k = 0; k < m; k++) {
        to[n] = from[k]; // kept only when a member: written over otherwise
        n += is_member(entry_row(from[k]));
    }
    return n;
}

// The numbers of a of the searches' sequence s, sorted: picked out of the table's order of a,
// or for a sequence much smaller than the table sorted afresh.
static void make_sorted(column_set_t *s, int a) {
    sorted_entry_t *out = sorted_room(a, s->n + 1);
    if ((long)s->n * 8 >= Order_n[a]) {
        Sorted_n[a] = members(Order[a], Order_n[a], out);
        return;
    }
    int n = 0, plain = 1;
    for (int i = 0; i < s->n; i++) n += entry_of_row(a, s->row[i], &out[n], &plain);
    radix_sort_by_val(out, Sort_scratch, n);
    Sorted_n[a] = n;
}

// Makes the class indexes of the table's rows those of the present order of the classes (the
// learner orders them after the table is made), dropping orders made with others.
static void follow_class_order() {
    int same = (int)Class_order.size() == n_classes();
    for (int k = 0; same && k < n_classes(); k++) same = Class_order[k] == class_of_index(k);
    if (same) return;
    Class_order.clear();
    for (int k = 0; k < n_classes(); k++) Class_order.push_back(class_of_index(k));
    for (int r = 0; r < Table_rows; r++) Table_key[r].cls = class_index(Table_key[r].lab);
    Class_rows.clear();
    for (int a = 0; a < Fields; a++) {
        release(Order[a]);
        Order_state[a] = 0;
        Sorted_stamp[a] = 0;
    }
}

const sorted_entry_t *sorted_column(DATA *data, int a, int *n, unsigned long *version) {
    *n = 0;
    if (!Keeping || a < 0 || a >= n_fields() || n_fields() != Fields) return nullptr;
    if (!keys_fit()) return nullptr;
    follow_class_order();
    column_set_t *s = set_of(data, 1);
    note_use(s);
    if (!Search_plain || !make_order(a)) return nullptr;
    if (Sorted_stamp[a] != Stamp) {
        make_sorted(s, a);
        Sorted_stamp[a] = Stamp;
        Sorted_version[a] = ++Sorted_changes;
    } else if (Sorted_removals[a] != Removals) {
        int before = Sorted_n[a];
        Sorted_n[a] = members(Sorted[a], Sorted_n[a], Sorted[a]);
        if (Sorted_n[a] != before) Sorted_version[a] = ++Sorted_changes;
    }
    Sorted_removals[a] = Removals;
    *n = Sorted_n[a];
    *version = Sorted_version[a];
    return Sorted[a];
}

symbol_t *sorted_symbol(int a, const sorted_entry_t *e) {
    return Table[a][entry_row(*e)].u.nom;
}

const aval_t *table_column(int a) {
    if (!Keeping || a < 0 || a >= Fields || n_fields() != Fields) return nullptr;
    return Table[a];
}

int table_rows() {
    return Keeping ? Table_rows : 0;
}

unsigned long table_serial() {
    return Table_serial;
}

// Symbol counts from bitmaps

static int row_words() {
    return Table_rows / 64 + 1;
}

static const uint64_t *class_rows(int k) {
    if ((int)Class_rows.size() <= k) Class_rows.resize(k + 1);
    std::vector<uint64_t> &b = Class_rows[k];
    if (b.empty()) {
        b.assign(row_words(), 0);
        for (int r = 0; r < Table_rows; r++)
            if (Table_key[r].cls == k) b[r >> 6] |= (uint64_t)1 << (r & 63);
    }
    return b.data();
}

// The bitmaps of the value symbols of attribute a, whose values are plain (make_order).
static value_rows_t &value_rows(int a) {
    if ((int)Value_rows.size() < Fields) Value_rows.resize(Fields);
    value_rows_t &v = Value_rows[a];
    if (v.made) return v;
    v.made = 1;
    std::vector<int> slot; // by symbol index: its place among the symbols, -1 for none
    for (int r = 0; r < Table_rows; r++) {
        const aval_t &x = Table[a][r];
        if (x.kind != SYMBOL) continue;
        int k = x.u.nom->index;
        if ((int)slot.size() <= k) slot.resize(k + 1, -1);
        slot[k] = 0;
    }
    int words = row_words();
    for (int k = 0; k < (int)slot.size(); k++)
        if (slot[k] >= 0) slot[k] = (int)v.syms.size(), v.syms.push_back(nullptr);
    v.bits.assign(v.syms.size() * words, 0);
    for (int r = 0; r < Table_rows; r++) {
        const aval_t &x = Table[a][r];
        if (x.kind != SYMBOL) continue;
        int j = slot[x.u.nom->index];
        v.syms[j] = x.u.nom;
        v.bits[(size_t)j * words + (r >> 6)] |= (uint64_t)1 << (r & 63);
    }
    return v;
}

// The bits of b set in pos and in neg, words words each, added to *p and *n.
static inline __attribute__((always_inline)) void count_in(const uint64_t *pos, const uint64_t *neg,
                                                           const uint64_t *b, int words, int64_t *p,
                                                           int64_t *n) {
    for (int w = 0; w < words; w++) {
        *p += __builtin_popcountll(pos[w] & b[w]);
        *n += __builtin_popcountll(neg[w] & b[w]);
    }
}

// count_in with the processor's own bit count where it has one (every x86-64 processor of
// the last decade and more), else with the portable one.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("popcnt"))) static void count_popcnt(const uint64_t *pos, const uint64_t *neg,
                                                           const uint64_t *b, int words, int64_t *p,
                                                           int64_t *n) {
    count_in(pos, neg, b, words, p, n);
}
#endif

static void count_both(const uint64_t *pos, const uint64_t *neg, const uint64_t *b, int words,
                       int64_t *p, int64_t *n) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const int has_popcnt = __builtin_cpu_supports("popcnt");
    if (has_popcnt) return count_popcnt(pos, neg, b, words, p, n);
#endif
    count_in(pos, neg, b, words, p, n);
}

int symbol_counts(DATA *data, int a, int want, unsigned long have, std::vector<symbol_count_t> *out,
                  unsigned long *version) {
    if (!Keeping || a < 0 || a >= n_fields() || n_fields() != Fields || Sorted_weights) return 0;
    if (!keys_fit() || want < 0) return 0;
    follow_class_order();
    column_set_t *s = set_of(data, 1);
    note_use(s);
    if (!Search_plain || !make_order(a)) return 0;
    *version = Member_version;
    value_rows_t &v = value_rows(a);
    int nv = (int)v.syms.size(), words = row_words();
    // A pass over the bitmaps costs about what a pass over a fortieth of the table's rows for
    // each symbol does over the sorted values.
    if ((long)s->n * 40 < (long)nv * Table_rows) return 0;
    if (have == Member_version) return 1;
    out->clear();
    const uint64_t *cls = class_rows(want);
    thread_local static std::vector<uint64_t> pos, neg;
    pos.resize(words);
    neg.resize(words);
    for (int w = 0; w < words; w++) {
        pos[w] = Member[w] & cls[w];
        neg[w] = Member[w] & ~cls[w];
    }
    for (int j = 0; j < nv; j++) {
        int64_t p = 0, n = 0;
        count_both(pos.data(), neg.data(), &v.bits[(size_t)j * words], words, &p, &n);
        if (p + n > 0) out->push_back(symbol_count_t{v.syms[j], (float)p, (float)n});
    }
    return 1;
}

// Rule counts from bitmaps

// Whether data is one that counts of its rows give: every example has a row of the table of
// its own and weight 1; then its rows are in Data_rows.
static int data_rows_ready(DATA *data) {
    int n = vmax(data);
    if (Data_rows_space == data->space && Data_rows_n == n && Data_rows_moves == Example_changes &&
        Data_rows_table == Table_serial)
        return Data_rows_ok;
    Data_rows_space = data->space;
    Data_rows_n = n;
    Data_rows_moves = Example_changes;
    Data_rows_table = Table_serial;
    Data_rows.assign(row_words(), 0);
    const example_t *ex = vbase<example_t>(data);
    Data_rows_ok = 1;
    for (int i = 0; i < n && Data_rows_ok; i++) {
        int r = ex[i].row;
        if (r < 0 || r >= Table_rows || ex[i].wt != 1.0f) {
            Data_rows_ok = 0;
            break;
        }
        uint64_t bit = (uint64_t)1 << (r & 63);
        Data_rows_ok = !(Data_rows[r >> 6] & bit);
        Data_rows[r >> 6] |= bit;
    }
    return Data_rows_ok;
}

// The bits set in a & d & c, in a & d & ~c, in ~a & d & c, over words words, added to the sums.
static inline __attribute__((always_inline)) void count_three(const uint64_t *a, const uint64_t *d,
                                                              const uint64_t *c, int words,
                                                              int64_t *in_c, int64_t *out_c,
                                                              int64_t *c_not_a) {
    for (int w = 0; w < words; w++) {
        uint64_t ad = a[w] & d[w];
        *in_c += __builtin_popcountll(ad & c[w]);
        *out_c += __builtin_popcountll(ad & ~c[w]);
        *c_not_a += __builtin_popcountll(~a[w] & d[w] & c[w]);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("popcnt"))) static void
count_three_popcnt(const uint64_t *a, const uint64_t *d, const uint64_t *c, int words,
                   int64_t *in_c, int64_t *out_c, int64_t *c_not_a) {
    count_three(a, d, c, words, in_c, out_c, c_not_a);
}
#endif

int rule_counts_by_rows(const uint64_t *form_rows, DATA *data, symbol_t *cl, int64_t *cov,
                        int64_t *uncov, int64_t *fp, int64_t *fn) {
    if (!Keeping || Sorted_weights || Table_rows >= (1 << 24)) return 0;
    follow_class_order();
    int k = class_index(cl);
    if (k < 0 || !data_rows_ready(data)) return 0;
    const uint64_t *c = class_rows(k), *d = Data_rows.data();
    int words = row_words();
    int64_t tp = 0, tfp = 0, tfn = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    static const int has_popcnt = __builtin_cpu_supports("popcnt");
    if (has_popcnt)
        count_three_popcnt(form_rows, d, c, words, &tp, &tfp, &tfn);
    else
#endif
        count_three(form_rows, d, c, words, &tp, &tfp, &tfn);
    *cov = tp + tfp;
    *fp = tfp;
    *fn = tfn;
    *uncov = vmax(data) - *cov;
    return 1;
}

const uint64_t *counted_data_rows(DATA *data) {
    if (!Keeping || Sorted_weights || Table_rows >= (1 << 24)) return nullptr;
    return data_rows_ready(data) ? Data_rows.data() : nullptr;
}

const uint64_t *counted_class_rows(symbol_t *cl) {
    if (!Keeping) return nullptr;
    follow_class_order();
    int k = class_index(cl);
    return k < 0 ? nullptr : class_rows(k);
}

void prepare_searches(DATA *data, symbol_t *cl) {
    if (!Keeping || n_fields() != Fields) return;
    follow_class_order();
    note_use(set_of(data, 1));
    if ((int)Value_rows.size() < Fields) Value_rows.resize(Fields);
    int k = class_index(cl);
    if (k >= 0 && keys_fit()) class_rows(k);
}
