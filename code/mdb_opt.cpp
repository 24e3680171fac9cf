// Threshold search for order tests, symbol search for equality and set tests, and the
// per-value statistics of one attribute that the symbol search and wordsift read. Every table
// and cache of the searches belongs to the thread that uses it (the searches of one refinement
// step may run on several threads, one attribute on one thread), but for the one-time
// warnings, which only the calling thread gives.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <vector>
#include "mdb_opt.h"
#include "value.h"
#include "vector.h"
#include "memory.h"
#include "error.h"
#include "trace.h"
#include "quivsort.h"
#include "gram.h"
#include "mdb_names.h"
#include "mdb_cols.h"
#include "mdb_rows.h"
#include "mdb_sorted.h"
#include "radix.h"

// One example of the threshold search: its value, its weight and whether it is of the class.
struct pair_t {
    float val;
    float wt;
    int lab;
};

// Per-value statistics, indexed by the value symbol's index; Table_size entries each.
thread_local static int Table_size = 0;
thread_local static ex_count_t *Nump = nullptr;
thread_local static ex_count_t *Numn = nullptr;
thread_local static int *Lastx = nullptr;
thread_local static symbol_t **Visited_symbol = nullptr;
thread_local static int *Visited_index = nullptr; // the entry each visited symbol was counted in
thread_local static int N_visited = 0;
thread_local static ex_count_t Allp = 0, Alln = 0;

// Each search warns once about a condition on an attribute of the wrong kind.
static int Threshold_warned = 0, Symbol_warned = 0;

// The class and weight of a pair, as of an entry of a sorted column: the sweep serves both.
static inline int entry_lab(const pair_t &p) {
    return p.lab;
}
static inline float entry_wt(const pair_t &p) {
    return p.wt;
}

static int pair_cmp(const void *a, const void *b) {
    float x = static_cast<const pair_t *>(a)->val;
    float y = static_cast<const pair_t *>(b)->val;
    if (x < y) return -1;
    if (x > y) return 1;
    return 0;
}

// The value of attribute a in example ex, or null when the example has no such field.
static aval_t *field_of(example_t *ex, int a) {
    if (!ex->inst || a < 0 || a >= vmax(ex->inst)) return nullptr;
    return vbase<aval_t>(ex->inst) + a;
}

static void warn_once(int *flag, const char *fmt, int a) {
    if (*flag) return;
    *flag = 1;
    warning(fmt, a >= 0 && a < n_fields() ? field_name(a) : "?");
}

// The pairs of the current threshold search and the scratch space of their radix sort, with
// room for Pair_room pairs each.
thread_local static pair_t *Pairs = nullptr, *Pair_scratch = nullptr;
thread_local static int Pair_room = 0;
// The pairs of the last sort as they were filled and as they came out (Last_np of them, -1 for
// none): the searches of <= and >= on one attribute fill the same pairs, which then need no
// second sort.
thread_local static pair_t *Last_filled = nullptr, *Last_sorted = nullptr;
thread_local static int Last_np = -1, Last_radix = 0;

static void free_pairs() {
    safe_free(Pairs);
    safe_free(Pair_scratch);
    safe_free(Last_filled);
    safe_free(Last_sorted);
    Pairs = Pair_scratch = Last_filled = Last_sorted = nullptr;
    Pair_room = 0;
    Last_np = -1;
}

static void make_pair_room(int n) {
    if (n <= Pair_room) return;
    free_pairs();
    Pair_room = n;
    Pairs = static_cast<pair_t *>(safe_calloc((size_t)n, sizeof(pair_t)));
    Pair_scratch = static_cast<pair_t *>(safe_calloc((size_t)n, sizeof(pair_t)));
    Last_filled = static_cast<pair_t *>(safe_calloc((size_t)n, sizeof(pair_t)));
    Last_sorted = static_cast<pair_t *>(safe_calloc((size_t)n, sizeof(pair_t)));
}

