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
// The table keeps each attribute in the narrowest cells that give its values back exactly
// (mdb_table.h). A cross-validation makes one table for all its runs (share_field_table): each
// run's dataset is a part of it whose examples keep their rows, and workers forked afterwards
// share the table and its sorted orders as they stand; rows carry label codes that a small map
// turns into class indexes, so that a run's own class order writes nothing to that storage.
// A column set belongs to one sequence of instances, that of a dataset in its order; it serves
// a dataset whose instances are that sequence. One set serves the searches of refinement
// steps; two more serve the counting passes, the one used least recently being taken for a
// new sequence. Each column is copied when first asked for, in the table's cells of its
// attribute when every example of the sequence has its row, else whole. Removal from a dataset by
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
#include <math.h>
#include <stdint.h>
#include <string.h>
#include <algorithm>
#include <vector>
#include "mdb_cols.h"
#include "exact.h"
#include "mdb_names.h"
#include "mdb_table.h"
#include "memory.h"
#include "vector.h"
#include "workers.h"

unsigned long Example_changes = 0;
static unsigned long Table_serial = 0; // tables made so far

static const int N_sets = 3; // the searches' set first
static column_set_t Sets[N_sets];
int Fields = 0; // attributes of the table and of every set
static unsigned Clock = 0;
int Keeping = 0;
static column_set_t *Last_set = nullptr; // the set the last data_column call used

table_col_t *Table = nullptr;
row_key_t *Table_key = nullptr;
float *Table_wt = nullptr; // the weight of each row, null when every weight is 1
int Table_rows = 0;
uint8_t *Row_code = nullptr;
uint8_t Entry_class[256];
int Codes_are_classes = 0;
// Shared: the table was made for several runs, each on a part of its examples (share_field_table),
// and outlives each of them.
static int Shared = 0;
// The distinct labels of the table's rows: a row's code is its label's place here. The rows
// past the 255th label share the code 255: their labels are kept by row in Unlisted_labels.
static std::vector<symbol_t *> Table_labels;
static std::unordered_map<int, symbol_t *> Unlisted_labels;

uint64_t *Member = nullptr;
unsigned long Member_version = 0;
unsigned Stamp = 0;
int Search_plain = 0;
unsigned long Removals = 0;

// The classes in the order that Entry_class follows.
static std::vector<symbol_t *> Class_order;

static void release_set(column_set_t *s) {
    for (int a = 0; a < Fields && s->col; a++) {
        safe_free(s->whole[a]);
        safe_free(s->cell[a]);
    }
    safe_free(s->whole);
    safe_free(s->cell);
    safe_free(s->col);
    safe_free(s->made);
    safe_free(s->inst);
    safe_free(s->row);
    memset(s, 0, sizeof *s);
}

// Releases what one run on the table made: the column sets and the sorted numbers of the
// searches' sequences.
static void release_run() {
    for (column_set_t &s : Sets) release_set(&s);
    if (Table) sorted_run_ended();
    Search_plain = 0;
}

static void release_table() {
    release_run();
    for (int a = 0; a < Fields && Table; a++) {
        safe_free(Table[a].whole);
        safe_free(Table[a].cell);
    }
    sorted_released();
    delete[] Table;
    Table = nullptr;
    release(Table_key);
    release(Row_code);
    release(Table_wt);
    release(Member);
    Table_rows = 0;
    Table_labels.clear();
    Unlisted_labels.clear();
    Class_order.clear();
    rows_released();
    Fields = 0;
    Shared = 0;
}

static inline aval_t value_of(const vec_t *inst, int a) {
    aval_t v = {};
    if (!inst || a >= inst->max)
        v.kind = NO_FIELD;
    else
        v = static_cast<const aval_t *>(inst->space)[a];
    return v;
}

// The code of label lab among the table's labels, which it joins when new; 255 (no room) past
// the 255th label, which keys_fit refuses.
static int label_code(symbol_t *lab) {
    int n = (int)Table_labels.size();
    for (int k = n - 1; k >= 0; k--)
        if (Table_labels[k] == lab) return k;
    if (n < 255) Table_labels.push_back(lab);
    return n < 255 ? n : 255;
}

