// The learner's table of a run's values and the column copies of datasets made from it. A
// learning run passes over one dataset many times (every candidate condition of a refinement
// step, every generalization of a rule, every recount of a ruleset), each pass reading an
// attribute or two of every example; reading them from columns instead of from each example's
// instance in turn keeps those passes sequential in memory.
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
// The searches' set also keeps its rows as a bitmap (the members), which the sorted orders
// (mdb_sorted) and the bitmaps of rows (mdb_rows) read; this file alone writes the table and
// the members, and tells the other two when the table is made or released or the classes
// change their order.
#include <assert.h>
#include <stdint.h>
#include <string.h>
#include <vector>
#include "mdb_cols.h"
#include "exact.h"
#include "mdb_names.h"
#include "mdb_table.h"
#include "memory.h"
#include "vector.h"

unsigned long Example_changes = 0;
static unsigned long Table_serial = 0; // tables made so far

static const int N_sets = 3; // the searches' set first
static column_set_t Sets[N_sets];
int Fields = 0; // attributes of the table and of every set
static unsigned Clock = 0;
int Keeping = 0;
static column_set_t *Last_set = nullptr; // the set the last data_column call used

aval_t **Table = nullptr;
row_key_t *Table_key = nullptr;
float *Table_wt = nullptr; // the weight of each row
int Table_rows = 0;

uint64_t *Member = nullptr;
unsigned long Member_version = 0;
unsigned Stamp = 0;
int Search_plain = 0;
unsigned long Removals = 0;

// The classes in the order whose indexes the table's rows and orders hold.
static std::vector<symbol_t *> Class_order;

static void release_set(column_set_t *s) {
    for (int a = 0; a < Fields && s->col; a++) safe_free(s->col[a]);
    safe_free(s->col);
    safe_free(s->made);
    safe_free(s->inst);
    safe_free(s->row);
    memset(s, 0, sizeof *s);
}

static void release_table() {
    for (int a = 0; a < Fields && Table; a++) safe_free(Table[a]);
    sorted_released();
    release(Table);
    release(Table_key);
    release(Table_wt);
    release(Member);
    Table_rows = 0;
    Search_plain = 0;
}

static void release_all() {
    for (column_set_t &s : Sets) release_set(&s);
    release_table();
    Class_order.clear();
    rows_released();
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
    Member = zeroed<uint64_t>(n / 64 + 1);
    for (int a = 0; a < Fields; a++) Table[a] = zeroed<aval_t>(n);
    example_t *ex = vbase<example_t>(data);
    int unit = 1;
    for (int i = 0; i < n; i++) {
        ex[i].row = i;
        row_key_t k = {ex[i].inst, ex[i].lab.nom, -1}; // class: follow_class_order
        Table_key[i] = k;
        Table_wt[i] = ex[i].wt;
        unit &= unit_weight(ex[i].wt);
        for (int a = 0; a < Fields; a++) Table[a][i] = value_of(ex[i].inst, a);
    }
    sorted_made(unit);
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

// Whether every example of the searches' sequence can take part in the sorted numbers (its own
// row, and weights that keep every sum exact: exact.h); the rows of the sequence become the
// members. Weights that are not whole, or add up to more than 2^24, make the sums of every
// threshold search depend on the library sort's order of equal numbers, so each search fills and
// sorts its pairs afresh (and the symbol search counts in data order): on the rich benchmark
// problem at 100,000 examples with weights of a tenth to seven tenths, about 1.0 s of CPU per rule
// learned against 0.19 s with whole weights. Many different numbers or many classes (up to 254)
// cost nothing extra here.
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
        if (r < 0 || is_member(r) || !whole_nonneg_weight(wt)) return 0;
        magnitude += weight_magnitude(wt);
        Member[r >> 6] |= (uint64_t)1 << (r & 63);
    }
    return exact_magnitude(magnitude);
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

column_set_t *search_set(DATA *data) {
    column_set_t *s = set_of(data, 1);
    note_use(s);
    return s;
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

// Whether every row and class index fits in the key of a sorted entry. A table of 2^24 rows
// or more, or more than 254 classes, sends every search to the sort in data order, which
// costs what a NaN in every attribute costs (see order_key in mdb_sorted).
int keys_fit() {
    return Table_rows < (1 << 24) && n_classes() <= 254;
}

// Makes the class indexes of the table's rows those of the present order of the classes (the
// learner orders them after the table is made), dropping the orders and bitmaps made with
// others.
void follow_class_order() {
    int same = (int)Class_order.size() == n_classes();
    for (int k = 0; same && k < n_classes(); k++) same = Class_order[k] == class_of_index(k);
    if (same) return;
    Class_order.clear();
    for (int k = 0; k < n_classes(); k++) Class_order.push_back(class_of_index(k));
    for (int r = 0; r < Table_rows; r++) Table_key[r].cls = class_index(Table_key[r].lab);
    rows_classes_changed();
    sorted_classes_changed();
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
