// Bitmaps of the rows of the run's table (mdb_cols), a word per 64 rows, bit r for row r: the
// rows of each class and of each value symbol of an attribute, the rows of the dataset counted
// last, the row marks of conditions, forms and kept rule bodies (a body's possibly as the list
// of its rows), and the first rule of each row in a ruleset. Each is made from the table in
// row order; the bits past the last row are clear. Invariant: a bitmap holds for the table and
// class order it was made with (the class bitmaps are dropped when the order changes, the
// marks and bodies record the table's serial, the dataset's rows its storage, count and
// Example_changes). Counts from them are the same as sums in data order only where
// every weight counted is 1, so that each sum is a whole number of examples. The word of a
// row is the only one its counts read and write, so that a pass over a large table runs in
// parts over ranges of words side by side, each with counts of its own added up in part order
// afterwards: the same whole numbers as one pass's.
#include <math.h>
#include <algorithm>
#include <stdint.h>
#include <string.h>
#include <atomic>
#include <vector>
#include "mdb_rows.h"
#include "exact.h"
#include "mdb_cols.h"
#include "mdb_holds.h"
#include "mdb_names.h"
#include "mdb_sorted.h"
#include "mdb_table.h"
#include "memory.h"
#include "workers.h"

// Bitmaps of the table's rows, a word per 64 rows: per class index, the rows of the class
// (empty until made); per symbolic attribute, the rows of each of its value symbols, the
// symbols in the order of their indexes (made when first asked for).
static std::vector<std::vector<uint64_t>> Class_rows;
static std::vector<value_rows_t> Value_rows;
// The rows of the dataset rule_counts_by_rows counted last, matched as the column sets match a
// dataset (storage, count and Example_changes, and the table); Data_rows_ok 0 when it cannot be
// counted by its rows.
static std::vector<uint64_t> Data_rows;
static const void *Data_rows_space = nullptr;
static int Data_rows_n = -1, Data_rows_ok = 0;
static unsigned long Data_rows_moves = 0, Data_rows_table = 0;

static void bodies_released();

void rows_released() {
    bodies_released();
    Class_rows.clear();
    Value_rows.clear();
    Data_rows.clear();
    Data_rows_n = -1;
}

void rows_classes_changed() {
    Class_rows.clear();
}

// Symbol counts from bitmaps

static const uint64_t *class_rows(int k) {
    if ((int)Class_rows.size() <= k) Class_rows.resize(k + 1);
    std::vector<uint64_t> &b = Class_rows[k];
    if (b.empty()) {
        b.assign(row_words(), 0);
        for (int r = 0; r < Table_rows; r++)
            if (row_class(r) == k) b[r >> 6] |= (uint64_t)1 << (r & 63);
    }
    return b.data();
}

