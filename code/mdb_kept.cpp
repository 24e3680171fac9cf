// The searches over the sorted orders that the fast layer keeps for the searches' dataset:
// the threshold search's sweep over sorted entries (its candidates made without a branch, the
// bounds of blocks of candidates that spare valuing most of them) and the groups of a symbolic
// attribute's values (from the bitmaps of rows or the sorted entries) for the symbol search.
// The sweep over sorted records also serves the search in data order (mdb_opt). Every table
// and cache here belongs to the thread that uses it. Invariant: a sum over sorted entries is
// that of data order, since their weights are whole, at least 0 and add up to at most 2^24
// (exact.h).
#include <math.h>
#include <stdio.h>
#include <vector>
#include "mdb_kept.h"
#include "exact.h"
#include "memory.h"
#include "mdb_names.h"
#include "mdb_rows.h"
#include "mdb_sorted.h"
#include "trace.h"
#include "value.h"

// One candidate threshold of a sweep: the value and the counts of the examples the condition
// would cover.
struct candidate_t {
    float th;
    ex_count_t p[2], n[2]; // of the condition <= th ([0]) and >= th ([1])
};
thread_local static candidate_t *Cands = nullptr;
thread_local static int Cand_room = 0;
thread_local static std::vector<double> Block_bounds; // scratch of best_bounded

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
// The zero a traced threshold search prints for a zero threshold: the first zero of the pairs
// sorted by the library sort, which the sweeps over other orders of the zeros take as well.
thread_local static float Traced_zero = 0;
static inline float traced(float th) {
    return th == 0 ? Traced_zero : th;
}

void set_traced_zero(float zero) {
    Traced_zero = zero;
}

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
        TRACE(DBG1, printf("// threshold %g: lt=%g/%g,eq=%g/%g,gt=%g/%g,val=%g\n", traced(th), ltp,
                           ltn, eqp, eqn, gtp, gtn,
                           Value_function(nullptr, old_info, oldp, oldn, k.p[ge], k.n[ge])));
    }
    return nc;
}

thread_local static sorted_run_t *Runs = nullptr;
thread_local static int Run_room = 0;

// The runs of the np entries of a sorted column for the class of index want, into run (room for
// np); their number. Each entry adds its weight (1 when Unit) to the sums and writes the run of
// its value, which the next entry writes over unless the value ends there, without a branch on
// an entry. The weights are whole numbers of at least 0 adding up to at most 2^24, so integers
// hold every sum exactly and each converts to the float that a sum in floats would be.
template <int Unit>
static int runs_of(const sorted_entry_t *se, int np, int want, sorted_run_t *run) {
    uint32_t lab = (uint32_t)want + 1; // the low byte of the key of an entry of the class
    uint64_t pt = 0;
    int nr = 0;
    for (int j = 0; j < np; j++) {
        uint32_t w = Unit ? 1 : (uint32_t)entry_wt(se[j]);
        pt += (uint64_t)w << 32 | ((se[j].key & 255) == lab ? w : 0);
        run[nr].pt = pt;
        run[nr].val = se[j].val;
        nr += j + 1 == np || se[j + 1].val != se[j].val;
    }
    return nr;
}

// The candidates of a sweep over the nr runs of a sorted column, whose weights are whole
// numbers of at least 0 adding up to at most 2^24 (so that every sum of them is exact, in any
// order): as candidates gives them, into Cands. The sums of >= are what the runs before leave
// of the totals (*num_pos, *num_neg).
static void run_candidates(const sorted_run_t *run, int nr, ex_count_t *num_pos,
                           ex_count_t *num_neg) {
    candidate_t *c = candidate_room(nr);
    uint64_t total = nr ? run[nr - 1].pt : 0;
    uint32_t pos = (uint32_t)total, neg = (uint32_t)(total >> 32) - pos, before_p = 0, before_n = 0;
    for (int j = 0; j < nr; j++) {
        uint32_t p = (uint32_t)run[j].pt, n = (uint32_t)(run[j].pt >> 32) - p;
        c[j].th = run[j].val;
        c[j].p[0] = (ex_count_t)p;
        c[j].n[0] = (ex_count_t)n;
        c[j].p[1] = (ex_count_t)(pos - before_p);
        c[j].n[1] = (ex_count_t)(neg - before_n);
        before_p = p;
        before_n = n;
    }
    *num_pos = (ex_count_t)pos;
    *num_neg = (ex_count_t)neg;
}