// The label code of row r: Row_code holds it plus one, 0 for the code 255.
static int row_code(int r) {
    return Row_code[r] ? Row_code[r] - 1 : 255;
}

int row_class(int r) {
    int code = row_code(r);
    return code < 255 ? Entry_class[code + 1] - 1 : class_index(row_label(r));
}

symbol_t *row_label(int r) {
    int code = row_code(r);
    return code < 255 ? Table_labels[(size_t)code] : Unlisted_labels.at(r);
}

static float row_weight(int r) {
    return Table_wt ? Table_wt[r] : 1.0f;
}

// The form of each attribute's column for the values of data, in one pass over the instances
// made in parts side by side, each part finding which forms hold its values.
struct forms_pass_t {
    const example_t *ex;
    int n, parts;
    std::vector<char> numbers, symbols; // per part, Fields each
};

static void forms_part(void *ctx, int t) {
    forms_pass_t &p = *static_cast<forms_pass_t *>(ctx);
    // The flags of neighbouring parts share cache lines: each part finds its own first.
    const int fields = Fields;
    const example_t *ex = p.ex;
    std::vector<char> numbers(fields, 1), symbols(fields, 1);
    for (long i = part_start(p.n, p.parts, t), e = part_start(p.n, p.parts, t + 1); i < e; i++)
        for (int a = 0; a < fields; a++) {
            aval_t v = value_of(ex[i].inst, a);
            int k = kind_of(v);
            if (k == MISSING_VALUE || k == NO_FIELD) continue;
            double back = (double)(float)v.u.num;
            numbers[a] &=
                k == CONTINUOUS && !isnan(v.u.num) && memcmp(&back, &v.u.num, sizeof back) == 0;
            symbols[a] &= k == SYMBOL;
        }
    std::copy(numbers.begin(), numbers.end(), p.numbers.begin() + (size_t)t * fields);
    std::copy(symbols.begin(), symbols.end(), p.symbols.begin() + (size_t)t * fields);
}

static std::vector<cells_form_t> cells_forms(DATA *data) {
    forms_pass_t p;
    p.ex = vbase<example_t>(data);
    p.n = vmax(data);
    p.parts = parts_for(p.n);
    p.numbers.assign((size_t)p.parts * Fields, 1);
    p.symbols.assign((size_t)p.parts * Fields, 1);
    run_side_by_side(p.parts, forms_part, &p);
    std::vector<cells_form_t> form(Fields);
    for (int a = 0; a < Fields; a++) {
        int numbers = 1, symbols = 1;
        for (int t = 0; t < p.parts; t++) {
            numbers &= p.numbers[(size_t)t * Fields + a];
            symbols &= p.symbols[(size_t)t * Fields + a];
        }
        form[a] = numbers ? NUMBER_CELLS : symbols ? SYMBOL_CELLS : WHOLE_CELLS;
    }
    return form;
}

// The place of symbol sym in the symbols of column c, which it joins when new: found among a
// few by a search, among many through the map.
static uint32_t symbol_place(table_col_t *c, symbol_t *sym) {
    size_t n = c->syms.size();
    if (n <= 16) {
        for (size_t k = 0; k < n; k++)
            if (c->syms[k] == sym) return (uint32_t)k;
        if (n == 16)
            for (size_t k = 0; k < n; k++) c->place.emplace(c->syms[k], (uint32_t)k);
    } else {
        auto it = c->place.find(sym);
        if (it != c->place.end()) return it->second;
    }
    if (n >= 16) c->place.emplace(sym, (uint32_t)n);
    c->syms.push_back(sym);
    return (uint32_t)n;
}