// Fills Pairs with the examples of data that have a number for attribute a, in data order;
// returns their number. *nonneg is set when no weight is negative (nor a NaN). *any_order is set
// when the sweep over the sorted pairs gives the same result whatever the order of pairs with equal
// values, but for the sign of a zero threshold (see zero_as_sorted): every weight is a whole number
// and their magnitudes add up to at most 2^24, so every partial sum of weights is exact in single
// precision and independent of the order of addition; and no value is a NaN, which compares equal
// to every value.
static int fill_pairs(int a, symbol_t *cl, DATA *data, ex_count_t *num_pos, ex_count_t *num_neg,
                      int *any_order, int *nonneg) {
    make_pair_room(vmax(data) > 0 ? vmax(data) : 1);
    ex_count_t pos = 0, neg = 0;
    double magnitude = 0;
    int whole = 1, plain = 1, np = 0, positive = 1;
    example_t *ex = vbase<example_t>(data);
    const aval_t *col = data_column(data, a, 1);
    for (int i = 0, m = vmax(data); i < m; i++) {
        const aval_t *v = col ? &col[i] : field_of(&ex[i], a);
        if (!v || v->kind != CONTINUOUS) continue; // missing, or not a number at all
        pair_t pr = {(float)v->u.num, ex[i].wt, ex[i].lab.nom == cl && cl};
        Pairs[np++] = pr;
        if (pr.lab)
            pos += pr.wt;
        else
            neg += pr.wt;
        whole &= pr.wt == truncf(pr.wt);
        positive &= pr.wt >= 0;
        magnitude += fabs((double)pr.wt);
        plain &= !isnan(pr.val);
    }
    *num_pos = pos;
    *num_neg = neg;
    *any_order = whole && plain && magnitude <= 16777216.0;
    *nonneg = positive;
    return np;
}

// Below this many pairs the library sort is as quick as the counting passes.
static const int Radix_min = 256;

int Fast_searches = 1;

// Orders the pairs by value. When the order of equal values cannot change the sweep, any
// sort by value will do and the counting sort is used (returns 1); otherwise the library sort,
// whose order of equal values is part of the result (returns 0). Pairs filled as the last ones
// were get their order.
static int sort_pairs(pair_t *pr, int np, int any_order) {
    size_t bytes = (size_t)np * sizeof(pair_t);
    int radix = any_order && np >= Radix_min && Fast_searches;
    if (np == Last_np && memcmp(pr, Last_filled, bytes) == 0 && radix == Last_radix) {
        memcpy(pr, Last_sorted, bytes);
        return radix;
    }
    memcpy(Last_filled, pr, bytes);
    if (radix)
        radix_sort_by_val(pr, Pair_scratch, np);
    else
        qsort(pr, np, sizeof(pair_t), pair_cmp);
    memcpy(Last_sorted, pr, bytes);
    Last_np = np;
    Last_radix = radix;
    return radix;
}

// Whether the zeros among n records sorted by value with the counting sort (which puts every
// negative zero before every positive one) are of both signs.
template <class P>
static int mixed_zeros(const P *pr, int np) {
    int lo = 0, hi = np; // the first record of a value of at least 0 (a zero of either sign)
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (pr[mid].val < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == np || pr[lo].val != 0 || !signbit(pr[lo].val)) return 0;
    hi = np; // the first record above 0
    for (int l = lo; l < hi;) {
        int mid = l + (hi - l) / 2;
        if (pr[mid].val <= 0)
            l = mid + 1;
        else
            hi = mid;
    }
    return !signbit(pr[hi - 1].val);
}

// Where the library sort puts the zeros of attribute a in data (those of both signs): whether
// its first and its last zero are negative, with the data (storage, count, order) they were
// found for.
thread_local static struct {
    int attr = -1, first_neg, last_neg, n;
    const void *space;
    unsigned long changes, table;
} Zero_signs;

// A zero threshold th as the search over pairs sorted by the library sort gives it, when the
// examples of data have zeros of both signs for attribute a: the first zero of the sorted
// pairs (last: the last zero), which the sweep takes as the value of all of them. Sums over
// the pairs take no part, so only the part of the sort that places the zeros is made (in
// time linear in the pairs): this is the one price of a negative zero in the data, paid only
// by a search whose threshold is a zero.
static float zero_as_sorted(float th, int last, int a, symbol_t *cl, DATA *data) {
    if (th != 0) return th;
    if (!(Zero_signs.attr == a && Zero_signs.space == data->space && Zero_signs.n == vmax(data) &&
          Zero_signs.changes == Example_changes && Zero_signs.table == table_serial())) {
        ex_count_t num_pos, num_neg;
        int any_order, nonneg;
        int np = fill_pairs(a, cl, data, &num_pos, &num_neg, &any_order, &nonneg);
        pair_t zero = {0.0f, 0, 0};
        qsort_part(Pairs, np, sizeof(pair_t), pair_cmp, &zero);
        int first = -1, end = -1;
        for (int j = 0; j < np; j++)
            if (Pairs[j].val == 0) {
                if (first < 0) first = j;
                end = j;
            }
        Zero_signs.attr = a;
        Zero_signs.first_neg = first >= 0 && signbit(Pairs[first].val);
        Zero_signs.last_neg = end >= 0 && signbit(Pairs[end].val);
        Zero_signs.space = data->space;
        Zero_signs.n = vmax(data);
        Zero_signs.changes = Example_changes;
        Zero_signs.table = table_serial();
    }
    return (last ? Zero_signs.last_neg : Zero_signs.first_neg) ? -0.0f : 0.0f;
}