// The candidates of a sweep over the np entries of a sorted column, from the runs of their
// values, into Cands; their number.
static int whole_candidates(const sorted_entry_t *se, int np, int want, ex_count_t *num_pos,
                            ex_count_t *num_neg) {
    if (np > Run_room) {
        safe_free(Runs);
        Run_room = np;
        Runs = static_cast<sorted_run_t *>(safe_calloc((size_t)np, sizeof(sorted_run_t)));
    }
    int nr = Sorted_weights ? runs_of<0>(se, np, want, Runs) : runs_of<1>(se, np, want, Runs);
    run_candidates(Runs, nr, num_pos, num_neg);
    return nr;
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

// The best candidate found so far by best_candidate: of the largest value, the last in sweep
// order (-1: none yet).
struct best_t {
    double val = -INFINITY;
    int j = -1;
};

// Values candidate j into best, which it becomes when its value is the larger, or as large
// and later.
static inline void value_candidate(const candidate_t *c, int j, int ge, double old_info,
                                   ex_count_t oldp, ex_count_t oldn, best_t *best) {
    double val = Value_function(nullptr, old_info, oldp, oldn, c[j].p[ge], c[j].n[ge]);
    if (val > best->val || (val == best->val && j > best->j)) {
        best->val = val;
        best->j = j;
    }
}

// Values the candidates from j0 to j1 (not included) whose gain bound reaches the best value
// so far: a candidate below it has a smaller value than the best one.
static void value_bounded(const candidate_t *c, int j0, int j1, int ge, double old_info,
                          ex_count_t oldp, ex_count_t oldn, best_t *best) {
    for (int j = j0; j < j1; j++)
        if (gain_bound(old_info, c[j].p[ge], c[j].n[ge]) >= best->val)
            value_candidate(c, j, ge, old_info, oldp, oldn, best);
}

// The best of the candidates by their gain bounds: those of the block with the largest bound
// first (whole blocks when exact), so that the best value found there lets the others be
// passed over block by block, then candidate by candidate.
static best_t best_bounded(const candidate_t *c, int nc, int ge, int exact, double old_info,
                           ex_count_t oldp, ex_count_t oldn) {
    best_t best;
    if (!exact) {
        value_bounded(c, 0, nc, ge, old_info, oldp, oldn, &best);
        return best;
    }
    int nb = (nc + Block - 1) / Block, top = 0;
    std::vector<double> &bb = Block_bounds;
    bb.resize(nb);
    for (int b = 0; b < nb; b++) {
        bb[b] = bound_of_block(c, b * Block, b + 1 < nb ? (b + 1) * Block : nc, ge, old_info);
        if (bb[b] > bb[top]) top = b;
    }
    for (int k = -1; k < nb; k++) {
        int b = k < 0 ? top : k;
        if ((k >= 0 && b == top) || !(bb[b] >= best.val)) continue;
        value_bounded(c, b * Block, b + 1 < nb ? (b + 1) * Block : nc, ge, old_info, oldp, oldn,
                      &best);
    }
    return best;
}

// Whether the last threshold found is a value of the data (else 0, when no candidate was
// chosen or every weight is 0).
thread_local static int Th_of_data = 0;

int threshold_of_data() {
    return Th_of_data;
}

// The best of the nc candidates of a sweep for the test >= (ge) or <=: the best threshold (the
// last of the best), its counts in pos and neg. nonneg: no weight is negative; exact: the
// counts are whole numbers summed exactly.
static float best_candidate(candidate_t *c, int nc, int ge, int nonneg, int exact, double old_info,
                            ex_count_t oldp, ex_count_t oldn, ex_count_t *pos, ex_count_t *neg) {
    // With the information gain and no negative weights, a candidate whose bound is below the
    // value of another cannot be chosen, so only the others are valued.
    int bounded = Value_function == info_gain && oldn > 0 && nonneg && isfinite(old_info);
    best_t best;
    if (bounded)
        best = best_bounded(c, nc, ge, exact, old_info, oldp, oldn);
    else
        for (int j = 0; j < nc; j++) value_candidate(c, j, ge, old_info, oldp, oldn, &best);
    double best_val = best.val;
    float best_th = 0;
    Th_of_data = best.j >= 0;
    if (best.j >= 0) {
        best_th = c[best.j].th;
        *pos = c[best.j].p[ge];
        *neg = c[best.j].n[ge];
    }
    TRACE(DBG1, printf("// threshold is %g [val=%g, %d/%d]\n",
                       Th_of_data ? traced(best_th) : best_th, best_val, (int)*pos, (int)*neg));
    return best_th;
}

// What Cands holds: the candidates of the sorted numbers of attribute Cands_attr at version
// Cands_version for the class of index Cands_want (Cands_attr -1: none such), set only when
// some of them are negatives. The searches of <= and >= on one attribute follow each other and
// share them.
thread_local static int Cands_attr = -1, Cands_want = -1, Cands_n = 0;
thread_local static unsigned long Cands_version = 0;
thread_local static int Cands_exact = 0, Cands_mixed = 0;

template <class P>
float sweep(const P *pr, int np, int want, int ge, ex_count_t num_pos, ex_count_t num_neg,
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

template float sweep(const pair_t *, int, int, int, ex_count_t, ex_count_t, int, int, double,
                     ex_count_t, ex_count_t, ex_count_t *, ex_count_t *);
template float sweep(const sorted_entry_t *, int, int, int, ex_count_t, ex_count_t, int, int,
                     double, ex_count_t, ex_count_t, ex_count_t *, ex_count_t *);

// The sweep over the runs of the table's order, where they take the place of the searches'
// sorted copy (order_runs); as sweep_sorted, 0 where they do not.
static int sweep_order_runs(int a, int ge, int want, DATA *data, double old_info, ex_count_t oldp,
                            ex_count_t oldn, ex_count_t *pos, ex_count_t *neg, float *th,
                            int *zero) {
    sorted_runs_t r;
    unsigned long have = a == Cands_attr && want == Cands_want ? Cands_version : 0;
    int got = order_runs(data, a, want, have, &r);
    if (!got) return 0;
    if (got == 2) {
        *th = best_candidate(Cands, Cands_n, ge, 1, Cands_exact, old_info, oldp, oldn, pos, neg);
        if (Cands_mixed && Th_of_data) *zero = 0;
        return 1;
    }
    ex_count_t num_pos, num_neg;
    run_candidates(r.run, r.nr, &num_pos, &num_neg);
    int exact = exact_counts(num_pos, num_neg);
    Cands_attr = -1;
    if (num_neg == 0) {
        *pos = num_pos;
        *neg = 0;
        *th = num_pos == 0 ? 0 : ge ? r.run[0].val : r.run[r.nr - 1].val;
        if (r.mixed && num_pos != 0) *zero = !ge;
        return 1;
    }
    Cands_n = r.nr;
    *th = best_candidate(Cands, Cands_n, ge, 1, exact, old_info, oldp, oldn, pos, neg);
    if (r.mixed && Th_of_data) *zero = 0;
    Cands_exact = exact;
    Cands_mixed = r.mixed;
    Cands_attr = a;
    Cands_version = r.version;
    Cands_want = want;
    return 1;
}

int sweep_sorted(int a, int ge, symbol_t *cl, DATA *data, double old_info, ex_count_t oldp,
                 ex_count_t oldn, ex_count_t *pos, ex_count_t *neg, float *th, int *zero) {
    *zero = -1;
    int want = class_index(cl);
    if (want < 0) return 0;
    if (Trace_level < DBG1) {
        int got = sweep_order_runs(a, ge, want, data, old_info, oldp, oldn, pos, neg, th, zero);
        if (got) return got;
    }
    int np;
    unsigned long version;
    const sorted_entry_t *se = sorted_column(data, a, &np, &version);
    if (!se) return 0;
    int mixed = mixed_zeros(se, np);
    if (a == Cands_attr && version == Cands_version && want == Cands_want && Trace_level < DBG1) {
        *th = best_candidate(Cands, Cands_n, ge, 1, Cands_exact, old_info, oldp, oldn, pos, neg);
        if (mixed && Th_of_data) *zero = 0;
        return 1;
    }
    ex_count_t num_pos, num_neg;
    int nc = -1;
    if (Trace_level < DBG1) {
        nc = whole_candidates(se, np, want, &num_pos, &num_neg);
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
    int exact = exact_counts(num_pos, num_neg);
    Cands_attr = -1;
    if (num_neg == 0) {
        *pos = num_pos;
        *neg = 0;
        *th = num_pos == 0 ? 0 : ge ? se[0].val : se[np - 1].val;
        if (mixed && num_pos != 0) *zero = !ge;
        return 1;
    }
    if (nc >= 0) {
        Cands_n = nc;
        *th = best_candidate(Cands, nc, ge, 1, exact, old_info, oldp, oldn, pos, neg);
    } else {
        *th = sweep(se, np, want, ge, num_pos, num_neg, 1, exact, old_info, oldp, oldn, pos, neg);
    }
    if (mixed && Th_of_data) *zero = 0;
    Cands_exact = exact;
    Cands_mixed = mixed;
    Cands_attr = a;
    Cands_version = version;
    Cands_want = want;
    return 1;
}

// What Groups holds: the groups of the values of attribute Groups_attr (counted from bitmaps
// when Groups_bits) at version Groups_version for the class of index Groups_want (-1: none
// such), with the sums over all of them. The searches of = and != on one attribute share them.
thread_local static std::vector<group_t> Groups;
thread_local static int Groups_attr = -1, Groups_want = -1, Groups_bits = 0;
thread_local static unsigned long Groups_version = 0;
thread_local static ex_count_t Groups_pos = 0, Groups_neg = 0;

// Sums the entries of each group: the weights are whole numbers of at least 0 adding up to at
// most 2^24, so integers hold every sum exactly and each converts to the float that a sum in
// floats would be; each entry adds its weight to the class's sum or 0, without a branch.
static void make_groups(int a, const sorted_entry_t *se, int ne, int want) {
    Groups.clear();
    uint32_t lab = (uint32_t)want + 1; // the low byte of the key of an entry of the class
    for (int j = 0; j < ne;) {
        group_t g = {sorted_symbol(a, &se[j]), 0, 0};
        float v = se[j].val;
        uint32_t p = 0, t = 0;
        for (; j < ne && se[j].val == v; j++) {
            uint32_t w = Sorted_weights ? (uint32_t)entry_wt(se[j]) : 1;
            p += (se[j].key & 255) == lab ? w : 0;
            t += w;
        }
        g.p = (ex_count_t)p;
        g.n = (ex_count_t)(t - p);
        Groups.push_back(g);
    }
}

int find_groups(int a, DATA *data, int want) {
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

groups_view_t found_groups() {
    return groups_view_t{Groups.data(), (int)Groups.size(), Groups_pos, Groups_neg};
}

void reset_kept_searches() {
    safe_free(Cands);
    Cands = nullptr;
    Cand_room = 0;
    safe_free(Runs);
    Runs = nullptr;
    Run_room = 0;
    Cands_attr = -1;
    Groups_attr = -1;
    Groups.clear();
    Groups.shrink_to_fit();
}
