// Matching of forms against examples and the weighted coverage counts built on it: single
// passes over a dataset in its order, with every sum rounded to single precision. Each
// operator's rule is stated once (holds); the passes over kept columns skip the examples an
// earlier condition or rule has settled, and every sum still adds the same weights in data
// order.
#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <type_traits>
#include <vector>
#include "mdb_count.h"
#include "concept.h"
#include "mdb_cols.h"
#include "mdb_names.h"
#include "memory.h"
#include "workers.h"

int contains_symbol(symbol_t *sym, vec_t *set) {
    symbol_t **m = vbase<symbol_t *>(set);
    for (int i = 0, n = vmax(set); i < n; i++)
        if (m[i] == sym) return 1;
    return 0;
}

// A condition made ready to be tested on many values: its constant as each kind of value
// compares with it.
struct test_t {
    symbol_t *sym;  // the symbol (null for a number condition)
    double num;     // the number, widened from the condition's single-precision constant
    int eq_missing; // the condition is "= ?", the one a missing value passes
};

static inline test_t test_of(const gsym_t *g) {
    test_t c;
    c.sym = g->value.nom;
    c.num = (double)g->value.num;
    c.eq_missing = g->op == OPEQ && c.sym && c.sym->kind == MISSING_MARK;
    return c;
}

// A kind on which equality and inequality hold whatever the condition's constant: one that is
// neither missing nor a symbol nor a number, and not the mark of an absent field.
static inline int any_kind(int k) {
    return ((unsigned)k > (unsigned)CONTINUOUS) & (k != NO_FIELD);
}

// The rule of each operator, stated once: whether a condition with operator OP holds on the
// value v of its attribute. A value the instance does not have (NO_FIELD) fails every
// condition and a missing value every one but "= ?"; an order test holds only on a number and
// a set test only on a set. The value's field is read as both a symbol and a number, and each
// reading counts only where the value's kind is that one, so that the tests other than the
// set tests need no branch on the value.
template <int OP>
static inline int holds(const test_t &c, const aval_t *v) {
    // The kind is read as an int: NO_FIELD lies outside the values of attr_kind_t.
    const char *bytes = reinterpret_cast<const char *>(v);
    int k;
    symbol_t *nom;
    double num;
    memcpy(&k, bytes + offsetof(aval_t, kind), sizeof k);
    memcpy(&nom, bytes + offsetof(aval_t, u), sizeof nom);
    memcpy(&num, bytes + offsetof(aval_t, u), sizeof num);
    int is_sym = k == SYMBOL, is_num = k == CONTINUOUS;
    if constexpr (OP == OPEQ)
        return (is_sym & (nom == c.sym)) | (is_num & (num == c.num)) |
               ((k == MISSING_VALUE) & c.eq_missing) | any_kind(k);
    else if constexpr (OP == OPNEQ)
        return (is_sym & (nom != c.sym)) | (is_num & !(num == c.num)) | any_kind(k);
    else if constexpr (OP == OPLE)
        return is_num & !(num > c.num);
    else if constexpr (OP == OPGE)
        return is_num & !(num < c.num);
    else if constexpr (OP == OPIN)
        return k == SET && contains_symbol(c.sym, v->u.set);
    else if constexpr (OP == OPOUT)
        return k == SET && !contains_symbol(c.sym, v->u.set);
    else
        return 0; // no operator
}

// Calls f with the operator op as a compile-time constant (std::integral_constant), so that
// the loops f runs are made once per operator.
template <typename F>
static inline int by_operator(int op, F f) {
    switch (op) {
    case OPEQ:
        return f(std::integral_constant<int, OPEQ>());
    case OPNEQ:
        return f(std::integral_constant<int, OPNEQ>());
    case OPLE:
        return f(std::integral_constant<int, OPLE>());
    case OPGE:
        return f(std::integral_constant<int, OPGE>());
    case OPIN:
        return f(std::integral_constant<int, OPIN>());
    case OPOUT:
        return f(std::integral_constant<int, OPOUT>());
    default:
        assert(!"form_covers: bad operator");
        return f(std::integral_constant<int, NULLOP>());
    }
}

// One condition against the instance's value.
static int condition_holds(const gsym_t *g, const aval_t *v) {
    test_t c = test_of(g);
    return by_operator(g->op, [&](auto op) { return holds<decltype(op)::value>(c, v); });
}

int form_covers(vec_t *sform, vec_t *inst) {
    const gsym_t *g = vbase<gsym_t>(sform);
    const aval_t *vals = vbase<aval_t>(inst);
    int nvals = vmax(inst);
    for (int i = 0, n = vmax(sform); i < n; i++) {
        if (g[i].nonterm) continue;
        // A condition on an attribute the instance does not have cannot hold.
        if (g[i].attr_index < 0 || g[i].attr_index >= nvals) return 0;
        if (!condition_holds(&g[i], &vals[g[i].attr_index])) return 0;
    }
    return 1;
}