// One candidate threshold of a sweep: the value, the counts of the examples the condition
// would cover, and a bound on the gain of those counts.
struct candidate_t {
    float th;
    ex_count_t p[2], n[2]; // of the condition <= th ([0]) and >= th ([1])
    double bound;
};
thread_local static candidate_t *Cands = nullptr;
thread_local static int Cand_room = 0;
thread_local static std::vector<double> Block_bounds; // scratch of value_bar

static candidate_t *candidate_room(int n) {
    if (n > Cand_room) {
        safe_free(Cands);
        Cand_room = n > 0 ? n : 1;
        Cands = static_cast<candidate_t *>(safe_calloc((size_t)Cand_room, sizeof(candidate_t)));
    }
    return Cands;
}

// The counts of each candidate of a sweep over n records sorted by value (val, wt and lab
// fields; a record is of the class when its lab is want), in sweep order, into c; returns the
// number of candidates. With trace, each candidate's line is printed with its value.
template <class P>
static int candidates(const P *pr, int np, int want, int ge, ex_count_t num_pos, ex_count_t num_neg,
                      candidate_t *c, double old_info, ex_count_t oldp, ex_count_t oldn) {
    ex_count_t ltp = 0, ltn = 0, eqp = 0, eqn = 0, gtp = num_pos, gtn = num_neg;
    int nc = 0;
    for (int j = 0; j < np;) {
        float th = pr[j].val;
        ltp += eqp;
        ltn += eqn;
        eqp = eqn = 0;
        // The pair at j always joins eq, so a NaN value (equal to nothing) is a candidate
        // of its own instead of stalling the scan. Each record adds its weight to its side and
        // 0 to the other, without a branch on its label: no sum here is ever a negative zero
        // (each starts at +0 or at such a sum), so adding or taking away +0 changes none.
        do {
            int positive = entry_lab(pr[j]) == want;
            float w = entry_wt(pr[j]);
            float wp = positive ? w : 0.0f, wn = positive ? 0.0f : w;
            eqp += wp;
            gtp -= wp;
            eqn += wn;
            gtn -= wn;
            j++;
        } while (j < np && pr[j].val == th);
        candidate_t &k = c[nc++];
        k.th = th;
        k.p[0] = ltp + eqp;
        k.n[0] = ltn + eqn;
        k.p[1] = gtp + eqp;
        k.n[1] = gtn + eqn;
        TRACE(DBG1,
              printf("// threshold %g: lt=%g/%g,eq=%g/%g,gt=%g/%g,val=%g\n", th, ltp, ltn, eqp, eqn,
                     gtp, gtn, Value_function(nullptr, old_info, oldp, oldn, k.p[ge], k.n[ge])));
    }
    return nc;
}

// The candidates of a sweep over the entries of a sorted column, whose weights are whole
// numbers of at least 0 adding up to at most 2^24 (so that every sum of them is exact, in any
// order): as candidates gives them, without a branch on an entry. Each entry adds to running
// sums and writes the candidate of its value, which the next entry overwrites unless the value
// ends there; the sums of >= come last, from the totals (*num_pos, *num_neg). c has room for
// np + 1 candidates; returns how many.
static int whole_candidates(const sorted_entry_t *se, int np, int want, candidate_t *c,
                            ex_count_t *num_pos, ex_count_t *num_neg) {
    ex_count_t p = 0, n = 0, before_p = 0, before_n = 0; // before_: sums before the value
    int nc = 0;
    for (int j = 0; j < np; j++) {
        int positive = entry_lab(se[j]) == want;
        float w = entry_wt(se[j]);
        p += positive ? w : 0.0f;
        n += positive ? 0.0f : w;
        candidate_t &k = c[nc];
        k.th = se[j].val;
        k.p[0] = p;
        k.n[0] = n;
        k.p[1] = before_p;
        k.n[1] = before_n;
        int ends = j + 1 == np || se[j + 1].val != se[j].val;
        nc += ends;
        before_p = ends ? p : before_p;
        before_n = ends ? n : before_n;
    }
    for (int j = 0; j < nc; j++) {
        c[j].p[1] = p - c[j].p[1];
        c[j].n[1] = n - c[j].n[1];
    }
    *num_pos = p;
    *num_neg = n;
    return nc;
}