value_rows_t &value_rows(int a) {
    if ((int)Value_rows.size() < Fields) Value_rows.resize(Fields);
    value_rows_t &v = Value_rows[a];
    if (v.made) return v;
    v.made = 1;
    std::vector<int> slot; // by symbol index: its place among the symbols, -1 for none
    for (int r = 0; r < Table_rows; r++) {
        const aval_t x = table_value(a, r);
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
        const aval_t x = table_value(a, r);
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
    if (!Keeping || a < 0 || a >= n_fields() || n_fields() != Fields) return 0;
    if (!exact_bit_counts(!Sorted_weights, Table_rows)) return 0;
    if (!keys_fit() || want < 0) return 0;
    follow_class_order();
    column_set_t *s = search_set(data);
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

// The rows of a dataset's examples, in parts side by side, in one piece: part t sets the rows of
// its examples in a bitmap of its own (the first in Data_rows), and clears ok[t] at an example
// without a row of its own or with a weight other than 1; then, once every part has marked its
// rows, the bitmaps are joined into Data_rows a range of words at a time (unless some part
// failed), a row set in two of them clearing joined[t]. The joining tasks come after every
// marking task, so they wait only for tasks taken before them.
struct data_rows_pass_t {
    const example_t *ex;
    int n, parts, words;
    std::vector<uint64_t> more; // the bitmaps of parts 1 on, words words each
    std::vector<char> ok, joined;
    std::atomic<int> marked{0}; // parts whose rows are marked
};
static data_rows_pass_t Rows_pass;

static uint64_t *part_rows(data_rows_pass_t &p, int t) {
    return t == 0 ? Data_rows.data() : &p.more[(size_t)(t - 1) * p.words];
}

static void rows_of_part(data_rows_pass_t &p, int t) {
    uint64_t *d = part_rows(p, t);
    memset(d, 0, (size_t)p.words * sizeof(uint64_t));
    for (long i = part_start(p.n, p.parts, t), end = part_start(p.n, p.parts, t + 1); i < end;
         i++) {
        int r = p.ex[i].row;
        if (r < 0 || r >= Table_rows || !unit_weight(p.ex[i].wt)) {
            p.ok[t] = 0;
            return;
        }
        uint64_t bit = (uint64_t)1 << (r & 63);
        if (d[r >> 6] & bit) p.ok[t] = 0;
        d[r >> 6] |= bit;
    }
}

static void join_rows(data_rows_pass_t &p, int t) {
    for (int m; (m = p.marked.load(std::memory_order_acquire)) < p.parts;) p.marked.wait(m);
    for (char ok : p.ok)
        if (!ok) return;
    uint64_t *d = Data_rows.data(), twice = 0;
    for (long w = part_start(p.words, p.parts, t), end = part_start(p.words, p.parts, t + 1);
         w < end; w++)
        for (int k = 1; k < p.parts; k++) {
            uint64_t b = part_rows(p, k)[w];
            twice |= d[w] & b;
            d[w] |= b;
        }
    if (twice) p.joined[t] = 0;
}

// Task t < parts marks the rows of part t; task parts + t joins the words of part t.
static void data_rows_task(void *ctx, int t) {
    data_rows_pass_t &p = *static_cast<data_rows_pass_t *>(ctx);
    if (t >= p.parts) return join_rows(p, t - p.parts);
    rows_of_part(p, t);
    p.marked.fetch_add(1, std::memory_order_release);
    p.marked.notify_all();
}

// Whether data is one that counts of its rows give: every example has a row of the table of
// its own and weight 1; then its rows are in Data_rows.
static int data_rows_ready(DATA *data) {
    int n = vmax(data);
    if (Data_rows_space == data->space && Data_rows_n == n && Data_rows_moves == Example_changes &&
        Data_rows_table == table_serial())
        return Data_rows_ok;
    Data_rows_space = data->space;
    Data_rows_n = n;
    Data_rows_moves = Example_changes;
    Data_rows_table = table_serial();
    data_rows_pass_t &p = Rows_pass;
    p.words = row_words();
    Data_rows.resize(p.words);
    p.ex = vbase<example_t>(data);
    p.n = n;
    // A part's bitmap costs a pass over the table's words (each part clears its own, and the
    // join reads them all): parts only for a dataset of at least a sixteenth of the table, and
    // no more than one per thread.
    p.parts = (long)n * 16 >= Table_rows ? parts_for(n) : 1;
    if (p.parts > N_threads) p.parts = N_threads;
    p.more.resize((size_t)(p.parts - 1) * p.words);
    p.ok.assign(p.parts, 1);
    p.joined.assign(p.parts, 1);
    p.marked.store(0, std::memory_order_relaxed);
    run_side_by_side(p.parts > 1 ? 2 * p.parts : 1, data_rows_task, &p);
    Data_rows_ok = 1;
    for (int t = 0; t < p.parts; t++) Data_rows_ok &= p.ok[t] && p.joined[t];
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
    if (!Keeping || !exact_bit_counts(!Sorted_weights, Table_rows)) return 0;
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

void prepare_searches(DATA *data, symbol_t *cl) {
    if (!Keeping || n_fields() != Fields) return;
    follow_class_order();
    search_set(data);
    if ((int)Value_rows.size() < Fields) Value_rows.resize(Fields);
    int k = class_index(cl);
    if (k >= 0 && keys_fit()) class_rows(k);
}

// Row marks: while the learner keeps its table, a condition's marks hold one bit per row of
// the table, set where the condition holds on the row's value. They are made in one pass over
// the table's column, in row order, and kept for the run (the conditions used most recently,
// as many as the larger of Mark_budget bytes and Mark_row_budget bytes per row hold, within 64
// to N_marks, so that past a small table they cost a fixed share of the data's size); a form's
// marks are the conditions' ones joined. An example with a row in range has that row's instance
// (the table's invariant), so its bit says whether the form covers it; an example without one is
// matched on its instance. The checked build matches every example on its instance as well.

static const int N_marks = 512;
static const size_t Mark_budget = (size_t)8 << 20;
// Bytes of marks per row of the table that a table past 262,144 rows may hold (room for 256
// conditions): a run asks for about 400 conditions again and again (the rich benchmark problem
// at 1,000,000 examples made 896 marks with room for 512 conditions, 960 with 402 and 1,472 with
// 268), and each mark made again is a pass over the whole table; but at that size the marks are
// one of the learner's largest stores, and room for 256 holds 32 bytes per example instead of
// 64 for about 2% more CPU than room for 512.
static const size_t Mark_row_budget = 32;
struct row_marks_t {
    gsym_t cond;          // the condition (operator, attribute and constant)
    unsigned long serial; // the table the marks are of
    unsigned used;        // when last asked for
    uint64_t *bits;
};
static row_marks_t Marks[N_marks];
static int Mark_words = 0; // words of every bits of Marks, and of Form_bits
static int Mark_slots = 0; // the slots of Marks in use
static uint64_t *Form_bits = nullptr;
static unsigned Mark_clock = 0;

static int same_condition(const gsym_t *a, const gsym_t *b) {
    return a->op == b->op && a->attr_index == b->attr_index && a->value.nom == b->value.nom &&
           same_bits(a->value.num, b->value.num);
}

// Sets the bits of the rows on which the condition holds in the words from w0 up to w1, from
// the table's column (value(r) gives row r's value); the bits past the last row are clear. A
// word of 64 rows is made at a time, with no test of the end but in the last one.
template <int OP, typename V>
static void mark_rows(const test_t c, V value, int rows, uint64_t *bits, int w0, int w1) {
    int full = rows / 64;
    for (int w = w0; w < w1 && w < full; w++) {
        uint64_t word = 0;
        for (int b = 0; b < 64; b++) {
            const aval_t v = value(w * 64 + b);
            word |= (uint64_t)holds<OP>(c, &v) << b;
        }
        bits[w] = word;
    }
    if (w1 <= full) return;
    uint64_t word = 0;
    for (int r = full * 64; r < rows; r++) {
        const aval_t v = value(r);
        word |= (uint64_t)holds<OP>(c, &v) << (r & 63);
    }
    bits[full] = word;
}

// mark_rows for an order test on number cells, read as the floats they hold: a missing value
// and an absent field are NaNs, which no order test holds on, and no other cell is a NaN. With
// a constant that is no NaN, "<=" holds where the float is at most the constant and ">=" where
// it is at least, as holds has it; the comparison of the floats is that of their widenings.
template <int OP>
static void mark_number_order(float bound, const uint32_t *cell, int rows, uint64_t *bits, int w0,
                              int w1) {
    static_assert(OP == OPLE || OP == OPGE, "an order test");
    for (int w = w0; w < w1; w++) {
        int r0 = w * 64, r1 = r0 + 64 < rows ? r0 + 64 : rows;
        uint64_t word = 0;
        for (int r = r0; r < r1; r++) {
            float f;
            memcpy(&f, &cell[r], sizeof f);
            word |= (uint64_t)(OP == OPLE ? f <= bound : f >= bound) << (r - r0);
        }
        bits[w] = word;
    }
}

// mark_rows over the column of attribute a in its form.
template <int OP>
static void mark_cells(const test_t c, int a, int rows, uint64_t *bits, int w0, int w1) {
    const table_col_t &t = Table[a];
    const uint32_t *cell = t.cell;
    float bound = (float)c.num; // the condition's own single-precision constant
    if constexpr (OP == OPLE || OP == OPGE)
        if (t.form == NUMBER_CELLS && !isnan(bound))
            return mark_number_order<OP>(bound, cell, rows, bits, w0, w1);
    if (t.form == NUMBER_CELLS) {
        mark_rows<OP>(
            c, [&](int r) { return number_cell(cell[r]); }, rows, bits, w0, w1);
    } else if (t.form == SYMBOL_CELLS) {
        symbol_t *const *syms = t.syms.data();
        mark_rows<OP>(
            c, [&](int r) { return symbol_cell(syms, cell[r]); }, rows, bits, w0, w1);
    } else {
        const aval_t *whole = t.whole;
        mark_rows<OP>(
            c, [&](int r) { return whole[r]; }, rows, bits, w0, w1);
    }
}

// The marks of one condition, made in parts side by side (parts_for), each part words of its
// own, so that they are the same on any number of threads.
struct mark_pass_t {
    test_t c;
    int op, a, rows, parts;
    uint64_t *bits;
};

static void mark_words(const mark_pass_t &m, int t) {
    long words = m.rows / 64 + 1;
    int w0 = (int)part_start(words, m.parts, t), w1 = (int)part_start(words, m.parts, t + 1);
    by_operator(m.op, [&](auto op) {
        mark_cells<decltype(op)::value>(m.c, m.a, m.rows, m.bits, w0, w1);
        return 0;
    });
}

static void make_mark_room(int words) {
    if (words <= Mark_words) return;
    for (row_marks_t &m : Marks) {
        safe_free(m.bits);
        m = row_marks_t{};
    }
    safe_free(Form_bits);
    Mark_words = words;
    size_t budget = (size_t)words * 64 * Mark_row_budget;
    if (budget < Mark_budget) budget = Mark_budget;
    size_t fit = budget / ((size_t)words * sizeof(uint64_t));
    Mark_slots = fit < 64 ? 64 : fit > (size_t)N_marks ? N_marks : (int)fit;
    Form_bits = static_cast<uint64_t *>(safe_calloc((size_t)words, sizeof(uint64_t)));
}

// The marks of several conditions made in one piece of work, parts tasks for each: task t makes
// part t % parts of those of pass t / parts.
struct marks_piece_t {
    std::vector<mark_pass_t> passes;
    int parts;
};

static void mark_part(void *ctx, int t) {
    const marks_piece_t &p = *static_cast<const marks_piece_t *>(ctx);
    mark_words(p.passes[(size_t)(t / p.parts)], t % p.parts);
}

static void run_marks(marks_piece_t &p) {
    if (!p.passes.empty()) run_side_by_side(p.parts * (int)p.passes.size(), mark_part, &p);
    p.passes.clear();
}

// The marks of condition g, or null when no table is kept or g names no attribute of it. When
// they have to be made, their pass joins later, whose run_marks makes them before they are read.
static const uint64_t *condition_rows(const gsym_t *g, marks_piece_t *later) {
    if (!table_has(g->attr_index)) return nullptr;
    int rows = table_rows(), words = rows / 64 + 1;
    make_mark_room(words);
    unsigned long serial = table_serial();
    row_marks_t *slot = &Marks[0];
    for (int k = 0; k < Mark_slots; k++) {
        row_marks_t &m = Marks[k];
        if (m.bits && m.serial == serial && same_condition(&m.cond, g)) {
            m.used = ++Mark_clock;
            return m.bits;
        }
        if (m.used < slot->used) slot = &m;
    }
    if (!slot->bits) // every slot has room for Mark_words words, whatever the present table
        slot->bits = static_cast<uint64_t *>(safe_calloc((size_t)Mark_words, sizeof(uint64_t)));
    slot->cond = *g;
    slot->serial = serial;
    slot->used = ++Mark_clock;
    mark_pass_t pass = {test_of(g), g->op, g->attr_index, rows, parts_for(rows), slot->bits};
    later->parts = pass.parts;
    later->passes.push_back(pass);
    return slot->bits;
}

// Whether a form's marks were all made before, without making any.
static int rows_ready(const gsym_t *g, int len) {
    unsigned long serial = table_serial();
    for (int k = 0; k < len; k++) {
        if (g[k].nonterm) continue;
        int found = 0;
        for (int s = 0; s < Mark_slots && !found; s++) {
            const row_marks_t &m = Marks[s];
            found = m.bits && m.serial == serial && same_condition(&m.cond, &g[k]);
        }
        if (!found) return 0;
    }
    return 1;
}

static const uint64_t *kept_body_rows(const gsym_t *g, int len, int words);

// The conditions' marks joined in one pass over the words: at most this many at a time.
static const int Join_group = 4;

// Two words of a bitmap at a time, in one vector register where the processor has them (every
// x86-64 one).
typedef uint64_t words2_t __attribute__((vector_size(16)));

static inline words2_t load2(const uint64_t *p) {
    words2_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

// Sets out (or, unless first, joins into it) the words of the n marks of b, n from 1 to
// Join_group, out being none of them.
static void join_marks(uint64_t *out, const uint64_t *const *b, int n, int first, int words) {
    const uint64_t *b0 = b[0], *b1 = b[n > 1 ? 1 : 0], *b2 = b[n > 2 ? 2 : 0],
                   *b3 = b[n > 3 ? 3 : 0];
    int w = 0;
    for (; w + 2 <= words; w += 2) {
        words2_t v = load2(b0 + w) & load2(b1 + w) & load2(b2 + w) & load2(b3 + w);
        if (!first) v &= load2(out + w);
        memcpy(out + w, &v, sizeof v);
    }
    for (; w < words; w++) out[w] = (first ? ~(uint64_t)0 : out[w]) & b0[w] & b1[w] & b2[w] & b3[w];
}

// The marks of the rows form covers, in Form_bits, for a pass over n examples; null when no
// table is kept, a condition names no attribute of it, or the marks would cost more than the
// columns: a pass over the whole table for each condition not marked yet pays only for a
// dataset of at least an eighth of the table. A rule body kept whole (kept_body_rows) gives
// its marks as they are.
const uint64_t *form_rows(vec_t *form, int n) {
    const gsym_t *g = vbase<gsym_t>(form);
    int len = vmax(form), rows = table_rows();
    if (rows == 0) return nullptr;
    if (const uint64_t *kept = kept_body_rows(g, len, rows / 64 + 1)) return kept;
    if ((long)n * 8 < rows && !rows_ready(g, len)) return nullptr;
    int words = rows / 64 + 1, first = 1;
    // The conditions' marks are found a chunk at a time, those to be made in one piece of work,
    // then joined a few at a time in one pass over the words (a pass per condition would read
    // and write Form_bits again for each). A chunk fills at most half the marks' room: each
    // mark found or made is then the most recently used, and none of the chunk pushes out
    // another of it.
    make_mark_room(words);
    static std::vector<const uint64_t *> chunk;
    static marks_piece_t later;
    for (int k = 0; k < len;) {
        chunk.clear();
        int bad = 0;
        for (; k < len && !bad && (int)chunk.size() < Mark_slots / 2; k++) {
            if (g[k].nonterm) continue;
            const uint64_t *b = condition_rows(&g[k], &later);
            if (b) chunk.push_back(b);
            bad = !b;
        }
        run_marks(later); // the marks taken are made even when a later condition has none
        if (bad) return nullptr;
        for (size_t j = 0; j < chunk.size(); j += Join_group) {
            size_t in_group = chunk.size() - j < (size_t)Join_group ? chunk.size() - j : Join_group;
            join_marks(Form_bits, &chunk[j], (int)in_group, first, words);
            first = 0;
        }
    }
    if (first) return nullptr; // no condition: the callers cover every example themselves
    return Form_bits;
}

// The first rule that covers each row of the learner's table, from the rules' row marks:
// Row_rules.taken marks the rows some rule covers and Row_rules.rule[r] is the first such rule for
// a marked row r (other entries are stale); Row_rules.replaced marks the rows of the replacing
// form, whose examples then need no look-up in Row_rules.rule, a table of a word per row read at
// random. All have room for Row_room / 64 + 1 words of rows.
row_rules_t Row_rules = {nullptr, nullptr, nullptr};
static int Row_room = 0;

static void make_row_room(int rows) {
    if (rows <= Row_room) return;
    safe_free(Row_rules.taken);
    safe_free(Row_rules.replaced);
    safe_free(Row_rules.rule);
    Row_room = rows;
    size_t words = (size_t)rows / 64 + 1;
    Row_rules.taken = static_cast<uint64_t *>(safe_calloc(words, sizeof(uint64_t)));
    Row_rules.replaced = static_cast<uint64_t *>(safe_calloc(words, sizeof(uint64_t)));
    Row_rules.rule = static_cast<int *>(safe_calloc(words * 64, sizeof(int)));
}

static int has_condition(vec_t *form) {
    const gsym_t *g = vbase<gsym_t>(form);
    for (int k = 0, len = vmax(form); k < len; k++)
        if (!g[k].nonterm) return 1;
    return 0;
}

// Row marks of whole rule bodies. Every comparison of a rule's variants recounts the rules
// after it, so a pass over a ruleset asks for the marks of all its rules' conditions in turn;
// once those outnumber the conditions' room (the rich benchmark problem at 5,000,000 examples
// holds rulesets of over 200 rules and 1,000 conditions, with room for 384), the least
// recently used one is always the next one asked for, and every recount made each mark again
// in a pass over the whole table: half the CPU of that run. So each rule body's joined marks
// are kept as they are, as the list of its rows when that is smaller than a bitmap (most rules
// cover few rows), within Body_budget bytes or Body_row_budget bytes per row, the larger, the
// least recently used given up first. A body that a pass asks for when every kept one is of
// the same pass is joined afresh each time rather than pushing out one the pass asks for again.
static const size_t Body_budget = (size_t)16 << 20;
static const size_t Body_row_budget = 8;
static const int N_body_marks = 1024;
struct body_marks_t {
    unsigned long serial;       // the table the marks are of
    unsigned used;              // when last asked for
    std::vector<gsym_t> conds;  // the body's conditions, in order
    int listed;                 // the rows are listed in rows, else marked in bits
    std::vector<uint32_t> rows; // in increasing order
    std::vector<uint64_t> bits;
};
static std::vector<body_marks_t> Bodies;
// The key of each kept body (body_key), in the order of Bodies: a look-up compares the
// conditions of those whose key is the one sought only.
static std::vector<uint64_t> Body_keys;
static size_t Body_bytes = 0;
static unsigned Body_clock = 0;

static void bodies_released() {
    Bodies.clear();
    Body_keys.clear();
    Body_bytes = 0;
}

static size_t body_bytes(const body_marks_t &b) {
    return b.rows.size() * sizeof(uint32_t) + b.bits.size() * sizeof(uint64_t);
}

// A key of the conditions of g (len long, nonterminals left out) and the table's serial, the
// same for every body that same_body takes for the same.
static uint64_t body_key(const gsym_t *g, int len) {
    uint64_t h = table_serial() * 0x9e3779b97f4a7c15ull;
    for (int k = 0; k < len; k++) {
        if (g[k].nonterm) continue;
        uint32_t num;
        memcpy(&num, &g[k].value.num, sizeof num);
        uint64_t x = (uint64_t)(uintptr_t)g[k].value.nom ^ ((uint64_t)num << 32) ^
                     ((uint64_t)g[k].attr_index << 8) ^ (uint64_t)g[k].op;
        h = (h ^ x) * 0xff51afd7ed558ccdull;
        h ^= h >> 29;
    }
    return h;
}

static int same_body(const body_marks_t &m, const gsym_t *g, int len) {
    size_t j = 0;
    for (int k = 0; k < len; k++) {
        if (g[k].nonterm) continue;
        if (j == m.conds.size() || !same_condition(&m.conds[j], &g[k])) return 0;
        j++;
    }
    return j == m.conds.size();
}

static int bits_set(const uint64_t *bits, int words) {
    int64_t n = 0;
    for (int w = 0; w < words; w++) n += __builtin_popcountll(bits[w]);
    return (int)n;
}

// The kept body with the conditions g (len long), or null.
static body_marks_t *find_body(const gsym_t *g, int len) {
    unsigned long serial = table_serial();
    uint64_t key = body_key(g, len);
    for (size_t k = 0; k < Body_keys.size(); k++) {
        if (Body_keys[k] != key) continue;
        body_marks_t &m = Bodies[k];
        if (m.serial == serial && same_body(m, g, len)) {
            m.used = ++Body_clock;
            return &m;
        }
    }
    return nullptr;
}

// The row marks of the kept body with the conditions g (len long), in Form_bits when they are
// listed (words words); null when no body is kept with them.
static const uint64_t *kept_body_rows(const gsym_t *g, int len, int words) {
    const body_marks_t *b = Bodies.empty() ? nullptr : find_body(g, len);
    if (!b) return nullptr;
    if (!b->listed) return b->bits.data();
    make_mark_room(words);
    memset(Form_bits, 0, (size_t)words * sizeof(uint64_t));
    for (uint32_t r : b->rows) Form_bits[r >> 6] |= (uint64_t)1 << (r & 63);
    return Form_bits;
}

// Room for need more bytes of kept bodies, giving up those used least recently but none used
// since pass_start; whether there is.
static int body_room(size_t need, unsigned pass_start) {
    size_t budget = (size_t)table_rows() * Body_row_budget;
    if (budget < Body_budget) budget = Body_budget;
    while (Body_bytes + need > budget || Bodies.size() >= (size_t)N_body_marks) {
        size_t old = Bodies.size();
        for (size_t k = 0; k < Bodies.size(); k++)
            if (old == Bodies.size() || Bodies[k].used < Bodies[old].used) old = k;
        if (old == Bodies.size() || Bodies[old].used > pass_start) return 0;
        Body_bytes -= body_bytes(Bodies[old]);
        if (old + 1 < Bodies.size()) {
            Bodies[old] = std::move(Bodies.back());
            Body_keys[old] = Body_keys.back();
        }
        Bodies.pop_back();
        Body_keys.pop_back();
    }
    return 1;
}

// Keeps bits (words words) as the marks of form, whose conditions g are len long.
static const body_marks_t *keep_body(const gsym_t *g, int len, const uint64_t *bits, int words) {
    body_marks_t b;
    b.serial = table_serial();
    b.used = ++Body_clock;
    for (int k = 0; k < len; k++)
        if (!g[k].nonterm) b.conds.push_back(g[k]);
    int m = bits_set(bits, words);
    b.listed = (size_t)m * sizeof(uint32_t) < (size_t)words * sizeof(uint64_t);
    if (b.listed) {
        b.rows.reserve(m);
        for (int w = 0; w < words; w++)
            for (uint64_t x = bits[w]; x; x &= x - 1)
                b.rows.push_back((uint32_t)(w * 64 + __builtin_ctzll(x)));
    } else {
        b.bits.assign(bits, bits + words);
    }
    Body_bytes += body_bytes(b);
    Bodies.push_back(std::move(b));
    Body_keys.push_back(body_key(g, len));
    return &Bodies.back();
}

// The kept body of form, made (and kept when there is room, as body_room gives it) when it is
// none yet; null when it is none and form has no row marks for a pass over n examples. A body
// joined afresh but not kept is given as its bits in Form_bits: *bits, with the result null.
static const body_marks_t *rule_body(vec_t *form, int n, unsigned pass_start,
                                     const uint64_t **bits) {
    const gsym_t *g = vbase<gsym_t>(form);
    int len = vmax(form), words = table_rows() / 64 + 1;
    *bits = nullptr;
    if (body_marks_t *kept = find_body(g, len)) return kept;
    const uint64_t *made = form_rows(form, n);
    if (!made) return nullptr;
    int m = bits_set(made, words);
    size_t need = (size_t)m * sizeof(uint32_t) < (size_t)words * sizeof(uint64_t)
                      ? (size_t)m * sizeof(uint32_t)
                      : (size_t)words * sizeof(uint64_t);
    if (!body_room(need, pass_start)) {
        *bits = made;
        return nullptr;
    }
    return keep_body(g, len, made, words);
}

// Gives k the rows of bits in the words from w0 up to w1 that no earlier form has taken.
static void take_marked(const uint64_t *bits, int w0, int w1, int k) {
    for (int w = w0; w < w1; w++) {
        uint64_t fresh = bits[w] & ~Row_rules.taken[w];
        if (!fresh) continue;
        Row_rules.taken[w] |= fresh;
        for (; fresh; fresh &= fresh - 1) Row_rules.rule[w * 64 + __builtin_ctzll(fresh)] = k;
    }
}

// Gives k the listed rows from row up to end that no earlier form has taken.
static void take_listed(const uint32_t *row, const uint32_t *end, int k) {
    for (; row < end; row++) {
        uint64_t bit = (uint64_t)1 << (*row & 63);
        if (Row_rules.taken[*row >> 6] & bit) continue;
        Row_rules.taken[*row >> 6] |= bit;
        Row_rules.rule[*row] = k;
    }
}

// Gives k (a rule, or Replaced) the rows form covers that no earlier one has taken; 0 when
// form has no row marks for a pass over n examples. The replacing form, taken first, takes
// its rows in Row_rules.replaced alone; a rule's rows are those of its kept body (rule_body)
// in the pass that started at clock pass_start.
static int take_rows(vec_t *form, int n, int words, int k, unsigned pass_start) {
    if (k == Replaced) {
        const uint64_t *bits = form_rows(form, n);
        if (!bits) return 0;
        memcpy(Row_rules.taken, bits, (size_t)words * sizeof(uint64_t));
        memcpy(Row_rules.replaced, bits, (size_t)words * sizeof(uint64_t));
        return 1;
    }
    const uint64_t *bits;
    const body_marks_t *b = rule_body(form, n, pass_start, &bits);
    if (!b && !bits) return 0;
    if (!b || !b->listed)
        take_marked(b ? b->bits.data() : bits, 0, words, k);
    else
        take_listed(b->rows.data(), b->rows.data() + b->rows.size(), k);
    return 1;
}

// Passes in parts

// A form of a pass over the words of the table's rows, found before the pass's parts start
// so that they only read it: the rows it covers listed in increasing order (rows, n_rows), as
// a kept body lists them, or else marked in bits; for a rule of a ruleset pass, mine marks
// the rows of its class. A kept body's list or bits stay where they are for the whole pass:
// no body asked for since the pass began is given up (body_room), and a body moved within
// Bodies takes its buffers along. Bits joined afresh in Form_bits, which the next form joined
// overwrites, are copied to Form_copies, at offset copy (-1 for none).
struct pass_form_t {
    const uint64_t *bits;
    const uint32_t *rows;
    size_t n_rows;
    long copy;
    const uint64_t *mine;
};
static std::vector<pass_form_t> Pass_forms;
static std::vector<uint64_t> Form_copies;

static void add_marked_form(const uint64_t *bits, int words) {
    pass_form_t f = {bits, nullptr, 0, -1, nullptr};
    if (bits == Form_bits) {
        f.copy = (long)Form_copies.size();
        Form_copies.insert(Form_copies.end(), bits, bits + words);
    }
    Pass_forms.push_back(f);
}

// Finds the rows of the replacing form (replace, if given) and of the rules from from on up to
// the first without conditions into Pass_forms, the replacing form first, asking for them as
// the passes on one thread do and in their order (so that the same bodies are kept). Returns
// that first rule without conditions (-1 when there is none), or No_rows when some form has
// no row marks for a pass over n examples. replace must have a condition.
static int find_pass_forms(vec_t *replace, vec_t *rules, int from, int n, int words) {
    Pass_forms.clear();
    Form_copies.clear();
    unsigned pass_start = Body_clock;
    if (replace) {
        const uint64_t *bits = form_rows(replace, n);
        if (!bits) return No_rows;
        add_marked_form(bits, words);
    }
    rule_t *r = vbase<rule_t>(rules);
    int rest = -1;
    for (int k = from, nr = vmax(rules); k < nr && rest < 0; k++) {
        if (!has_condition(r[k].antec)) {
            rest = k;
            continue;
        }
        const uint64_t *bits;
        const body_marks_t *b = rule_body(r[k].antec, n, pass_start, &bits);
        if (!b && !bits) return No_rows;
        if (b && b->listed)
            Pass_forms.push_back(pass_form_t{nullptr, b->rows.data(), b->rows.size(), -1, nullptr});
        else
            add_marked_form(b ? b->bits.data() : bits, words);
    }
    for (pass_form_t &f : Pass_forms)
        if (f.copy >= 0) f.bits = &Form_copies[(size_t)f.copy];
    return rest;
}

// The listed rows of f in the words from w0 up to w1: from *begin up to *end.
static inline void listed_in(const pass_form_t &f, int w0, int w1, const uint32_t **begin,
                             const uint32_t **end) {
    const uint32_t *all = f.rows + f.n_rows;
    *begin = std::lower_bound(f.rows, all, (uint32_t)w0 * 64u);
    *end = std::lower_bound(*begin, all, (uint32_t)w1 * 64u);
}

// first_rules_by_rows in parts side by side, each over a range of words of its own: the
// replacing form (if given, with a condition) is Pass_forms[0], rule from + k the next k-th.
struct first_parts_t {
    int replace, rules, from, words, parts;
};

static void first_rules_part(void *ctx, int t) {
    const first_parts_t &p = *static_cast<const first_parts_t *>(ctx);
    int w0 = (int)part_start(p.words, p.parts, t), w1 = (int)part_start(p.words, p.parts, t + 1);
    size_t bytes = (size_t)(w1 - w0) * sizeof(uint64_t);
    if (p.replace) {
        memcpy(Row_rules.taken + w0, Pass_forms[0].bits + w0, bytes);
        memcpy(Row_rules.replaced + w0, Pass_forms[0].bits + w0, bytes);
    } else {
        memset(Row_rules.taken + w0, 0, bytes);
        memset(Row_rules.replaced + w0, 0, bytes);
    }
    for (int k = 0; k < p.rules; k++) {
        const pass_form_t &f = Pass_forms[(size_t)(p.replace + k)];
        if (f.bits) {
            take_marked(f.bits, w0, w1, p.from + k);
        } else {
            const uint32_t *begin, *end;
            listed_in(f, w0, w1, &begin, &end);
            take_listed(begin, end, p.from + k);
        }
    }
}

// Fills Row_rules.taken and Row_rules.rule for the replacing form (if given, as Replaced) and then
// the rules from from on, in order, a word of rows at a time: the rows a form covers that no
// earlier one has taken are its own. Returns the first of them without conditions, which takes
// every row left (-1 when there is none), or No_rows when some form has no row marks for a pass
// over n examples. On a table of several parts (parts_for) the words are filled in parts side
// by side.
int first_rules_by_rows(vec_t *replace, vec_t *rules, int from, int n) {
    int rows = table_rows();
    if (rows == 0) return No_rows;
    make_row_room(rows);
    int words = rows / 64 + 1, parts = parts_for(rows);
    if (parts > 1 && (!replace || has_condition(replace))) {
        int rest = find_pass_forms(replace, rules, from, n, words);
        if (rest == No_rows) return No_rows;
        int given = replace != nullptr;
        first_parts_t p = {given, (int)Pass_forms.size() - given, from, words, parts};
        run_side_by_side(parts, first_rules_part, &p);
        return rest;
    }
    memset(Row_rules.taken, 0, (size_t)words * sizeof(uint64_t));
    memset(Row_rules.replaced, 0, (size_t)words * sizeof(uint64_t));
    unsigned pass_start = Body_clock;
    if (replace) {
        if (!has_condition(replace)) return Replaced;
        if (!take_rows(replace, n, words, Replaced, pass_start)) return No_rows;
    }
    rule_t *r = vbase<rule_t>(rules);
    for (int k = from, nr = vmax(rules); k < nr; k++) {
        if (!has_condition(r[k].antec)) return k;
        if (!take_rows(r[k].antec, n, words, k, pass_start)) return No_rows;
    }
    return -1;
}

// The steps of a ruleset pass over the rows of data d (ruleset_counts_by_rows), on the words
// from w0 up to w1, taken marking the rows of d that some form has taken. The counts are
// added to those given.

// The rows of d the replacing form's bits mark, all of them taken: all and those not of the
// class cls.
static inline __attribute__((always_inline)) void
count_replaced(const uint64_t *bits, const uint64_t *d, const uint64_t *cls, uint64_t *taken,
               int w0, int w1, int64_t *all, int64_t *fp) {
    for (int w = w0; w < w1; w++) {
        uint64_t fresh = bits[w] & d[w];
        *all += __builtin_popcountll(fresh);
        *fp += __builtin_popcountll(fresh & ~cls[w]);
        taken[w] = fresh;
    }
}

// The rows of d that bits mark and no earlier form has taken, now taken: those of mine (pos)
// and the others (neg).
static inline __attribute__((always_inline)) void
count_marked(const uint64_t *bits, const uint64_t *d, const uint64_t *mine, uint64_t *taken, int w0,
             int w1, int64_t *pos, int64_t *neg) {
    for (int w = w0; w < w1; w++) {
        uint64_t fresh = bits[w] & d[w] & ~taken[w];
        *pos += __builtin_popcountll(fresh & mine[w]);
        *neg += __builtin_popcountll(fresh & ~mine[w]);
        taken[w] |= fresh;
    }
}

// count_marked for the listed rows from row up to end.
static inline __attribute__((always_inline)) void
count_listed(const uint32_t *row, const uint32_t *end, const uint64_t *d, const uint64_t *mine,
             uint64_t *taken, int64_t *pos, int64_t *neg) {
    for (; row < end; row++) {
        uint64_t bit = (uint64_t)1 << (*row & 63);
        if (!(d[*row >> 6] & bit) || (taken[*row >> 6] & bit)) continue;
        taken[*row >> 6] |= bit;
        *pos += (mine[*row >> 6] & bit) != 0;
        *neg += (mine[*row >> 6] & bit) == 0;
    }
}

// The rows of d no form has taken: all (uncov) and those of the class cls (fn).
static inline __attribute__((always_inline)) void count_left(const uint64_t *d, const uint64_t *cls,
                                                             const uint64_t *taken, int w0, int w1,
                                                             int64_t *uncov, int64_t *fn) {
    for (int w = w0; w < w1; w++) {
        uint64_t left = d[w] & ~taken[w];
        *uncov += __builtin_popcountll(left);
        *fn += __builtin_popcountll(left & cls[w]);
    }
}

// The counts of a ruleset pass from bitmaps (ruleset_counts_by_rows): the forms in the order
// first_rules_by_rows takes them, each counting the rows of data it covers that no earlier
// one has taken, with and without the class's rows.
static inline __attribute__((always_inline)) int ruleset_pass(vec_t *replace, vec_t *rules,
                                                              int from, int n, const uint64_t *cls,
                                                              ruleset_rows_t *out) {
    int words = row_words();
    const uint64_t *d = Data_rows.data();
    uint64_t *taken = Row_rules.taken; // here: the rows of data taken
    memset(taken, 0, (size_t)words * sizeof(uint64_t));
    unsigned pass_start = Body_clock;
    int all_replaced = replace && !has_condition(replace);
    if (replace) {
        const uint64_t *bits = all_replaced ? d : form_rows(replace, n);
        if (!bits) return 0;
        count_replaced(bits, d, cls, taken, 0, words, &out->replaced, &out->replaced_fp);
    }
    rule_t *r = vbase<rule_t>(rules);
    for (int k = from, nr = all_replaced ? from : vmax(rules); k < nr; k++) {
        const uint64_t *mine = class_rows(class_index(r[k].conseq));
        int64_t *pos = &out->pos[k - from], *neg = &out->neg[k - from];
        const uint64_t *bits = d; // a rule without conditions takes every row left
        const body_marks_t *b = nullptr;
        if (has_condition(r[k].antec)) {
            b = rule_body(r[k].antec, n, pass_start, &bits);
            if (!b && !bits) return 0;
            if (b && !b->listed) bits = b->bits.data();
        }
        if (b && b->listed)
            count_listed(b->rows.data(), b->rows.data() + b->rows.size(), d, mine, taken, pos, neg);
        else
            count_marked(bits, d, mine, taken, 0, words, pos, neg);
        if (bits == d) break;
    }
    count_left(d, cls, taken, 0, words, &out->uncov, &out->fn);
    return 1;
}

// ruleset_pass in parts side by side, each over a range of words of its own: the replacing
// form's bits are replace (null for none), the rules' forms are forms (rules of them, from the
// pass's first rule on). Part t sets its own row of counts: replaced, replaced_fp, uncov and
// fn, then pos and neg of each rule.
struct ruleset_parts_t {
    const uint64_t *replace, *d, *cls;
    const pass_form_t *forms;
    int rules, words, parts;
    int64_t *counts;
};
static std::vector<int64_t> Part_counts;

static inline __attribute__((always_inline)) void ruleset_part(const ruleset_parts_t &p, int t) {
    int w0 = (int)part_start(p.words, p.parts, t), w1 = (int)part_start(p.words, p.parts, t + 1);
    int64_t *c = p.counts + (size_t)t * (4 + 2 * (size_t)p.rules);
    uint64_t *taken = Row_rules.taken;
    int64_t replaced = 0, replaced_fp = 0, uncov = 0, fn = 0;
    memset(taken + w0, 0, (size_t)(w1 - w0) * sizeof(uint64_t));
    if (p.replace) count_replaced(p.replace, p.d, p.cls, taken, w0, w1, &replaced, &replaced_fp);
    for (int k = 0; k < p.rules; k++) {
        const pass_form_t &f = p.forms[k];
        int64_t pos = 0, neg = 0;
        if (f.bits) {
            count_marked(f.bits, p.d, f.mine, taken, w0, w1, &pos, &neg);
        } else {
            const uint32_t *begin, *end;
            listed_in(f, w0, w1, &begin, &end);
            count_listed(begin, end, p.d, f.mine, taken, &pos, &neg);
        }
        c[4 + 2 * k] = pos;
        c[5 + 2 * k] = neg;
    }
    count_left(p.d, p.cls, taken, w0, w1, &uncov, &fn);
    c[0] = replaced;
    c[1] = replaced_fp;
    c[2] = uncov;
    c[3] = fn;
}

static void ruleset_part_task(void *ctx, int t) {
    ruleset_part(*static_cast<const ruleset_parts_t *>(ctx), t);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("popcnt"))) static void ruleset_part_popcnt(void *ctx, int t) {
    ruleset_part(*static_cast<const ruleset_parts_t *>(ctx), t);
}
#endif

// ruleset_pass split into parts (parts of them): the forms are found first, on this thread,
// then counted side by side, and each part's counts are added up in part order.
static int ruleset_pass_in_parts(vec_t *replace, vec_t *rules, int from, int n, const uint64_t *cls,
                                 int parts, ruleset_rows_t *out) {
    int words = row_words();
    const uint64_t *d = Data_rows.data();
    int all_replaced = replace && !has_condition(replace), given = replace && !all_replaced;
    int rest = find_pass_forms(given ? replace : nullptr, rules, all_replaced ? vmax(rules) : from,
                               n, words);
    if (rest == No_rows) return 0;
    if (rest >= 0) Pass_forms.push_back(pass_form_t{d, nullptr, 0, -1, nullptr});
    int nf = (int)Pass_forms.size() - given;
    rule_t *r = vbase<rule_t>(rules);
    for (int k = 0; k < nf; k++)
        Pass_forms[(size_t)(given + k)].mine = class_rows(class_index(r[from + k].conseq));
    size_t each = 4 + 2 * (size_t)nf;
    Part_counts.assign((size_t)parts * each, 0);
    ruleset_parts_t p = {all_replaced ? d
                         : given      ? Pass_forms[0].bits
                                      : nullptr,
                         d,
                         cls,
                         Pass_forms.data() + given,
                         nf,
                         words,
                         parts,
                         Part_counts.data()};
    void (*task)(void *, int) = ruleset_part_task;
#if defined(__x86_64__) && defined(__GNUC__)
    static const int has_popcnt = __builtin_cpu_supports("popcnt");
    if (has_popcnt) task = ruleset_part_popcnt;
#endif
    run_side_by_side(parts, task, &p);
    for (int t = 0; t < parts; t++) {
        const int64_t *c = &Part_counts[(size_t)t * each];
        out->replaced += c[0];
        out->replaced_fp += c[1];
        out->uncov += c[2];
        out->fn += c[3];
        for (int k = 0; k < nf; k++) {
            out->pos[(size_t)k] += c[4 + 2 * k];
            out->neg[(size_t)k] += c[5 + 2 * k];
        }
    }
    return 1;
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("popcnt"))) static int ruleset_pass_popcnt(vec_t *replace, vec_t *rules,
                                                                 int from, int n,
                                                                 const uint64_t *cls,
                                                                 ruleset_rows_t *out) {
    return ruleset_pass(replace, rules, from, n, cls, out);
}
#endif

int ruleset_counts_by_rows(vec_t *replace, vec_t *rules, int from, DATA *data, symbol_t *cl,
                           ruleset_rows_t *out) {
    if (!Keeping || !exact_bit_counts(!Sorted_weights, Table_rows)) return 0;
    follow_class_order();
    int c = class_index(cl), nr = vmax(rules);
    if (c < 0 || from < 0 || !data_rows_ready(data)) return 0;
    for (int k = from; k < nr; k++)
        if (class_index(vref(rule_t, rules, k)->conseq) < 0) return 0;
    for (int k = from; k < nr; k++) class_rows(class_index(vref(rule_t, rules, k)->conseq));
    const uint64_t *cls = class_rows(c); // made before: no bitmap of a class moves now
    make_row_room(Table_rows);
    *out = ruleset_rows_t{};
    out->pos.assign(nr > from ? nr - from : 0, 0);
    out->neg.assign(nr > from ? nr - from : 0, 0);
    int parts = parts_for(Table_rows);
    if (parts > 1) return ruleset_pass_in_parts(replace, rules, from, vmax(data), cls, parts, out);
#if defined(__x86_64__) && defined(__GNUC__)
    static const int has_popcnt = __builtin_cpu_supports("popcnt");
    if (has_popcnt) return ruleset_pass_popcnt(replace, rules, from, vmax(data), cls, out);
#endif
    return ruleset_pass(replace, rules, from, vmax(data), cls, out);
}