// The counting loops are bound by the fetches of the examples' instances, which lie anywhere
// in memory. Each loop asks ahead for the instance of a later example (Ahead examples on) and
// for the values the form tests of a nearer one, whose instance has arrived by then. A hint
// only: it changes no result.
static const int Ahead = 16;

static inline void fetch_ahead(const example_t *ex, int i, int n, vec_t *form) {
    if (i + 2 * Ahead < n) __builtin_prefetch(ex[i + 2 * Ahead].inst);
    if (!form || i + Ahead >= n || !ex[i + Ahead].inst) return;
    const gsym_t *g = vbase<gsym_t>(form);
    const aval_t *vals = static_cast<const aval_t *>(ex[i + Ahead].inst->space);
    int nvals = ex[i + Ahead].inst->max;
    for (int k = 0, len = vmax(form); k < len; k++)
        if (!g[k].nonterm && g[k].attr_index >= 0 && g[k].attr_index < nvals)
            __builtin_prefetch(vals + g[k].attr_index);
}

// The coverage of a whole dataset from its columns (while the learner keeps them): the same
// conditions as form_covers, each checked in one pass over its attribute's column, one loop
// per operator. The first condition of a form is checked on every example; each later one
// only on the examples the earlier ones hold on, kept as a list of example indices in
// increasing order.

// Scratch space of the coverage passes, Cover_room entries each: the examples a form covers
// so far, the examples no rule has covered yet, the first rule that covers each example.
static int *Listed = nullptr, *Pending = nullptr, *First_rule = nullptr;
static unsigned char *Covered = nullptr;
static int Cover_room = 0;

static void make_cover_room(int n) {
    if (n <= Cover_room) return;
    safe_free(Covered);
    safe_free(Listed);
    safe_free(Pending);
    safe_free(First_rule);
    Cover_room = n;
    Covered = static_cast<unsigned char *>(safe_calloc((size_t)n, 1));
    Listed = static_cast<int *>(safe_calloc((size_t)n, sizeof(int)));
    Pending = static_cast<int *>(safe_calloc((size_t)n, sizeof(int)));
    First_rule = static_cast<int *>(safe_calloc((size_t)n, sizeof(int)));
}

// Whether every condition of form has its column for data: 0 when there are no columns or a
// condition names no attribute of the schema. *found: data's columns were found by an earlier
// call of the same pass, and data has not changed since; set once they are.
static int columns_ready(vec_t *form, DATA *data, int *found) {
    const gsym_t *g = vbase<gsym_t>(form);
    for (int k = 0, len = vmax(form); k < len; k++) {
        if (g[k].nonterm) continue;
        int a = g[k].attr_index;
        if (a < 0 || a >= n_fields()) return 0;
        if (!*found && !data_column(data, a, 0)) return 0;
        *found = 1;
    }
    return 1;
}

// Checks one condition (its test c, its column col) on every one of the n examples: covered[i]
// whether it holds on example i; the examples it holds on are listed in idx. Returns how many.
template <int OP>
static int check_all(const test_t c, const aval_t *col, int n, unsigned char *covered, int *idx) {
    int m = 0;
    for (int i = 0; i < n; i++) {
        int h = holds<OP>(c, &col[i]);
        covered[i] = (unsigned char)h;
        idx[m] = i;
        m += h;
    }
    return m;
}

// Checks one condition on the m examples listed in src, listing in dst (which may be src)
// those it holds on. Returns how many.
template <int OP>
static int check_listed(const test_t c, const aval_t *col, const int *src, int m, int *dst) {
    int out = 0;
    for (int j = 0; j < m; j++) {
        // The listed values lie apart when few are listed: ask for a later one ahead.
        if (j + Ahead < m) __builtin_prefetch(&col[src[j + Ahead]]);
        int i = src[j];
        dst[out] = i;
        out += holds<OP>(c, &col[i]);
    }
    return out;
}

// Lists in dst the examples listed in src (m of them) on which every condition of form from
// position from on holds. Returns how many. The columns are those of same_data_column.
static int check_form_listed(const gsym_t *g, int from, int len, const int *src, int m, int *dst) {
    for (int k = from; k < len && m > 0; k++) {
        if (g[k].nonterm) continue;
        const aval_t *col = same_data_column(g[k].attr_index);
        test_t c = test_of(&g[k]);
        m = by_operator(g[k].op, [&](auto op) {
            return check_listed<decltype(op)::value>(c, col, src, m, dst);
        });
        src = dst;
    }
    if (src != dst) memcpy(dst, src, (size_t)m * sizeof(int));
    return m;
}