// The candidates of a sweep in blocks of Block: the search bounds a whole block before it
// bounds its candidates.
static const int Block = 64;

// The bound of the candidates from j0 to j1 (not included) for the test ge, from their largest
// p and smallest n.
static double bound_of_block(const candidate_t *c, int j0, int j1, int ge, double old_info) {
    ex_count_t pmax = c[j0].p[ge], nmin = c[j0].n[ge];
    for (int j = j0 + 1; j < j1; j++) {
        pmax = c[j].p[ge] > pmax ? c[j].p[ge] : pmax;
        nmin = c[j].n[ge] < nmin ? c[j].n[ge] : nmin;
    }
    return block_bound(old_info, pmax, nmin);
}

// The bar a candidate's bound must reach to be valued: the value of the candidate with the
// largest bound in the block with the largest bound (whole blocks when exact), or in all.
// Leaves each candidate's bound in the blocks whose bound reaches the bar; block_ok[b] says
// whether block b does.
static double value_bar(candidate_t *c, int nc, int ge, int exact, double old_info, ex_count_t oldp,
                        ex_count_t oldn, std::vector<char> &block_ok) {
    int nb = (nc + Block - 1) / Block;
    std::vector<double> &bb = Block_bounds;
    bb.assign(nb, INFINITY);
    int top_block = 0;
    if (exact)
        for (int b = 0; b < nb; b++) {
            bb[b] = bound_of_block(c, b * Block, b + 1 < nb ? (b + 1) * Block : nc, ge, old_info);
            if (bb[b] > bb[top_block]) top_block = b;
        }
    int lo = exact ? top_block * Block : 0, hi = exact && top_block + 1 < nb ? lo + Block : nc;
    int top = lo;
    for (int j = lo; j < hi; j++) {
        c[j].bound = gain_bound(old_info, c[j].p[ge], c[j].n[ge]);
        if (c[j].bound > c[top].bound) top = j;
    }
    double bar = Value_function(nullptr, old_info, oldp, oldn, c[top].p[ge], c[top].n[ge]);
    block_ok.assign(nb, 0);
    for (int b = 0; b < nb; b++) {
        if (!(bb[b] >= bar)) continue;
        block_ok[b] = 1;
        if (exact && b != top_block)
            for (int j = b * Block, e = b + 1 < nb ? j + Block : nc; j < e; j++)
                c[j].bound = gain_bound(old_info, c[j].p[ge], c[j].n[ge]);
    }
    return bar;
}

// Whether the last threshold found is a value of the data (else 0, when no candidate was
// chosen or every weight is 0).
thread_local static int Th_of_data = 0;

// The best of the nc candidates of a sweep for the test >= (ge) or <=: the best threshold (the
// last of the best), its counts in pos and neg. nonneg: no weight is negative; exact: the
// counts are whole numbers summed exactly.
static float best_candidate(candidate_t *c, int nc, int ge, int nonneg, int exact, double old_info,
                            ex_count_t oldp, ex_count_t oldn, ex_count_t *pos, ex_count_t *neg) {
    // With the information gain and no negative weights, a candidate whose bound is below the
    // value of another cannot be chosen, so only the others are valued.
    thread_local static std::vector<char> block_ok;
    int bounded = Value_function == info_gain && oldn > 0 && nonneg && isfinite(old_info);
    double bar = -INFINITY;
    if (bounded) bar = value_bar(c, nc, ge, exact, old_info, oldp, oldn, block_ok);
    double best_val = -INFINITY;
    float best_th = 0;
    Th_of_data = 0;
    for (int j = 0; j < nc; j++) {
        if (bounded && (!block_ok[j / Block] || c[j].bound < bar)) continue; // cannot be chosen
        double val = Value_function(nullptr, old_info, oldp, oldn, c[j].p[ge], c[j].n[ge]);
        if (val >= best_val) {
            Th_of_data = 1;
            best_th = c[j].th;
            best_val = val;
            *pos = c[j].p[ge];
            *neg = c[j].n[ge];
        }
    }
    TRACE(DBG1,
          printf("// threshold is %g [val=%g, %d/%d]\n", best_th, best_val, (int)*pos, (int)*neg));
    return best_th;
}

