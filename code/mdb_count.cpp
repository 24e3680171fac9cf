// Matching of forms against examples and the weighted coverage counts built on it: single
// passes over a dataset in its order, with every sum rounded to single precision. Each
// operator's rule is stated once (holds, in mdb_holds.h); the plain passes, instance by
// instance, come first and are the reference. A pass may instead read the row marks of its
// form (mdb_rows) or the columns of its dataset (mdb_cols), chosen once per pass
// (choose_pass); those skip the examples an earlier condition or rule has settled, and every
// sum still adds the same weights in data order. A large pass on several threads adds whole
// weights in parts side by side instead (sums_in_parts): such a sum is exact, and so the same
// in any order, while the weights' magnitudes add up to no more than 2^24.
#include <assert.h>
#include <math.h>
#include <stdint.h>
#include <string.h>
#include <vector>
#include "mdb_count.h"
#include "exact.h"
#include "mdb_cols.h"
#include "mdb_holds.h"
#include "mdb_names.h"
#include "mdb_rows.h"
#include "mdb_sorted.h"
#include "memory.h"
#include "workers.h"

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

// The four sums of a pass, in whole numbers: of the covered examples' weights (cov) and of
// those whose label is not the class (fp); of the others' weights (uncov) and of those whose
// label is the class (fn); and of the magnitudes of all the weights (mag).
struct whole_sums_t {
    int64_t cov, fp, uncov, fn, mag;
    int whole; // every weight summed is whole, within Exact_sum
};

// The pass of sums_in_parts: items 0 .. m - 1, item j the example listed[j] (j when listed is
// null), covered when covered is null or marks it; part t sums items part_start(m, parts, t)
// on and stops at the first weight that is not whole.
struct sums_pass_t {
    const example_t *ex;
    const int *listed;
    const unsigned char *covered;
    symbol_t *cl;
    int m, parts;
    std::vector<whole_sums_t> part;
};
static sums_pass_t Sums_pass;

static void sums_part(void *ctx, int t) {
    sums_pass_t &p = *static_cast<sums_pass_t *>(ctx);
    int j0 = (int)part_start(p.m, p.parts, t), j1 = (int)part_start(p.m, p.parts, t + 1);
    whole_sums_t s = {0, 0, 0, 0, 0, 1};
    for (int j = j0; j < j1; j++) {
        int i = p.listed ? p.listed[j] : j;
        float wt = p.ex[i].wt;
        if (!(fabsf(wt) <= (float)Exact_sum) || !whole_weight(wt)) {
            s.whole = 0;
            break;
        }
        int64_t w = (int64_t)wt, c = p.covered ? p.covered[i] != 0 : 1;
        int64_t mine = p.ex[i].lab.nom == p.cl;
        s.cov += c * w;
        s.fp += c * (1 - mine) * w;
        s.uncov += (1 - c) * w;
        s.fn += (1 - c) * mine * w;
        s.mag += w < 0 ? -w : w;
    }
    p.part[t] = s;
}

// The sums of a pass (as whole_sums_t has them) over m examples of ex, in parts side by side:
// 1 when the pass is split (parts_for, so never on one thread, where the serial sums in data
// order run as they are) and every weight is whole with magnitudes that add up to at most
// Exact_sum, so that each float sum in data order has exactly the value of the whole one. 0
// else, when the caller sums serially.
static int sums_in_parts(const example_t *ex, const int *listed, const unsigned char *covered,
                         symbol_t *cl, int m, whole_sums_t *out) {
    sums_pass_t &p = Sums_pass;
    p.parts = parts_for(m);
    if (p.parts == 1) return 0;
    p.ex = ex;
    p.listed = listed;
    p.covered = covered;
    p.cl = cl;
    p.m = m;
    p.part.assign(p.parts, whole_sums_t{});
    run_side_by_side(p.parts, sums_part, &p);
    whole_sums_t s = {0, 0, 0, 0, 0, 1};
    for (const whole_sums_t &q : p.part) {
        if (!q.whole) return 0;
        s.cov += q.cov;
        s.fp += q.fp;
        s.uncov += q.uncov;
        s.fn += q.fn;
        s.mag += q.mag;
    }
    if (!exact_magnitude((double)s.mag)) return 0;
    *out = s;
    return 1;
}