// Row marks: while the learner keeps its table, a condition's marks hold one bit per row of
// the table, set where the condition holds on the row's value. They are made in one pass over
// the table's column, in row order, and kept for the run (the conditions used most recently,
// as many as the larger of Mark_budget bytes and Mark_row_budget bytes per row hold, within 64
// to N_marks); a form's marks are the conditions' ones joined. An example with a row in range
// has that row's instance (the table's invariant), so its bit says whether the form covers it;
// an example without one is matched on its instance. The checked build matches every example
// on its instance as well.

static const int N_marks = 512;
static const size_t Mark_budget = (size_t)64 << 20;
// Bytes of marks per row of the table that a large table may hold beyond Mark_budget: a run
// asks for about 400 conditions again and again (the rich benchmark problem at 1,000,000
// examples made 896 marks with room for 512 conditions, 960 with 402 and 1,472 with 268),
// while Mark_budget alone leaves room for 102 conditions on a table of 5,000,000 rows, and each
// mark made again is a pass over the whole table.
static const size_t Mark_row_budget = 48;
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
           memcmp(&a->value.num, &b->value.num, sizeof(float)) == 0;
}

// The passes over the table's rows and over a dataset run side by side in parts (parts_for),
// each part writing words or entries of its own and integer counts of its own, so that they
// give the same bits, lists and counts on any number of threads.

// Sets the bits of the rows on which the condition holds in the words from w0 up to w1, from
// the table's column; the bits past the last row are clear. A word of 64 rows is made at a
// time, with no test of the end but in the last one.
template <int OP>
static void mark_rows(const test_t c, const aval_t *col, int rows, uint64_t *bits, int w0, int w1) {
    int full = rows / 64;
    for (int w = w0; w < w1 && w < full; w++) {
        const aval_t *v = col + (size_t)w * 64;
        uint64_t word = 0;
        for (int b = 0; b < 64; b++) word |= (uint64_t)holds<OP>(c, &v[b]) << b;
        bits[w] = word;
    }
    if (w1 <= full) return;
    uint64_t word = 0;
    for (int r = full * 64; r < rows; r++) word |= (uint64_t)holds<OP>(c, &col[r]) << (r & 63);
    bits[full] = word;
}

// The marks of one condition, made in parts side by side.
struct mark_pass_t {
    test_t c;
    int op;
    const aval_t *col;
    int rows, parts;
    uint64_t *bits;
};