// What Cands holds: the candidates of the sorted numbers of attribute Cands_attr at version
// Cands_version for the class of index Cands_want (Cands_attr -1: none such), set only when
// some of them are negatives. The searches of <= and >= on one attribute follow each other and
// share them.
thread_local static int Cands_attr = -1, Cands_want = -1, Cands_n = 0;
thread_local static unsigned long Cands_version = 0;
thread_local static int Cands_exact = 0;

// The sweep of the threshold search over n records sorted by value, of which num_pos and
// num_neg weigh the positives and negatives; nonneg and exact as for best_candidate.
template <class P>
static float sweep(const P *pr, int np, int want, int ge, ex_count_t num_pos, ex_count_t num_neg,
                   int nonneg, int exact, double old_info, ex_count_t oldp, ex_count_t oldn,
                   ex_count_t *pos, ex_count_t *neg) {
    if (num_neg == 0) {
        *pos = num_pos;
        *neg = 0;
        Th_of_data = num_pos != 0;
        if (num_pos == 0) return 0;
        return ge ? pr[0].val : pr[np - 1].val;
    }
    Cands_attr = -1;
    candidate_t *c = candidate_room(np);
    Cands_n = candidates(pr, np, want, ge, num_pos, num_neg, c, old_info, oldp, oldn);
    return best_candidate(c, Cands_n, ge, nonneg, exact, old_info, oldp, oldn, pos, neg);
}

// The threshold search over the sorted numbers that the columns keep for data, when they do:
// the weights of the positives and negatives are summed in sorted order, which gives the sums
// of data order since every partial sum is exact. 0 when they are not kept.
static int sweep_sorted(int a, int ge, symbol_t *cl, DATA *data, double old_info, ex_count_t oldp,
                        ex_count_t oldn, ex_count_t *pos, ex_count_t *neg, float *th) {
    int want = class_index(cl);
    if (want < 0) return 0;
    int np;
    unsigned long version;
    const sorted_entry_t *se = sorted_column(data, a, &np, &version);
    if (!se) return 0;
    int mixed = mixed_zeros(se, np);
    if (mixed && Trace_level >= DBG1) return 0; // every candidate's value is traced
    if (a == Cands_attr && version == Cands_version && want == Cands_want && Trace_level < DBG1) {
        *th = best_candidate(Cands, Cands_n, ge, 1, Cands_exact, old_info, oldp, oldn, pos, neg);
        if (mixed && Th_of_data) *th = zero_as_sorted(*th, 0, a, cl, data);
        return 1;
    }
    ex_count_t num_pos, num_neg;
    int nc = -1;
    if (Trace_level < DBG1) {
        nc = whole_candidates(se, np, want, candidate_room(np + 1), &num_pos, &num_neg);
    } else {
        num_pos = num_neg = 0;
        for (int k = 0; k < np; k++) {
            if (entry_lab(se[k]) == want)
                num_pos += entry_wt(se[k]);
            else
                num_neg += entry_wt(se[k]);
        }
    }
    // Whole weights of at least 0 summing to less than 2^24 - 1: every count, and a count plus
    // 1 inside information, is a whole number held exactly.
    int exact = (double)num_pos + (double)num_neg < 16777215.0;
    Cands_attr = -1;
    if (num_neg == 0) {
        *pos = num_pos;
        *neg = 0;
        *th = num_pos == 0 ? 0 : ge ? se[0].val : se[np - 1].val;
        if (mixed && num_pos != 0) *th = zero_as_sorted(*th, !ge, a, cl, data);
        return 1;
    }
    if (nc >= 0) {
        Cands_n = nc;
        *th = best_candidate(Cands, nc, ge, 1, exact, old_info, oldp, oldn, pos, neg);
    } else {
        *th = sweep(se, np, want, ge, num_pos, num_neg, 1, exact, old_info, oldp, oldn, pos, neg);
    }
    if (mixed && Th_of_data) *th = zero_as_sorted(*th, 0, a, cl, data);
    Cands_exact = exact;
    Cands_attr = a;
    Cands_version = version;
    Cands_want = want;
    return 1;
}