// Puts value v into row r of column c.
static inline __attribute__((always_inline)) void put_cell(table_col_t *c, int r, const aval_t &v) {
    int k = kind_of(v);
    if (c->form == WHOLE_CELLS) {
        c->whole[r] = v;
    } else if (c->form == NUMBER_CELLS) {
        float f = (float)v.u.num;
        uint32_t bits;
        memcpy(&bits, &f, sizeof bits);
        c->cell[r] = k == MISSING_VALUE ? Missing_number : k == NO_FIELD ? Absent_number : bits;
    } else {
        c->cell[r] = k == MISSING_VALUE ? Missing_symbol
                     : k == NO_FIELD    ? Absent_symbol
                                        : symbol_place(c, v.u.nom);
    }
}

// The cells of the table, in tasks side by side: the first parts tasks put the values of a part
// of the rows into every column whose cells need no list of symbols; each task after them puts
// the values of every row into one column of symbol cells, in row order, which gives the
// column's symbols their places.
struct cells_pass_t {
    const example_t *ex;
    int n, parts;
    std::vector<int> symbol_columns;
    int one_pass; // on one thread: every column in the first task's one pass over the rows
};

static void cells_task(void *ctx, int t) {
    const cells_pass_t &p = *static_cast<const cells_pass_t *>(ctx);
    if (t >= p.parts) {
        int a = p.symbol_columns[t - p.parts];
        for (int i = 0; i < p.n; i++) put_cell(&Table[a], i, value_of(p.ex[i].inst, a));
        return;
    }
    for (long i = part_start(p.n, p.parts, t), e = part_start(p.n, p.parts, t + 1); i < e; i++)
        for (int a = 0; a < Fields; a++)
            if (p.one_pass || Table[a].form != SYMBOL_CELLS)
                put_cell(&Table[a], (int)i, value_of(p.ex[i].inst, a));
}

// Copies the values of data into the table, example i in row i.
static void make_table(DATA *data) {
    int n = vmax(data);
    Fields = n_fields();
    Table_rows = n;
    Table_key = zeroed<row_key_t>(n);
    Row_code = zeroed<uint8_t>(n);
    Table = new table_col_t[Fields > 0 ? Fields : 1]();
    Member = zeroed<uint64_t>(n / 64 + 1);
    std::vector<cells_form_t> form = cells_forms(data);
    cells_pass_t p = {vbase<example_t>(data), n, parts_for(n), {}, !side_by_side_possible()};
    for (int a = 0; a < Fields; a++) {
        Table[a].form = form[a];
        if (form[a] == WHOLE_CELLS)
            Table[a].whole = zeroed<aval_t>(n);
        else
            Table[a].cell = zeroed<uint32_t>(n);
        if (form[a] == SYMBOL_CELLS && !p.one_pass) p.symbol_columns.push_back(a);
    }
    example_t *ex = vbase<example_t>(data);
    int unit = 1;
    for (int i = 0; i < n; i++) unit &= unit_weight(ex[i].wt);
    if (!unit) Table_wt = zeroed<float>(n);
    for (int i = 0; i < n; i++) {
        ex[i].row = i;
        symbol_t *lab = ex[i].lab.nom;
        int code = label_code(lab);
        Table_key[i] = row_key_t{ex[i].inst};
        if (code == 255) Unlisted_labels.emplace(i, lab);
        Row_code[i] = (uint8_t)(code < 255 ? code + 1 : 0); // their classes: follow_class_order
        if (Table_wt) Table_wt[i] = ex[i].wt;
    }
    run_side_by_side(p.parts + (int)p.symbol_columns.size(), cells_task, &p);
    sorted_made(unit);
}

// Whether every example of data has a row of the table with its instance, label and weight.
static int table_holds(DATA *data) {
    const example_t *ex = vbase<example_t>(data);
    for (int i = 0, n = vmax(data); i < n; i++) {
        int r = ex[i].row;
        if (r < 0 || r >= Table_rows) return 0;
        if (ex[i].inst != Table_key[r].inst || ex[i].lab.nom != row_label(r) ||
            !same_bits(ex[i].wt, row_weight(r)))
            return 0;
    }
    return 1;
}