static void mark_part(void *ctx, int t) {
    const mark_pass_t &m = *static_cast<const mark_pass_t *>(ctx);
    long words = m.rows / 64 + 1;
    int w0 = (int)part_start(words, m.parts, t), w1 = (int)part_start(words, m.parts, t + 1);
    by_operator(m.op, [&](auto op) {
        mark_rows<decltype(op)::value>(m.c, m.col, m.rows, m.bits, w0, w1);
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

// The marks of condition g, or null when no table is kept or g names no attribute of it.
// made: set when they had to be made.
static const uint64_t *condition_rows(const gsym_t *g, int *made) {
    const aval_t *col = table_column(g->attr_index);
    if (!col) return nullptr;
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
    mark_pass_t pass = {test_of(g), g->op, col, rows, parts_for(rows), slot->bits};
    run_side_by_side(pass.parts, mark_part, &pass);
    *made = 1;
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

// The marks of the rows form covers, in Form_bits, for a pass over n examples; null when no
// table is kept, a condition names no attribute of it, or the marks would cost more than the
// columns: a pass over the whole table for each condition not marked yet pays only for a
// dataset of at least an eighth of the table.
static const uint64_t *form_rows(vec_t *form, int n) {
    const gsym_t *g = vbase<gsym_t>(form);
    int len = vmax(form), rows = table_rows();
    if (rows == 0 || ((long)n * 8 < rows && !rows_ready(g, len))) return nullptr;
    int words = rows / 64 + 1, first = 1, made = 0;
    for (int k = 0; k < len; k++) {
        if (g[k].nonterm) continue;
        const uint64_t *b = condition_rows(&g[k], &made);
        if (!b) return nullptr;
        if (first)
            memcpy(Form_bits, b, (size_t)words * sizeof(uint64_t));
        else
            for (int w = 0; w < words; w++) Form_bits[w] &= b[w];
        first = 0;
    }
    if (first) return nullptr; // no condition: the callers cover every example themselves
    return Form_bits;
}

// Whether the form whose row marks are bits covers ex.
static inline int covers_by_row(const uint64_t *bits, int rows, vec_t *form, const example_t *ex) {
    int r = ex->row;
    if (r < 0 || r >= rows) return form_covers(form, ex->inst) != 0;
    int h = (int)(bits[r >> 6] >> (r & 63) & 1);
#ifdef CHECK_COLUMNS
    assert(h == (form_covers(form, ex->inst) != 0));
#endif
    return h;
}

// The examples of a dataset that a form covers, from its row marks, in parts side by side:
// part t sets covered[i] for its examples and lists those covered, in order, from its first
// example's place in Listed on (no part lists more than it has examples), and counts them.
struct row_cover_t {
    const uint64_t *bits;
    vec_t *form;
    const example_t *ex;
    int n, rows, parts;
    unsigned char *covered;
    std::vector<int> listed; // per part
};

static void cover_part(void *ctx, int t) {
    row_cover_t &c = *static_cast<row_cover_t *>(ctx);
    int i0 = (int)part_start(c.n, c.parts, t), i1 = (int)part_start(c.n, c.parts, t + 1), m = i0;
    for (int i = i0; i < i1; i++) {
        int h = covers_by_row(c.bits, c.rows, c.form, &c.ex[i]);
        c.covered[i] = (unsigned char)h;
        Listed[m] = i;
        m += h;
    }
    c.listed[t] = m - i0;
}

// cover_by_columns from the row marks of form, when form_rows gives them; else -1. The parts'
// lists are then moved down in order, each below its own place, to follow one another.
static int cover_by_rows(vec_t *form, DATA *data, unsigned char *covered) {
    int n = vmax(data);
    const uint64_t *bits = form_rows(form, n);
    if (!bits) return -1;
    static row_cover_t c;
    c.bits = bits;
    c.form = form;
    c.ex = vbase<example_t>(data);
    c.n = n;
    c.rows = table_rows();
    c.parts = parts_for(n);
    c.covered = covered;
    c.listed.assign(c.parts, 0);
    run_side_by_side(c.parts, cover_part, &c);
    int m = c.listed[0];
    for (int t = 1; t < c.parts; t++) {
        memmove(&Listed[m], &Listed[part_start(n, c.parts, t)], (size_t)c.listed[t] * sizeof(int));
        m += c.listed[t];
    }
    return m;
}

// Sets covered[i] to whether form covers example i of data and lists the examples it covers
// in Listed, in data order, unless it covers them all; returns how many. Returns -1, with covered
// unchanged, when there are no columns or a condition names no attribute of the schema. found: as
// for columns_ready. Needs make_cover_room for data.
static int cover_by_columns(vec_t *form, DATA *data, unsigned char *covered, int *found) {
    if (!columns_ready(form, data, found)) return -1;
    const gsym_t *g = vbase<gsym_t>(form);
    int n = vmax(data), len = vmax(form), k = 0;
    while (k < len && g[k].nonterm) k++;
    if (k == len) {
        memset(covered, 1, (size_t)n);
        return n;
    }
    const aval_t *col = same_data_column(g[k].attr_index);
    test_t c = test_of(&g[k]);
    int m = by_operator(g[k].op, [&](auto op) {
        return check_all<decltype(op)::value>(c, col, n, covered, Listed);
    });
    int left = check_form_listed(g, k + 1, len, Listed, m, Listed);
    if (left < m) {
        memset(covered, 0, (size_t)n);
        for (int j = 0; j < left; j++) covered[Listed[j]] = 1;
    }
    return left;
}

// The first rule from from on that covers each example of data, from the columns, in
// First_rule (-1 for none), leaving out the examples marked in taken (if given), which keep
// -1; 0 when there are no columns for some rule. found: as for columns_ready. Each rule is
// checked only on the examples no earlier rule covers.
static int first_rules_by_columns(vec_t *rules, int from, DATA *data, int found,
                                  const unsigned char *taken) {
    int n = vmax(data), left = 0;
    for (int i = 0; i < n; i++) {
        First_rule[i] = -1;
        Pending[left] = i;
        left += !taken || !taken[i];
    }
    rule_t *r = vbase<rule_t>(rules);
    const example_t *ex = vbase<example_t>(data);
    for (int k = from, nr = vmax(rules); k < nr; k++) {
        const uint64_t *bits = form_rows(r[k].antec, n);
        if (!bits && !columns_ready(r[k].antec, data, &found)) return 0;
        if (left == 0) continue;
        int hit = 0;
        if (bits) {
            for (int j = 0, rows = table_rows(); j < left; j++) {
                Listed[hit] = Pending[j];
                hit += covers_by_row(bits, rows, r[k].antec, &ex[Pending[j]]);
            }
        } else {
            hit = check_form_listed(vbase<gsym_t>(r[k].antec), 0, vmax(r[k].antec), Pending, left,
                                    Listed);
        }
        if (hit == 0) continue;
        for (int j = 0; j < hit; j++) First_rule[Listed[j]] = k;
        int out = 0;
        for (int j = 0; j < left; j++) {
            int i = Pending[j];
            Pending[out] = i;
            out += First_rule[i] < 0;
        }
        left = out;
    }
    return 1;
}

// The first rule that covers each row of the learner's table, from the rules' row marks:
// Row_taken marks the rows some rule covers and Row_rule[r] is the first such rule for a marked
// row r (other entries are stale); Row_replaced marks the rows of the replacing form, whose
// examples then need no look-up in Row_rule, a table of a word per row read at random. All have
// room for Row_room / 64 + 1 words of rows.
static uint64_t *Row_taken = nullptr, *Row_replaced = nullptr;
static int *Row_rule = nullptr;
static int Row_room = 0;

static void make_row_room(int rows) {
    if (rows <= Row_room) return;
    safe_free(Row_taken);
    safe_free(Row_replaced);
    safe_free(Row_rule);
    Row_room = rows;
    size_t words = (size_t)rows / 64 + 1;
    Row_taken = static_cast<uint64_t *>(safe_calloc(words, sizeof(uint64_t)));
    Row_replaced = static_cast<uint64_t *>(safe_calloc(words, sizeof(uint64_t)));
    Row_rule = static_cast<int *>(safe_calloc(words * 64, sizeof(int)));
}

static int has_condition(vec_t *form) {
    const gsym_t *g = vbase<gsym_t>(form);
    for (int k = 0, len = vmax(form); k < len; k++)
        if (!g[k].nonterm) return 1;
    return 0;
}

// What first_rules_by_rows and first_rule_by_row give for an example that the replacing form
// covers, and first_rules_by_rows when some form has no row marks.
static const int Replaced = -3, No_rows = -2;

// Gives k (a rule, or Replaced) the rows form covers that no earlier one has taken; 0 when
// form has no row marks for a pass over n examples. The replacing form, taken first, takes
// its rows in Row_replaced alone.
static int take_rows(vec_t *form, int n, int words, int k) {
    const uint64_t *bits = form_rows(form, n);
    if (!bits) return 0;
    if (k == Replaced) {
        memcpy(Row_taken, bits, (size_t)words * sizeof(uint64_t));
        memcpy(Row_replaced, bits, (size_t)words * sizeof(uint64_t));
        return 1;
    }
    for (int w = 0; w < words; w++) {
        uint64_t fresh = bits[w] & ~Row_taken[w];
        if (!fresh) continue;
        Row_taken[w] |= fresh;
        for (; fresh; fresh &= fresh - 1) Row_rule[w * 64 + __builtin_ctzll(fresh)] = k;
    }
    return 1;
}

// Fills Row_taken and Row_rule for the replacing form (if given, as Replaced) and then the rules
// from from on, in order, a word of rows at a time: the rows a form covers that no earlier one
// has taken are its own. Returns the first of them without conditions, which takes every row
// left (-1 when there is none), or No_rows when some form has no row marks for a pass over n
// examples.
static int first_rules_by_rows(vec_t *replace, vec_t *rules, int from, int n) {
    int rows = table_rows();
    if (rows == 0) return No_rows;
    make_row_room(rows);
    int words = rows / 64 + 1;
    memset(Row_taken, 0, (size_t)words * sizeof(uint64_t));
    memset(Row_replaced, 0, (size_t)words * sizeof(uint64_t));
    if (replace) {
        if (!has_condition(replace)) return Replaced;
        if (!take_rows(replace, n, words, Replaced)) return No_rows;
    }
    rule_t *r = vbase<rule_t>(rules);
    for (int k = from, nr = vmax(rules); k < nr; k++) {
        if (!has_condition(r[k].antec)) return k;
        if (!take_rows(r[k].antec, n, words, k)) return No_rows;
    }
    return -1;
}

// What covers ex first, after first_rules_by_rows returned rest: Replaced for the replacing
// form (if given), else the first rule from from on (-1 for none). Read from the example's row,
// or matched on its instance when it has no row in the table.
static inline int first_rule_by_row(const example_t *ex, int rest, int rows, vec_t *replace,
                                    vec_t *rules, int from) {
    int r = ex->row, in_table = r >= 0 && r < rows;
    int k = !in_table                              ? rest
            : Row_replaced[r >> 6] >> (r & 63) & 1 ? Replaced
            : Row_taken[r >> 6] >> (r & 63) & 1    ? Row_rule[r]
                                                   : rest;
#ifndef CHECK_COLUMNS
    if (in_table) return k;
#endif
    int matched = replace && form_covers(replace, ex->inst)
                      ? Replaced
                      : first_covering_rule(rules, from, ex->inst, nullptr);
    assert(!in_table || k == matched);
    return matched;
}

// mark_covered, returning how many examples form covers, listed in Listed as by
// cover_by_columns, when it matched them from the columns; else -1.
static int mark_listing(vec_t *form, DATA *data, unsigned char *marks, int only_kept) {
    int found = 0;
    make_cover_room(vmax(data) > 0 ? vmax(data) : 1);
    int m = cover_by_rows(form, data, marks); // -1 for a form without conditions too
    if (m >= 0) return m;
    if (!only_kept || has_data_columns(data)) {
        m = cover_by_columns(form, data, marks, &found);
        if (m >= 0) return m;
    }
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, m = vmax(data); i < m; i++) {
        fetch_ahead(ex, i, m, form);
        marks[i] = form_covers(form, ex[i].inst) != 0;
    }
    return -1;
}

void mark_covered(vec_t *form, DATA *data, unsigned char *marks, int only_kept) {
    mark_listing(form, data, marks, only_kept);
}

// The weight wt where c holds, else +0. Adding +0 leaves a running sum as it is: a sum that
// starts at +0 is never -0, the one value that adding +0 would change.
static inline ex_count_t only(int c, ex_count_t wt) {
    // As a mask on the bits, which the compiler keeps free of branches.
    uint32_t bits;
    memcpy(&bits, &wt, sizeof bits);
    bits &= -(uint32_t)c;
    memcpy(&wt, &bits, sizeof wt);
    return wt;
}

// The counts of count_rule from the coverage of each example of data, summed in data order.
static void sum_rule(const unsigned char *covered, symbol_t *cl, DATA *data, ex_count_t *pcov,
                     ex_count_t *puncov, ex_count_t *pfp, ex_count_t *pfn) {
    ex_count_t cov = 0, uncov = 0, fp = 0, fn = 0;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, m = vmax(data); i < m; i++) {
        if (covered[i]) {
            cov += ex[i].wt;
            if (ex[i].lab.nom != cl) fp += ex[i].wt;
        } else {
            uncov += ex[i].wt;
            if (ex[i].lab.nom == cl) fn += ex[i].wt;
        }
    }
    *pcov = cov;
    *puncov = uncov;
    *pfp = fp;
    *pfn = fn;
}

// The counts of count_rule straight from the row marks of form, when form_rows gives them (0
// else): one pass over the examples in data order, each adding its weight to the sums its
// coverage and label choose and +0 to the others, which leaves them as they are.
static int count_by_rows(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pcov,
                         ex_count_t *puncov, ex_count_t *pfp, ex_count_t *pfn) {
    int n = vmax(data);
    const uint64_t *bits = form_rows(form, n); // null for a form without conditions too
    if (!bits) return 0;
    int64_t c[4];
#ifndef CHECK_COLUMNS // the checked build matches every example on its instance below
    if (rule_counts_by_rows(bits, data, cl, &c[0], &c[1], &c[2], &c[3])) {
        *pcov = (ex_count_t)c[0];
        *puncov = (ex_count_t)c[1];
        *pfp = (ex_count_t)c[2];
        *pfn = (ex_count_t)c[3];
        return 1;
    }
#else
    int by_bits = rule_counts_by_rows(bits, data, cl, &c[0], &c[1], &c[2], &c[3]);
#endif
    ex_count_t cov = 0, uncov = 0, fp = 0, fn = 0;
    const example_t *ex = vbase<example_t>(data);
    for (int i = 0, rows = table_rows(); i < n; i++) {
        int h = covers_by_row(bits, rows, form, &ex[i]), mine = ex[i].lab.nom == cl;
        ex_count_t wt = ex[i].wt;
        cov += only(h, wt);
        fp += only(h & (!mine), wt);
        uncov += only(!h, wt);
        fn += only((!h) & mine, wt);
    }
#ifdef CHECK_COLUMNS
    assert(!by_bits || (cov == (ex_count_t)c[0] && uncov == (ex_count_t)c[1] &&
                        fp == (ex_count_t)c[2] && fn == (ex_count_t)c[3]));
#endif
    *pcov = cov;
    *puncov = uncov;
    *pfp = fp;
    *pfn = fn;
    return 1;
}

void count_rule(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pcov, ex_count_t *puncov,
                ex_count_t *pfp, ex_count_t *pfn) {
    if (count_by_rows(form, cl, data, pcov, puncov, pfp, pfn)) return;
    make_cover_room(vmax(data) > 0 ? vmax(data) : 1);
    mark_covered(form, data, Covered, 0);
    sum_rule(Covered, cl, data, pcov, puncov, pfp, pfn);
}

// The examples form covers of class cl (pos) and of other classes (neg), as count_rule sums
// them (pos as the covered weight less neg); marks as for mark_covered. From the list of the
// covered examples when the columns gave one: both sums then take one step per covered
// example, in data order, and none for the others.
static void count_covered(vec_t *form, symbol_t *cl, DATA *data, unsigned char *marks,
                          ex_count_t *pos, ex_count_t *neg) {
    ex_count_t cov = 0, fp = 0, uncov, fn;
    int m = mark_listing(form, data, marks, 0);
    if (m < 0) {
        sum_rule(marks, cl, data, &cov, &uncov, &fp, &fn);
    } else {
        const example_t *ex = vbase<example_t>(data);
        int all = m == vmax(data); // then not listed: example j is the j-th covered one
        for (int j = 0; j < m; j++) {
            const example_t *e = &ex[all ? j : Listed[j]];
            cov += e->wt;
            fp += only(e->lab.nom != cl, e->wt);
        }
    }
    *pos = cov - fp;
    *neg = fp;
}

void count_examples_marking(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pos, ex_count_t *neg,
                            unsigned char *marks) {
    count_covered(form, cl, data, marks, pos, neg);
}

void count_examples(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pos, ex_count_t *neg) {
    ex_count_t cov, uncov, fp, fn;
    if (count_by_rows(form, cl, data, &cov, &uncov, &fp, &fn)) {
        *pos = cov - fp;
        *neg = fp;
        return;
    }
    make_cover_room(vmax(data) > 0 ? vmax(data) : 1);
    count_covered(form, cl, data, Covered, pos, neg);
}

void count_class_freq(symbol_t *cl, DATA *data, ex_count_t *p, ex_count_t *n) {
    ex_count_t pos = 0, neg = 0;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, m = vmax(data); i < m; i++) {
        if (ex[i].lab.nom == cl)
            pos += ex[i].wt;
        else
            neg += ex[i].wt;
    }
    *p = pos;
    *n = neg;
}

// Counts of a decision list from the row marks, a word of rows at a time, when every example of
// data has its own row and weight 1 (counted_data_rows): each sum of count_replaced_ruleset
// then adds 1 per example to a whole number, exactly in any order while it stays within 2^24,
// so that it is its start plus a count of bits. The rows a form covers that no earlier one has
// taken are its own, as in first_rules_by_rows.
struct list_counts_t {
    int64_t cov = 0, fp = 0, uncov = 0, fn = 0;
};

static inline int64_t bits_of(uint64_t w) {
    return __builtin_popcountll(w);
}

// Gives the rows of bits (all rows when bits is null) in d that taken does not hold to a form of
// class rows c, adding them to *pos where c holds and to *neg elsewhere, and to taken.
static void take_counted(const uint64_t *bits, const uint64_t *d, const uint64_t *c,
                         uint64_t *taken, int words, int64_t *pos, int64_t *neg) {
    int64_t p = 0, n = 0;
    for (int w = 0; w < words; w++) {
        uint64_t fresh = (bits ? bits[w] : ~(uint64_t)0) & d[w] & ~taken[w];
        p += bits_of(fresh & c[w]);
        n += bits_of(fresh & ~c[w]);
        taken[w] |= fresh;
    }
    *pos += p;
    *neg += n;
}

// The counts of the examples of data that neither the replacing form (if given) nor the rules
// from from on cover, and of those the replacing form covers; the rules' own counts in
// pos[k - from] and neg[k - from]. 0, with nothing counted, when some form has no row marks
// or some class is none.
static int ruleset_by_bits(vec_t *replace, vec_t *rules, int from, symbol_t *cl, DATA *data,
                           list_counts_t *out, std::vector<int64_t> *pos,
                           std::vector<int64_t> *neg) {
    const uint64_t *d = counted_data_rows(data), *ccl = counted_class_rows(cl);
    if (!d || !ccl) return 0;
    int n = vmax(data), rows = table_rows(), words = rows / 64 + 1;
    rule_t *r = vbase<rule_t>(rules);
    int nr = vmax(rules);
    for (int k = from; k < nr; k++)
        if (!counted_class_rows(r[k].conseq)) return 0;
    make_row_room(rows);
    memset(Row_taken, 0, (size_t)words * sizeof(uint64_t));
    pos->assign(nr > from ? nr - from : 0, 0);
    neg->assign(pos->size(), 0);
    list_counts_t c;
    if (replace) {
        const uint64_t *bits = has_condition(replace) ? form_rows(replace, n) : nullptr;
        if (!bits && has_condition(replace)) return 0;
        int64_t p = 0;
        take_counted(bits, d, ccl, Row_taken, words, &p, &c.fp);
        c.cov = p + c.fp;
    }
    for (int k = from; k < nr; k++) {
        const uint64_t *bits = has_condition(r[k].antec) ? form_rows(r[k].antec, n) : nullptr;
        if (!bits && has_condition(r[k].antec)) return 0;
        int64_t &p = (*pos)[k - from], &q = (*neg)[k - from];
        take_counted(bits, d, counted_class_rows(r[k].conseq), Row_taken, words, &p, &q);
        c.cov += p + q;
        c.fp += q;
        if (!bits) break; // a rule without conditions takes every row left
    }
    for (int w = 0; w < words; w++) {
        uint64_t left = d[w] & ~Row_taken[w];
        c.uncov += bits_of(left);
        c.fn += bits_of(left & ccl[w]);
    }
    *out = c;
    return 1;
}

// Whether x plus any count up to n is exact in single precision, one added at a time.
static int whole_below_limit(ex_count_t x, int n) {
    return x >= 0 && x == (ex_count_t)(int64_t)x && (double)x + n <= (double)(1 << 24);
}

// The rules before index stand for the examples already removed and count by their stored
// counts; the rules after it are recounted on data, first covering rule first.
void count_replaced_ruleset(vec_t *replace, int index, symbol_t *cl, vec_t *rules, DATA *data,
                            ex_count_t *pcov, ex_count_t *puncov, ex_count_t *pfp,
                            ex_count_t *pfn) {
    ex_count_t cov = 0, uncov = 0, fp = 0, fn = 0;
    rule_t *r = vbase<rule_t>(rules);
    int nr = vmax(rules);
    int first_after = index < 0 ? 0 : index + 1;
    for (int k = 0; k < index && k < nr; k++) {
        ex_count_t both = r[k].nposx + r[k].nnegx;
        cov += both;
        fp += r[k].nnegx;
    }
    for (int k = first_after; k < nr; k++) r[k].nposx = r[k].nnegx = 0;
    example_t *ex = vbase<example_t>(data);
    int m = vmax(data), found = 0;
    static std::vector<int64_t> by_pos, by_neg;
    list_counts_t bc;
    ex_count_t bcov = 0, bfp = 0;
    int by_bits = whole_below_limit(cov, m) && whole_below_limit(fp, m) &&
                  ruleset_by_bits(replace, rules, first_after, cl, data, &bc, &by_pos, &by_neg);
    if (by_bits) {
        bcov = cov + (ex_count_t)bc.cov;
        bfp = fp + (ex_count_t)bc.fp;
#ifndef CHECK_COLUMNS // the checked build counts every example below as well
        for (int k = first_after; k < nr; k++) {
            r[k].nposx = (ex_count_t)by_pos[k - first_after];
            r[k].nnegx = (ex_count_t)by_neg[k - first_after];
        }
        *pcov = bcov;
        *puncov = (ex_count_t)bc.uncov;
        *pfp = bfp;
        *pfn = (ex_count_t)bc.fn;
        return;
#endif
    }
    make_cover_room(vmax(data) > 0 ? vmax(data) : 1);
    int rest = first_rules_by_rows(replace, rules, first_after, m);
    int by_rows = rest != No_rows, rows = table_rows();
    const unsigned char *covered =
        !by_rows && replace && cover_by_columns(replace, data, Covered, &found) >= 0 ? Covered
                                                                                     : nullptr;
    int by_columns = !by_rows && (!replace || covered) &&
                     first_rules_by_columns(rules, first_after, data, found, covered);
    for (int i = 0; i < m; i++) {
        if (!by_rows && !by_columns)
            fetch_ahead(ex, i, m,
                        replace            ? replace
                        : first_after < nr ? r[first_after].antec
                                           : nullptr);
        ex_count_t wt = ex[i].wt;
        symbol_t *lab = ex[i].lab.nom;
        int k;
        if (by_rows)
            k = first_rule_by_row(&ex[i], rest, rows, replace, rules, first_after);
        else if (replace && (covered ? covered[i] : form_covers(replace, ex[i].inst)))
            k = Replaced;
        else
            k = by_columns ? First_rule[i]
                           : first_covering_rule(rules, first_after, ex[i].inst, nullptr);
        if (k == Replaced) {
            cov += wt;
            if (lab != cl) fp += wt;
            continue;
        }
        if (k >= 0) {
            cov += wt;
            if (lab == r[k].conseq) {
                r[k].nposx += wt;
            } else {
                fp += wt;
                r[k].nnegx += wt;
            }
        } else {
            uncov += wt;
            if (lab == cl) fn += wt;
        }
    }
#ifdef CHECK_COLUMNS
    for (int k = first_after; by_bits && k < nr; k++)
        assert(r[k].nposx == (ex_count_t)by_pos[k - first_after] &&
               r[k].nnegx == (ex_count_t)by_neg[k - first_after]);
    assert(!by_bits ||
           (cov == bcov && fp == bfp && uncov == (ex_count_t)bc.uncov && fn == (ex_count_t)bc.fn));
#endif
    *pcov = cov;
    *puncov = uncov;
    *pfp = fp;
    *pfn = fn;
}

// Error rate

// Weighted share of the examples whose predicted class is not their label; double sums.
double error_rate(concept_t *c, DATA *data) {
    double tot = 0, err = 0;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, m = vmax(data); i < m; i++) {
        tot += ex[i].wt;
        if (classify(c, ex[i].inst) != ex[i].lab.nom) err += ex[i].wt;
    }
    return tot == 0 ? 0 : err / tot;
}