double best_threshold(gsym_t *gsym, symbol_t *cl, DATA *data, double old_info, ex_count_t oldp,
                      ex_count_t oldn, ex_count_t *pos, ex_count_t *neg) {
    int a = gsym->attr_index;
    int ge = gsym->op == OPGE;
    *pos = *neg = 0;
    TRACE(DBG1, printf("// finding threshold for "), fprint_gsym(stdout, gsym), printf("\n"));
    if (a < 0 || a >= n_fields() || !continuous_field(a)) {
        warn_once(&Threshold_warned,
                  "order test on attribute %s, which is not continuous: no threshold", a);
        return 0;
    }
    float th;
    if (Fast_searches && sweep_sorted(a, ge, cl, data, old_info, oldp, oldn, pos, neg, &th))
        return th;
    ex_count_t num_pos, num_neg;
    int any_order, nonneg;
    int np = fill_pairs(a, cl, data, &num_pos, &num_neg, &any_order, &nonneg);
    // A traced search prints every candidate's value: in the library sort's order.
    int radix = sort_pairs(Pairs, np, any_order && Trace_level < DBG1);
    int mixed = radix && mixed_zeros(Pairs, np);
    th = sweep(Pairs, np, 1, ge, num_pos, num_neg, nonneg, 0, old_info, oldp, oldn, pos, neg);
    // The sweep takes the first pair of the best value; of all, the first (>=) or the last (<=).
    int last = num_neg == 0 && !ge;
    return mixed && Th_of_data ? zero_as_sorted(th, last, a, cl, data) : th;
}

// Makes the per-value tables cover every value symbol registered so far. Values registered
// after an earlier call (a test file read later) get fresh entries.
static void grow_tables() {
    int need = n_symbolic_values();
    if (need < 1) need = 1;
    if (need <= Table_size) return;
    int size = Table_size > 0 ? Table_size : 1;
    while (size < need) size *= 2;
    ex_count_t *np = static_cast<ex_count_t *>(safe_calloc(size, sizeof(ex_count_t)));
    ex_count_t *nn = static_cast<ex_count_t *>(safe_calloc(size, sizeof(ex_count_t)));
    int *lx = static_cast<int *>(safe_calloc(size, sizeof(int)));
    symbol_t **vs = static_cast<symbol_t **>(safe_calloc(size, sizeof(symbol_t *)));
    int *vi = static_cast<int *>(safe_calloc(size, sizeof(int)));
    for (int k = 0; k < size; k++) lx[k] = -1;
    if (Table_size > 0) {
        memcpy(np, Nump, Table_size * sizeof(ex_count_t));
        memcpy(nn, Numn, Table_size * sizeof(ex_count_t));
        memcpy(lx, Lastx, Table_size * sizeof(int));
        memcpy(vs, Visited_symbol, N_visited * sizeof(symbol_t *));
        memcpy(vi, Visited_index, N_visited * sizeof(int));
        safe_free(Nump);
        safe_free(Numn);
        safe_free(Lastx);
        safe_free(Visited_symbol);
        safe_free(Visited_index);
    }
    Nump = np;
    Numn = nn;
    Lastx = lx;
    Visited_symbol = vs;
    Visited_index = vi;
    Table_size = size;
}

// The table entry of a value symbol, or -1 for a symbol that is no attribute value (a
// symbol used in another role as well, or the missing mark inside a set).
static inline int entry_of(const symbol_t *s) {
    if (!s || s->kind != VALUE || s->index < 0 || s->index >= Table_size) return -1;
    return s->index;
}

static inline void visit(symbol_t *s, int k, int i) {
    if (Lastx[k] == -1) {
        Visited_symbol[N_visited] = s;
        Visited_index[N_visited] = k;
        N_visited++;
    }
    Lastx[k] = i;
}

void compute_field_stats(symbol_t *cl, int attr_index, DATA *data) {
    for (int v = 0; v < N_visited; v++) {
        int k = Visited_index[v];
        Nump[k] = Numn[k] = 0;
        Lastx[k] = -1;
    }
    grow_tables();
    Allp = Alln = 0;
    N_visited = 0;
    example_t *ex = vbase<example_t>(data);
    int in_schema = attr_index >= 0 && attr_index < n_fields();
    const aval_t *col = in_schema ? data_column(data, attr_index, 1) : nullptr;
    for (int i = 0; i < vmax(data); i++) {
        const aval_t *v = col ? &col[i] : field_of(&ex[i], attr_index);
        if (!v || (v->kind != SYMBOL && v->kind != SET)) continue;
        int positive = cl && ex[i].lab.nom == cl;
        ex_count_t wt = ex[i].wt;
        if (positive)
            Allp += wt;
        else
            Alln += wt;
        ex_count_t *cnt = positive ? Nump : Numn;
        if (v->kind == SYMBOL) {
            int k = entry_of(v->u.nom);
            if (k < 0) continue;
            cnt[k] += wt;
            if (Lastx[k] == -1) visit(v->u.nom, k, i);
            continue;
        }
        if (!v->u.set) continue;
        symbol_t **elt = vbase<symbol_t *>(v->u.set);
        for (int e = 0; e < vmax(v->u.set); e++) {
            symbol_t *s = elt[e];
            int k = entry_of(s);
            if (k < 0) continue;
            if (Lastx[k] != i) {
                visit(s, k, i);
                cnt[k] += wt;
            }
            TRACE(DBG1, printf("// sym %d: stats for %s[%d] now %g/%g\n", i, s->name, s->index,
                               Nump[k], Numn[k]));
        }
    }
}