void keep_field_columns(DATA *data) {
    release_run();
    Last_set = nullptr;
    Table_serial++;
    Stamp = 0;
    Removals = 0;
    Keeping = data != nullptr;
    if (Shared && (!data || (n_fields() == Fields && table_holds(data)))) return;
    release_table();
    if (data) make_table(data);
}

int share_field_table(DATA *data) {
    if (!data) {
        keep_field_columns(nullptr);
        release_table();
        return 0;
    }
    if (Shared && n_fields() == Fields && table_holds(data)) return 0;
    keep_field_columns(data);
    Keeping = 0;
    Shared = 1;
    follow_class_order();
    for (int a = 0; a < Fields && keys_fit(); a++)
        if (make_order(a) && Table[a].form == SYMBOL_CELLS) value_rows(a);
    return 1;
}

// A set whose examples all have their rows keeps no instances: the same rows in the same order
// are the same instances (the table's invariant).
static int compare_sequence(const column_set_t *s, DATA *data) {
    int n = vmax(data);
    if (!s->row || n != s->n) return 0;
    example_t *ex = vbase<example_t>(data);
    if (!s->inst) {
        for (int i = 0; i < n; i++)
            if (ex[i].row != s->row[i]) return 0;
        return 1;
    }
    for (int i = 0; i < n; i++)
        if (ex[i].inst != s->inst[i]) return 0;
    return 1;
}