// The counts of count_rule from the coverage of each example of data, summed in data order.
static void sum_rule(const unsigned char *covered, symbol_t *cl, DATA *data, ex_count_t *pcov,
                     ex_count_t *puncov, ex_count_t *pfp, ex_count_t *pfn) {
    ex_count_t cov = 0, uncov = 0, fp = 0, fn = 0;
    example_t *ex = vbase<example_t>(data);
    whole_sums_t s;
    if (sums_in_parts(ex, nullptr, covered, cl, vmax(data), &s)) {
        *pcov = (ex_count_t)s.cov;
        *puncov = (ex_count_t)s.uncov;
        *pfp = (ex_count_t)s.fp;
        *pfn = (ex_count_t)s.fn;
        return;
    }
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

void count_class_freq(symbol_t *cl, DATA *data, ex_count_t *p, ex_count_t *n) {
    ex_count_t pos = 0, neg = 0;
    example_t *ex = vbase<example_t>(data);
    whole_sums_t s;
    if (sums_in_parts(ex, nullptr, nullptr, cl, vmax(data), &s)) {
        *p = (ex_count_t)(s.cov - s.fp);
        *n = (ex_count_t)s.fp;
        return;
    }
    for (int i = 0, m = vmax(data); i < m; i++) {
        if (ex[i].lab.nom == cl)
            pos += ex[i].wt;
        else
            neg += ex[i].wt;
    }
    *p = pos;
    *n = neg;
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

// Sets marks[i] to whether form covers example i of data, matched on its instance: the
// reference pass, which the passes over row marks and columns agree with.
static void cover_by_instances(vec_t *form, DATA *data, unsigned char *marks) {
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, m = vmax(data); i < m; i++) {
        fetch_ahead(ex, i, m, form);
        marks[i] = form_covers(form, ex[i].inst) != 0;
    }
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

// Checks one condition (its test c, its column read by col) on every one of the n examples:
// covered[i] whether it holds on example i; the examples it holds on are listed in idx. Returns
// how many.
template <int OP, class R>
static int check_all(const test_t c, const R col, int n, unsigned char *covered, int *idx) {
    int m = 0;
    for (int i = 0; i < n; i++) {
        aval_t v = col(i);
        int h = holds<OP>(c, &v);
        covered[i] = (unsigned char)h;
        idx[m] = i;
        m += h;
    }
    return m;
}

// Checks one condition on the m examples listed in src, listing in dst (which may be src)
// those it holds on. Returns how many.
template <int OP, class R>
static int check_listed(const test_t c, const R col, const int *src, int m, int *dst) {
    int out = 0;
    for (int j = 0; j < m; j++) {
        // The listed values lie apart when few are listed: ask for a later one ahead.
        if (j + Ahead < m) __builtin_prefetch(col.at(src[j + Ahead]));
        int i = src[j];
        dst[out] = i;
        aval_t v = col(i);
        out += holds<OP>(c, &v);
    }
    return out;
}

// Makes the columns of the conditions of form from position from on (of same_data_column) in
// one pass, rather than one pass for each as it is first read.
static void form_columns(const gsym_t *g, int from, int len) {
    static std::vector<int> attrs;
    attrs.clear();
    for (int k = from; k < len; k++)
        if (!g[k].nonterm) attrs.push_back(g[k].attr_index);
    if (attrs.size() > 1) same_data_columns(attrs.data(), (int)attrs.size());
}

// Lists in dst the examples listed in src (m of them) on which every condition of form from
// position from on holds. Returns how many. The columns are those of same_data_column.
static int check_form_listed(const gsym_t *g, int from, int len, const int *src, int m, int *dst) {
    if (m > 0) form_columns(g, from, len);
    for (int k = from; k < len && m > 0; k++) {
        if (g[k].nonterm) continue;
        const column_t *col = same_data_column(g[k].attr_index);
        test_t c = test_of(&g[k]);
        m = by_form(*col, [&](auto rd) {
            return by_operator(g[k].op, [&](auto op) {
                return check_listed<decltype(op)::value>(c, rd, src, m, dst);
            });
        });
        src = dst;
    }
    if (src != dst) memcpy(dst, src, (size_t)m * sizeof(int));
    return m;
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

// The examples of a dataset that a form covers, from its row marks, in parts side by side
// (parts_for): part t sets covered[i] for its examples and lists those covered, in order, from
// its first example's place in Listed on (no part lists more than it has examples), and counts
// them, those of them whose label is not cl, and those without a row in the table.
struct row_cover_t {
    const uint64_t *bits;
    vec_t *form;
    symbol_t *cl;
    const example_t *ex;
    int n, rows, parts;
    unsigned char *covered;
    std::vector<int> listed, others, unrowed; // per part
};
static row_cover_t Row_cover;

static void cover_part(void *ctx, int t) {
    row_cover_t &c = *static_cast<row_cover_t *>(ctx);
    int i0 = (int)part_start(c.n, c.parts, t), i1 = (int)part_start(c.n, c.parts, t + 1), m = i0;
    int others = 0, unrowed = 0;
    for (int i = i0; i < i1; i++) {
        int h = covers_by_row(c.bits, c.rows, c.form, &c.ex[i]);
        c.covered[i] = (unsigned char)h;
        Listed[m] = i;
        m += h;
        others += h & (c.ex[i].lab.nom != c.cl);
        unrowed += h & (c.ex[i].row < 0 || c.ex[i].row >= c.rows);
    }
    c.listed[t] = m - i0;
    c.others[t] = others;
    c.unrowed[t] = unrowed;
}

// The marks that cover_by_rows set last, with the dataset, its count and Example_changes then,
// and how many it marked in each part.
struct marks_note_t {
    const unsigned char *marks;
    const void *space;
    int n;
    unsigned long moves;
    std::vector<int> counts;
};
static marks_note_t Marks_note;

int marked_in_parts(const unsigned char *marks, DATA *data, int parts, int *counts) {
    const marks_note_t &k = Marks_note;
    if (!marks || k.marks != marks || k.space != data->space || k.n != vmax(data) ||
        k.moves != Example_changes || (int)k.counts.size() != parts)
        return 0;
    for (int t = 0; t < parts; t++) counts[t] = k.counts[(size_t)t];
    return 1;
}

// cover_by_columns from bits, the row marks of form; *others: how many of the examples covered
// are not of class cl when each of them has weight 1 (a row of a table whose weights are all 1),
// else -1. The parts' lists are then moved down in order, each below its own place, to follow
// one another.
static int cover_by_rows(const uint64_t *bits, vec_t *form, DATA *data, unsigned char *covered,
                         symbol_t *cl, long *others) {
    row_cover_t &c = Row_cover;
    int n = vmax(data);
    c.bits = bits;
    c.form = form;
    c.cl = cl;
    c.ex = vbase<example_t>(data);
    c.n = n;
    c.rows = table_rows();
    c.parts = parts_for(n);
    c.covered = covered;
    c.listed.assign(c.parts, 0);
    c.others.assign(c.parts, 0);
    c.unrowed.assign(c.parts, 0);
    run_side_by_side(c.parts, cover_part, &c);
    int m = c.listed[0];
    long other = c.others[0], unrowed = c.unrowed[0];
    for (int t = 1; t < c.parts; t++) {
        memmove(&Listed[m], &Listed[part_start(n, c.parts, t)], (size_t)c.listed[t] * sizeof(int));
        m += c.listed[t];
        other += c.others[t];
        unrowed += c.unrowed[t];
    }
    *others = !Sorted_weights && unrowed == 0 ? other : -1;
    marks_note_t &k = Marks_note;
    k.marks = covered;
    k.space = data->space;
    k.n = n;
    k.moves = Example_changes;
    k.counts = c.listed;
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
    form_columns(g, k, len);
    const column_t *col = same_data_column(g[k].attr_index);
    test_t c = test_of(&g[k]);
    int m = by_form(*col, [&](auto rd) {
        return by_operator(g[k].op, [&](auto op) {
            return check_all<decltype(op)::value>(c, rd, n, covered, Listed);
        });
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

// What covers ex first, after first_rules_by_rows returned rest: Replaced for the replacing
// form (if given), else the first rule from from on (-1 for none). Read from the example's row,
// or matched on its instance when it has no row in the table.
static inline int first_rule_by_row(const example_t *ex, int rest, int rows, vec_t *replace,
                                    vec_t *rules, int from) {
    int r = ex->row, in_table = r >= 0 && r < rows;
    int k = in_table ? first_rule_of_row(r, rest) : rest;
#ifndef CHECK_COLUMNS
    if (in_table) return k;
#endif
    int matched = replace && form_covers(replace, ex->inst)
                      ? Replaced
                      : first_covering_rule(rules, from, ex->inst, nullptr);
    assert(!in_table || k == matched);
    return matched;
}

// The counts of count_rule from bits, the row marks of form: one pass over the examples in data
// order, each adding its weight to the sums its coverage and label choose and +0 to the others,
// which leaves them as they are.
static void count_by_rows(const uint64_t *bits, vec_t *form, symbol_t *cl, DATA *data,
                          ex_count_t *pcov, ex_count_t *puncov, ex_count_t *pfp, ex_count_t *pfn) {
    int n = vmax(data);
    int64_t c[4];
#ifndef CHECK_COLUMNS // the checked build matches every example on its instance below
    if (rule_counts_by_rows(bits, data, cl, &c[0], &c[1], &c[2], &c[3])) {
        *pcov = (ex_count_t)c[0];
        *puncov = (ex_count_t)c[1];
        *pfp = (ex_count_t)c[2];
        *pfn = (ex_count_t)c[3];
        return;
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
}

// How one pass of a form over a dataset matches it: by the form's row marks (bits), by the
// dataset's columns, or instance by instance.
enum pass_way_t { BY_ROWS, BY_COLUMNS, BY_INSTANCES };
struct pass_t {
    pass_way_t way;
    const uint64_t *bits;
};

// Chooses, once for a pass of form over data, how it matches: by the row marks of form when
// form_rows gives them, else by the columns of data when they are kept (only_kept: only when
// data's are kept already) for every attribute form names, else instance by instance.
static pass_t choose_pass(vec_t *form, DATA *data, int only_kept) {
    const uint64_t *bits = form_rows(form, vmax(data)); // null for a form without conditions
    if (bits) return pass_t{BY_ROWS, bits};
    int found = 0;
    if ((!only_kept || has_data_columns(data)) && columns_ready(form, data, &found))
        return pass_t{BY_COLUMNS, nullptr};
    return pass_t{BY_INSTANCES, nullptr};
}

// Sets marks[i] to whether form covers example i of data, the way pass chose; returns how many
// examples form covers, listed in Listed as by cover_by_columns, when it matched them from row
// marks or columns, else -1.
static int cover(vec_t *form, DATA *data, unsigned char *marks, pass_t pass, symbol_t *cl = nullptr,
                 long *others = nullptr) {
    make_cover_room(vmax(data) > 0 ? vmax(data) : 1);
    Marks_note.marks = nullptr; // only cover_by_rows counts its marks by parts
    long ignored;
    if (pass.way == BY_ROWS)
        return cover_by_rows(pass.bits, form, data, marks, cl, others ? others : &ignored);
    if (others) *others = -1;
    if (pass.way == BY_COLUMNS) {
        int found = 1; // choose_pass found the columns
        int m = cover_by_columns(form, data, marks, &found);
        if (m >= 0) return m;
    }
    cover_by_instances(form, data, marks);
    return -1;
}

void mark_covered(vec_t *form, DATA *data, unsigned char *marks, int only_kept) {
    cover(form, data, marks, choose_pass(form, data, only_kept));
}

void count_rule(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pcov, ex_count_t *puncov,
                ex_count_t *pfp, ex_count_t *pfn) {
    pass_t pass = choose_pass(form, data, 0);
    if (pass.way == BY_ROWS)
        return count_by_rows(pass.bits, form, cl, data, pcov, puncov, pfp, pfn);
    make_cover_room(vmax(data) > 0 ? vmax(data) : 1);
    cover(form, data, Covered, pass);
    sum_rule(Covered, cl, data, pcov, puncov, pfp, pfn);
}

// The examples form covers of class cl (pos) and of other classes (neg), as count_rule sums
// them (pos as the covered weight less neg), matched the way pass chose; marks as for
// mark_covered. From the list of the covered examples when the row marks or columns gave one:
// both sums then take one step per covered example, in data order, and none for the others.
static void count_covered(vec_t *form, symbol_t *cl, DATA *data, unsigned char *marks, pass_t pass,
                          ex_count_t *pos, ex_count_t *neg) {
    ex_count_t cov = 0, fp = 0, uncov, fn;
    long others;
    int m = cover(form, data, marks, pass, cl, &others);
    if (m < 0) {
        sum_rule(marks, cl, data, &cov, &uncov, &fp, &fn);
    } else if (others >= 0 && exact_magnitude((double)m)) {
        // Each covered example adds 1 to whole numbers within 2^24: exact in any order.
        cov = (ex_count_t)m;
        fp = (ex_count_t)others;
#ifdef CHECK_COLUMNS
        ex_count_t c = 0, f = 0;
        const example_t *ex = vbase<example_t>(data);
        for (int j = 0; j < m; j++) {
            const example_t *e = &ex[m == vmax(data) ? j : Listed[j]];
            c += e->wt;
            f += only(e->lab.nom != cl, e->wt);
        }
        assert(c == cov && f == fp);
#endif
    } else {
        const example_t *ex = vbase<example_t>(data);
        int all = m == vmax(data); // then not listed: example j is the j-th covered one
        whole_sums_t s;
        if (sums_in_parts(ex, all ? nullptr : Listed, nullptr, cl, m, &s)) {
            *pos = (ex_count_t)s.cov - (ex_count_t)s.fp;
            *neg = (ex_count_t)s.fp;
            return;
        }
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
    count_covered(form, cl, data, marks, choose_pass(form, data, 0), pos, neg);
}

void count_examples(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pos, ex_count_t *neg) {
    pass_t pass = choose_pass(form, data, 0);
    if (pass.way == BY_ROWS) {
        ex_count_t cov, uncov, fp, fn;
        count_by_rows(pass.bits, form, cl, data, &cov, &uncov, &fp, &fn);
        *pos = cov - fp;
        *neg = fp;
        return;
    }
    make_cover_room(vmax(data) > 0 ? vmax(data) : 1);
    count_covered(form, cl, data, Covered, pass, pos, neg);
}

// From the counts of bitmaps (ruleset_counts_by_rows): every sum of the pass adds weights of 1,
// so that it is exact (exact.h) while cov and fp are whole and stay within 2^24.
int ruleset_sums_by_rows(vec_t *replace, int from, symbol_t *cl, vec_t *rules, DATA *data,
                         ex_count_t cov, ex_count_t fp, ex_count_t *pcov, ex_count_t *puncov,
                         ex_count_t *pfp, ex_count_t *pfn) {
    double n = vmax(data);
    if (!whole_nonneg_weight(cov) || !whole_nonneg_weight(fp) ||
        !exact_magnitude((double)cov + n) || !exact_magnitude((double)fp + n))
        return 0;
    static ruleset_rows_t c;
    if (!ruleset_counts_by_rows(replace, rules, from, data, cl, &c)) return 0;
    int64_t covered = c.replaced, errors = c.replaced_fp;
    rule_t *r = vbase<rule_t>(rules);
    for (size_t k = 0; k < c.pos.size(); k++) {
        r[from + k].nposx = (ex_count_t)c.pos[k];
        r[from + k].nnegx = (ex_count_t)c.neg[k];
        covered += c.pos[k] + c.neg[k];
        errors += c.neg[k];
    }
    *pcov = cov + (ex_count_t)covered;
    *pfp = fp + (ex_count_t)errors;
    *puncov = (ex_count_t)c.uncov;
    *pfn = (ex_count_t)c.fn;
    return 1;
}

int first_covering_rule(vec_t *rules, int from, vec_t *inst, symbol_t *cl) {
    rule_t *r = vbase<rule_t>(rules);
    for (int k = from < 0 ? 0 : from, nr = vmax(rules); k < nr; k++)
        if ((!cl || r[k].conseq == cl) && form_covers(r[k].antec, inst)) return k;
    return -1;
}

// From the row marks of every form when they have them, else from the columns when every form
// has its columns, else instance by instance; the rules after the first that covers an example
// are not tried on it.
first_forms_t start_first_forms(vec_t *replace, vec_t *rules, int from, DATA *data) {
    first_forms_t f = {replace, rules, from, data, No_rows, table_rows(), 0, nullptr};
    make_cover_room(vmax(data) > 0 ? vmax(data) : 1);
    int found = 0;
    f.rest = first_rules_by_rows(replace, rules, from, vmax(data));
    if (f.rest != No_rows) return f;
    f.covered =
        replace && cover_by_columns(replace, data, Covered, &found) >= 0 ? Covered : nullptr;
    f.by_columns =
        (!replace || f.covered) && first_rules_by_columns(rules, from, data, found, f.covered);
    return f;
}

int first_form_matched(const first_forms_t *f, int i) {
    const example_t *ex = vbase<example_t>(f->data);
    vec_t *replace = f->replace;
    if (f->rest != No_rows)
        return first_rule_by_row(&ex[i], f->rest, f->rows, replace, f->rules, f->from);
    if (!f->by_columns) {
        int nr = vmax(f->rules);
        fetch_ahead(ex, i, vmax(f->data),
                    replace        ? replace
                    : f->from < nr ? vbase<rule_t>(f->rules)[f->from].antec
                                   : nullptr);
    }
    if (replace && (f->covered ? f->covered[i] : form_covers(replace, ex[i].inst))) return Replaced;
    return f->by_columns ? First_rule[i]
                         : first_covering_rule(f->rules, f->from, ex[i].inst, nullptr);
}