int n_visited_symbols() {
    return N_visited;
}

symbol_t *visited_symbol(int i) {
    return i >= 0 && i < N_visited ? Visited_symbol[i] : nullptr;
}

void pos_field_stat(symbol_t *s, ex_count_t *p, ex_count_t *n) {
    int k = entry_of(s);
    *p = k < 0 ? 0 : Nump[k];
    *n = k < 0 ? 0 : Numn[k];
}

void neg_field_stat(symbol_t *s, ex_count_t *p, ex_count_t *n) {
    pos_field_stat(s, p, n);
    *p = Allp - *p;
    *n = Alln - *n;
}

double pos_symbol_gain(symbol_t *s, double old_info) {
    ex_count_t p, n;
    pos_field_stat(s, &p, &n);
    return (double)p * (old_info - information(p, n));
}

double neg_symbol_gain(symbol_t *s, double old_info) {
    ex_count_t p, n;
    neg_field_stat(s, &p, &n);
    return (double)p * (old_info - information(p, n));
}

// One candidate of the symbol search: its score and the counts of the examples that have it.
static void print_symbol_value(symbol_t *s, int negated, double val) {
    ex_count_t pp, pn;
    pos_field_stat(s, &pp, &pn);
    printf("// %sval(%s)=%g (covers  %g/%g)\n", negated ? "n" : "p", s->name, val, pp, pn);
}

// Of several value symbols of attribute a with the best score, the one that comes first in
// data, as the first of them visited in data order.
static symbol_t *first_in_data(int a, DATA *data, const std::vector<symbol_t *> &tied) {
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, m = vmax(data); i < m; i++) {
        const aval_t *v = field_of(&ex[i], a);
        if (!v || v->kind != SYMBOL) continue;
        for (symbol_t *t : tied)
            if (v->u.nom == t) return t;
    }
    return tied[0];
}

// The symbol search over the values that the columns keep grouped by symbol for data, when
// they do (and no candidate is traced): each symbol's weights summed within its group, which
// gives the sums of data order since every partial sum is exact; of equal best scores, the
// symbol first in data wins, as in the search in data order. 0 when they are not kept.
// The weights of each value symbol's examples of the class (p) and of others (n); and what
// Groups holds: the groups of the values of attribute Groups_attr (counted from bitmaps when
// Groups_bits) at version Groups_version for the class of index Groups_want (-1: none such),
// with the sums over all of them. The searches of = and != on one attribute share them.
struct group_t {
    symbol_t *sym;
    ex_count_t p, n;
};
thread_local static std::vector<group_t> Groups;
thread_local static int Groups_attr = -1, Groups_want = -1, Groups_bits = 0;
thread_local static unsigned long Groups_version = 0;
thread_local static ex_count_t Groups_pos = 0, Groups_neg = 0;

// Sums the entries of each group, each record adding its weight to its side and 0 to the other
// (the sums start at +0, so adding +0 changes none).
static void make_groups(int a, const sorted_entry_t *se, int ne, int want) {
    Groups.clear();
    for (int j = 0; j < ne;) {
        group_t g = {sorted_symbol(a, &se[j]), 0, 0};
        float v = se[j].val;
        for (; j < ne && se[j].val == v; j++) {
            int positive = entry_lab(se[j]) == want;
            float w = entry_wt(se[j]);
            g.p += positive ? w : 0.0f;
            g.n += positive ? 0.0f : w;
        }
        Groups.push_back(g);
    }
}