static int same_sequence(column_set_t *s, DATA *data) {
    if (s->row && s->space == data->space && s->n == vmax(data) && s->moves == Example_changes) {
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

// Bitmaps of rows made in parts side by side, for changes to the members: on one thread the
// members change in place; else each part marks its rows in a bitmap of its own, at most one
// part per thread, and the bitmaps are joined a range of words at a time, the members taking
// the rows marked or losing them. A row marked twice (in one part or in two) is found.
struct part_rows_t {
    int parts, words;
    std::vector<uint64_t> bits; // parts bitmaps, words words each
    std::vector<char> twice;    // per part
    int clear;                  // the members lose the rows marked, else they are the rows marked
};
static part_rows_t Part_rows;

// Starts marks of rows in parts for a pass over n examples; returns the number of parts.
static int start_part_rows(long n, int clear) {
    part_rows_t &p = Part_rows;
    int parts = parts_for(n);
    p.parts = parts < N_threads ? parts : N_threads;
    p.words = Table_rows / 64 + 1;
    p.clear = clear;
    p.twice.assign(p.parts, 0);
    if (p.parts > 1) {
        p.bits.resize((size_t)p.parts * p.words);
    } else if (!clear) {
        memset(Member, 0, (size_t)p.words * sizeof(uint64_t));
    }
    return p.parts;
}

// The bitmap of part t, cleared; the members themselves when there is one part.
static uint64_t *part_bits(int t) {
    part_rows_t &p = Part_rows;
    if (p.parts == 1) return Member;
    uint64_t *b = p.bits.data() + (size_t)t * p.words;
    memset(b, 0, (size_t)p.words * sizeof(uint64_t));
    return b;
}

// Marks row r in b; whether it was marked already.
static inline int mark_row(uint64_t *b, int r) {
    uint64_t bit = (uint64_t)1 << (r & 63), had = b[r >> 6] & bit;
    b[r >> 6] |= bit;
    return had != 0;
}

static void join_part_rows(void *, int t) {
    part_rows_t &p = Part_rows;
    uint64_t twice = 0;
    for (long w = part_start(p.words, p.parts, t), e = part_start(p.words, p.parts, t + 1); w < e;
         w++) {
        uint64_t all = 0;
        for (int k = 0; k < p.parts; k++) {
            uint64_t b = p.bits[(size_t)k * p.words + w];
            twice |= all & b;
            all |= b;
        }
        Member[w] = p.clear ? Member[w] & ~all : all;
    }
    if (twice) p.twice[t] = 1;
}

// Joins the parts' marks into the members; whether no row was marked twice.
static int join_part_rows() {
    part_rows_t &p = Part_rows;
    if (p.parts > 1) run_side_by_side(p.parts, join_part_rows, nullptr);
    for (char k : p.twice)
        if (k) return 0;
    return 1;
}

// Recording a set, in parts side by side: each part copies the rows of its examples and finds
// whether each has its row; for the searches' set each part also marks its rows as members and
// finds whether its examples can take part in the sorted numbers. The instances are copied
// afterwards, for a set with an example without its row only.
struct record_pass_t {
    column_set_t *s;
    const example_t *ex;
    int n, parts, search;
    std::vector<char> narrow;      // per part
    std::vector<double> magnitude; // per part
};

// Whether every example of the searches' sequence can take part in the sorted numbers (its own
// row, and weights that keep every sum exact: exact.h); the rows of the sequence become the
// members. Weights that are not whole, or add up to more than 2^24, make the sums of every
// threshold search depend on the library sort's order of equal numbers, so each search fills and
// sorts its pairs afresh (and the symbol search counts in data order): on the rich benchmark
// problem at 100,000 examples with weights of a tenth to seven tenths, about 1.0 s of CPU per rule
// learned against 0.19 s with whole weights. Many different numbers or many classes (up to 254)
// cost nothing extra here. The magnitudes of whole weights of at least 0 add up to more than
// 2^24 in any order once they do in one, so the parts' sums may be added in any order; a row
// met twice is found by whichever part marks it second.
static void search_rows_part(record_pass_t &p, int t) {
    const int *row = p.s->row;
    uint64_t *bits = part_bits(t);
    double magnitude = 0;
    int plain = 1;
    for (long i = part_start(p.n, p.parts, t), e = part_start(p.n, p.parts, t + 1); i < e; i++) {
        int r = row[i];
        float wt = p.ex[i].wt;
        if (r < 0 || !whole_nonneg_weight(wt) || mark_row(bits, r)) {
            plain = 0;
            break;
        }
        magnitude += weight_magnitude(wt);
    }
    if (!plain) Part_rows.twice[t] = 1;
    p.magnitude[t] = magnitude;
}

#ifdef CHECK_COLUMNS
static int same_example(const example_t *ex, int r) {
    return ex->inst == Table_key[r].inst && ex->lab.nom == row_label(r) &&
           same_bits(ex->wt, row_weight(r));
}
#endif

static void record_part(void *ctx, int t) {
    record_pass_t &p = *static_cast<record_pass_t *>(ctx);
    column_set_t *s = p.s;
    int narrow = 1;
    for (long i = part_start(p.n, p.parts, t), e = part_start(p.n, p.parts, t + 1); i < e; i++) {
        int r = p.ex[i].row;
        s->row[i] = r >= 0 && r < Table_rows ? r : -1;
        narrow &= s->row[i] >= 0;
#ifdef CHECK_COLUMNS
        assert(r < 0 || r >= Table_rows || same_example(&p.ex[i], r));
#endif
    }
    p.narrow[t] = (char)narrow;
    if (p.search) search_rows_part(p, t);
}

// Makes s the set of the instances of data, with no column made yet.
static void record(column_set_t *s, DATA *data) {
    int n = vmax(data);
    if (n > s->room || !s->row) {
        int room = n > s->room ? n : s->room;
        release_set(s);
        s->room = room > 0 ? room : 1;
        s->row = zeroed<int>(s->room);
        s->whole = zeroed<aval_t *>(Fields);
        s->cell = zeroed<uint32_t *>(Fields);
        s->col = zeroed<column_t>(Fields);
        s->made = zeroed<char>(Fields);
    }
    static record_pass_t p;
    p.s = s;
    p.ex = vbase<example_t>(data);
    p.n = n;
    p.search = s == &Sets[0];
    p.parts = p.search ? start_part_rows(n, 0) : parts_for(n);
    p.narrow.assign(p.parts, 1);
    p.magnitude.assign(p.parts, 0);
    if (p.search) {
        Stamp++;
        Removals = 0;
        Member_version++;
    }
    run_side_by_side(p.parts, record_part, &p);
    s->narrow = 1;
    for (char k : p.narrow) s->narrow &= k;
    if (s->narrow) {
        release(s->inst);
    } else {
        if (!s->inst) s->inst = zeroed<vec_t *>(s->room);
        for (int i = 0; i < n; i++) s->inst[i] = p.ex[i].inst;
    }
    s->n = n;
    s->space = data->space;
    s->moves = Example_changes;
    memset(s->made, 0, (size_t)Fields);
    if (p.search) {
        double magnitude = 0;
        for (double m : p.magnitude) magnitude += m;
        Search_plain = join_part_rows() && exact_magnitude(magnitude);
    }
}

// The copies of some attributes of a set's sequence, in parts side by side (parts_for): task
// t copies attribute a[t / parts], the places part_start(n, parts, t % parts) on, in cells or
// whole.
struct column_copy_t {
    column_set_t *s;
    int n, parts;
    std::vector<int> a;
    std::vector<uint32_t *> cell; // per attribute: the cells copied, or null for whole values
};

static void copy_column_part(void *ctx, int t) {
    const column_copy_t &p = *static_cast<const column_copy_t *>(ctx);
    const int *row = p.s->row;
    int k = t / p.parts, a = p.a[(size_t)k];
    t %= p.parts;
    int i0 = (int)part_start(p.n, p.parts, t), i1 = (int)part_start(p.n, p.parts, t + 1);
    if (uint32_t *cell = p.cell[(size_t)k]) {
        const uint32_t *from = Table[a].cell;
        for (int i = i0; i < i1; i++) cell[i] = from[row[i]];
        return;
    }
    aval_t *col = p.s->whole[a];
    vec_t **inst = p.s->inst;
    for (int i = i0; i < i1; i++)
        col[i] = row[i] >= 0 ? table_value(a, row[i]) : value_of(inst[i], a);
}

// Readies the storage of attribute a of the set's sequence for its copy, joining it to p: the
// table's cells when every example has its row, else whole (from the instance for an example
// without a row). The storage of the other form is let go.
static void plan_column(column_set_t *s, int a, column_copy_t &p) {
    const table_col_t &t = Table[a];
    column_t c = {WHOLE_CELLS, nullptr, nullptr, nullptr};
    uint32_t *cell = nullptr;
    if (s->narrow && t.form != WHOLE_CELLS) {
        release(s->whole[a]);
        if (!s->cell[a]) s->cell[a] = zeroed<uint32_t>(s->room);
        cell = s->cell[a];
        c = column_t{t.form, nullptr, cell, t.syms.data()};
    } else {
        release(s->cell[a]);
        if (!s->whole[a]) s->whole[a] = zeroed<aval_t>(s->room);
        c.whole = s->whole[a];
    }
    s->col[a] = c;
    s->made[a] = 1;
    p.a.push_back(a);
    p.cell.push_back(cell);
}

// Copies the attributes of p from the table, all in one piece of work. Each place is copied on
// its own, so the parts give the serial copy.
static void copy_columns(column_copy_t &p) {
    if (p.a.empty()) return;
    run_side_by_side(p.parts * (int)p.a.size(), copy_column_part, &p);
    p.a.clear();
    p.cell.clear();
}

// A copy of columns of s to plan, one per thread: the searches make columns on several.
static column_copy_t &start_copy(column_set_t *s) {
    thread_local static column_copy_t p;
    p.s = s;
    p.n = s->n;
    p.parts = parts_for(s->n);
    return p;
}

static void make_column(column_set_t *s, int a) {
    column_copy_t &p = start_copy(s);
    plan_column(s, a, p);
    copy_columns(p);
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

const column_t *data_column(DATA *data, int a, int searching) {
    if (!Keeping || a < 0 || a >= n_fields() || n_fields() != Fields) return nullptr;
    column_set_t *s = set_of(data, searching);
    note_use(s);
    if (!s->made[a]) make_column(s, a);
    return &s->col[a];
}

const column_t *same_data_column(int a) {
    column_set_t *s = Last_set;
    if (!s->made[a]) make_column(s, a);
    return &s->col[a];
}

void same_data_columns(const int *attrs, int n) {
    column_set_t *s = Last_set;
    column_copy_t &p = start_copy(s);
    if (p.parts == 1) return; // each copy on this thread, as it is first read: perhaps never
    for (int k = 0; k < n; k++)
        if (attrs[k] >= 0 && attrs[k] < Fields && !s->made[attrs[k]]) plan_column(s, attrs[k], p);
    copy_columns(p);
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

// A removal followed in the sets, in parts side by side: every array of a set moves its backs
// to its holes; the rows of the examples removed from the searches' set leave the members
// first (beside the moves of the other sets). A removal runs as at most two pieces, each task
// of a piece one of its kinds in the order of the counts below; the caller's own steps (beside)
// come last in the first.
struct set_removal_t {
    int m, n0, kept;
    const int *holes, *backs;
    unsigned sets;             // the sets whose arrays move in this piece
    int clears;                // parts that clear the members
    int joins;                 // parts that join the clearing parts' marks into the members
    int moves;                 // parts that move
    beside_t beside;           // the caller's tasks of this piece
    std::vector<long> cleared; // per clearing part: the rows it cleared
};

// The examples removed are those of the holes and those of the places from K on but the backs:
// entry j of the places gone through is hole j for j below m, else place K + j - m, a back
// being passed over.
static void clear_members(set_removal_t &c, int t) {
    const int *row = Sets[0].row;
    uint64_t *bits = part_bits(t);
    long cleared = 0, span = c.m + (long)(c.n0 - c.kept);
    long j = part_start(span, c.clears, t), e = part_start(span, c.clears, t + 1);
    auto clear = [&](int r) {
        if (r < 0) return;
        if (c.clears == 1)
            bits[r >> 6] &= ~((uint64_t)1 << (r & 63));
        else
            mark_row(bits, r);
        cleared++;
    };
    for (; j < e && j < c.m; j++) clear(row[c.holes[j]]);
    if (j < e) {
        // The backs, from the last place down: the next one passed over is the lowest at or
        // above the first place of this part.
        long p = c.kept + (j - c.m), lo = 0, hi = c.m;
        while (lo < hi) {
            long mid = (lo + hi) / 2;
            if (c.backs[mid] >= p)
                lo = mid + 1;
            else
                hi = mid;
        }
        for (long q = lo - 1, end = c.kept + (e - c.m); p < end; p++) {
            if (q >= 0 && c.backs[q] == p) {
                q--;
                continue;
            }
            clear(row[p]);
        }
    }
    c.cleared[t] = cleared;
}

template <typename T>
static void move_backs(T *a, const int *holes, const int *backs, long j0, long j1) {
    for (long j = j0; j < j1; j++) a[holes[j]] = a[backs[j]];
}

static void move_part(const set_removal_t &c, column_set_t *s, int t) {
    long j0 = part_start(c.m, c.moves, t), j1 = part_start(c.m, c.moves, t + 1);
    if (s->inst) move_backs(s->inst, c.holes, c.backs, j0, j1);
    move_backs(s->row, c.holes, c.backs, j0, j1);
    for (int a = 0; a < Fields; a++) {
        if (!s->made[a]) continue;
        if (s->col[a].whole)
            move_backs(s->whole[a], c.holes, c.backs, j0, j1);
        else
            move_backs(s->cell[a], c.holes, c.backs, j0, j1);
    }
}

static void removal_task(void *ctx, int t) {
    set_removal_t &c = *static_cast<set_removal_t *>(ctx);
    if (t < c.clears) return clear_members(c, t);
    t -= c.clears;
    if (t < c.joins) return join_part_rows(nullptr, t);
    t -= c.joins;
    if (t < (c.sets ? c.moves : 0)) {
        for (int k = 0; k < N_sets; k++)
            if (c.sets >> k & 1) move_part(c, &Sets[k], t);
        return;
    }
    t -= c.sets ? c.moves : 0;
    c.beside.task(c.beside.ctx, t);
}

// Runs the piece that c describes.
static void run_removal_piece(set_removal_t &c) {
    int n = c.clears + c.joins + (c.sets ? c.moves : 0) + (c.beside.task ? c.beside.n : 0);
    run_side_by_side(n, removal_task, &c);
}

void columns_remove(unsigned sets, int kept, const int *holes, const int *backs, int m,
                    beside_t beside) {
    set_removal_t c = {m, 0, kept, holes, backs, sets & ~1u, 0, 0, 0, beside, {}};
    // A move reads and writes two places of each array of a set: its cost is counted as that
    // of as many examples.
    long arrays = 0;
    for (int k = 0; k < N_sets; k++)
        if (sets >> k & 1) {
            arrays += 2;
            for (int a = 0; a < Fields; a++) arrays += Sets[k].made[a];
        }
    c.moves = parts_for((long)m * arrays);
    int clears = 0;
    if (sets & 1) { // the searches' set moves after the members are cleared, the others meanwhile
        c.n0 = Sets[0].n;
        clears = start_part_rows(m + (long)(c.n0 - kept), 1);
        c.cleared.assign(clears, 0);
        if (clears == 1) { // a small clearing: on this thread, before every move
            c.clears = 1;
            clear_members(c, 0);
            c.clears = 0;
            c.sets = sets;
        } else {
            c.clears = clears;
        }
    }
    run_removal_piece(c);
    if (clears > 1) { // the second piece joins the parts' marks and moves the searches' set
        c.clears = 0;
        c.joins = clears;
        c.sets = 1;
        c.beside = {};
        run_removal_piece(c);
    }
    for (long k : c.cleared) {
        Removals += k;
        Member_version += k;
    }
    for (int k = 0; k < N_sets; k++)
        if (sets >> k & 1) Sets[k].n = kept;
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
    return Table_rows < (1 << 24) && n_classes() <= 254 && Table_labels.size() < 255;
}

// Gives the table's labels the codes of the present class order (Class_order), the labels that
// are no class after the classes.
static void recode_labels() {
    std::vector<symbol_t *> labels = Class_order;
    for (symbol_t *lab : Table_labels)
        if (class_index(lab) < 0) labels.push_back(lab);
    if (labels.size() >= 255) return; // keys_fit refuses the table's orders
    // Fewer than 255 labels: every row has a listed label, found by its old code.
    std::vector<symbol_t *> old = Table_labels;
    Table_labels = labels;
    for (int r = 0; r < Table_rows; r++) {
        symbol_t *lab = old[(size_t)row_code(r)];
        int code = class_index(lab);
        for (size_t k = Class_order.size(); code < 0 && k < labels.size(); k++)
            if (labels[k] == lab) code = (int)k;
        Row_code[r] = (uint8_t)(code + 1);
    }
}

// Makes Entry_class give the class indexes of the present order of the classes (the learner
// orders them after the table is made), dropping the bitmaps and sorted numbers made with
// another; a table that serves one run takes the order's codes, with its orders made afresh.
void follow_class_order() {
    int same = (int)Class_order.size() == n_classes();
    for (int k = 0; same && k < n_classes(); k++) same = Class_order[k] == class_of_index(k);
    if (same) return;
    Class_order.clear();
    for (int k = 0; k < n_classes(); k++) Class_order.push_back(class_of_index(k));
    if (!Shared) recode_labels();
    memset(Entry_class, 0, sizeof Entry_class);
    Codes_are_classes = 1;
    for (size_t k = 0; k < Table_labels.size(); k++) {
        Entry_class[k + 1] = (uint8_t)(class_index(Table_labels[k]) + 1);
        Codes_are_classes &= Entry_class[k + 1] == k + 1;
    }
    rows_classes_changed();
    sorted_classes_changed(Shared);
}

int table_has(int a) {
    return Keeping && a >= 0 && a < Fields && n_fields() == Fields;
}

int table_rows() {
    return Keeping ? Table_rows : 0;
}

unsigned long table_serial() {
    return Table_serial;
}