// The groups of the values of attribute a among the examples of data, from bitmaps or from the
// sorted values; 0 when the columns keep neither.
static int find_groups(int a, DATA *data, int want) {
    thread_local static std::vector<symbol_count_t> counts;
    unsigned long version;
    int same = a == Groups_attr && want == Groups_want; // then Groups_version may still hold
    int bits = symbol_counts(data, a, want, same && Groups_bits ? Groups_version : 0, &counts,
                             &version),
        ne = 0;
    const sorted_entry_t *se = nullptr;
    if (!bits && !(se = sorted_column(data, a, &ne, &version))) return 0;
    if (same && version == Groups_version && bits == Groups_bits) return 1;
    if (bits) {
        Groups.clear();
        for (const symbol_count_t &c : counts) Groups.push_back(group_t{c.sym, c.p, c.n});
    } else {
        make_groups(a, se, ne, want);
    }
    // The sums of all add the groups' sums, the same as summing the entries since every
    // partial sum is exact.
    Groups_pos = Groups_neg = 0;
    for (const group_t &g : Groups) {
        Groups_pos += g.p;
        Groups_neg += g.n;
    }
    Groups_attr = a;
    Groups_version = version;
    Groups_want = want;
    Groups_bits = bits;
    return 1;
}

static int best_symbol_sorted(gsym_t *gsym, symbol_t *cl, DATA *data, double old_info,
                              ex_count_t oldp, ex_count_t oldn, ex_count_t *pos, ex_count_t *neg,
                              symbol_t **best) {
    thread_local static std::vector<symbol_t *> tied; // the symbols of the best score so far
    int a = gsym->attr_index, want = class_index(cl);
    if (want < 0 || Trace_level >= DBUG || !Fast_searches || !find_groups(a, data, want)) return 0;
    int negated = gsym->op == OPNEQ || gsym->op == OPOUT;
    tied.clear();
    double best_val = -INFINITY;
    for (const group_t &g : Groups) {
        ex_count_t p = negated ? Groups_pos - g.p : g.p;
        ex_count_t n = negated ? Groups_neg - g.n : g.n;
        double val = Value_function(nullptr, old_info, oldp, oldn, p, n);
        if (val > best_val || (val == best_val && !tied.empty())) {
            if (val > best_val) tied.clear();
            tied.push_back(g.sym);
            best_val = val;
            *pos = p;
            *neg = n;
        }
    }
    *best = nullptr;
    if (tied.empty()) return 1;
    *best = tied.size() == 1 ? tied[0] : first_in_data(a, data, tied);
    for (const group_t &g : Groups) // the counts of the symbol chosen
        if (g.sym == *best) {
            *pos = negated ? Groups_pos - g.p : g.p;
            *neg = negated ? Groups_neg - g.n : g.n;
        }
    return 1;
}

symbol_t *best_symbol(gsym_t *gsym, symbol_t *cl, DATA *data, double old_info, ex_count_t oldp,
                      ex_count_t oldn, ex_count_t *pos, ex_count_t *neg) {
    int a = gsym->attr_index;
    *pos = *neg = 0;
    if (a < 0 || a >= n_fields() || continuous_field(a)) {
        warn_once(&Symbol_warned, "value test on attribute %s, which is continuous: no value", a);
        return nullptr;
    }
    symbol_t *found;
    if (best_symbol_sorted(gsym, cl, data, old_info, oldp, oldn, pos, neg, &found)) return found;
    compute_field_stats(cl, a, data);
    int negated = gsym->op == OPNEQ || gsym->op == OPOUT;
    double best_val = -INFINITY;
    symbol_t *best = nullptr;
    for (int v = 0; v < N_visited; v++) {
        symbol_t *s = Visited_symbol[v];
        ex_count_t p, n;
        if (negated)
            neg_field_stat(s, &p, &n);
        else
            pos_field_stat(s, &p, &n);
        double val = Value_function(nullptr, old_info, oldp, oldn, p, n);
        if (val > best_val) {
            best = s;
            best_val = val;
        }
        TRACE(DBUG, print_symbol_value(s, negated, val));
    }
    if (best) {
        if (negated)
            neg_field_stat(best, pos, neg);
        else
            pos_field_stat(best, pos, neg);
    }
    return best;
}

void reset_field_stats() {
    keep_field_columns(nullptr);
    free_pairs();
    safe_free(Nump);
    safe_free(Numn);
    safe_free(Lastx);
    safe_free(Visited_symbol);
    safe_free(Visited_index);
    safe_free(Cands);
    Cands = nullptr;
    Cand_room = 0;
    Cands_attr = -1;
    Groups_attr = -1;
    Groups.clear();
    Groups.shrink_to_fit();
    Nump = Numn = nullptr;
    Lastx = Visited_index = nullptr;
    Visited_symbol = nullptr;
    Table_size = N_visited = 0;
    Allp = Alln = 0;
    Threshold_warned = Symbol_warned = 0;
}
