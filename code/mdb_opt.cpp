// Threshold search for order tests, symbol search for equality and set tests, and the
// per-value statistics of one attribute that the symbol search and wordsift read. Each search
// first tries the orders the fast layer keeps (mdb_kept), then fills its pairs or statistics
// in data order, the reference whose results the kept searches give. Every table
// and cache of the searches belongs to the thread that uses it (the searches of one refinement
// step may run on several threads, one attribute on one thread), but for the one-time
// warnings, which only the calling thread gives.
#include <assert.h>
#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <vector>
#include "mdb_opt.h"
#include "exact.h"
#include "value.h"
#include "vector.h"
#include "memory.h"
#include "error.h"
#include "trace.h"
#include "quivsort.h"
#include "gram.h"
#include "mdb_names.h"
#include "mdb_cols.h"
#include "mdb_kept.h"
#include "radix.h"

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

// Calls f(i, v) for each of the n examples of ex that has a value v of attribute a (NO_FIELD
// for a field its instance lacks), in order: from the dataset's column col when it is kept,
// else from the instances.
template <class F>
static void for_values(const column_t *col, example_t *ex, int a, int n, F f) {
    if (!col) {
        for (int i = 0; i < n; i++) {
            const aval_t *v = field_of(&ex[i], a);
            if (v) f(i, v);
        }
        return;
    }
    by_form(*col, [&](auto rd) {
        for (int i = 0; i < n; i++) {
            aval_t v = rd(i);
            f(i, &v);
        }
        return 0;
    });
}

// Fills Pairs with the examples of data that have a number for attribute a, in data order;
// returns their number. *nonneg is set when no weight is negative (nor a NaN). *any_order is set
// when the sweep over the sorted pairs gives the same result whatever the order of pairs with equal
// values, but for the sign of a zero threshold (see zero_as_sorted): the weights keep every partial
// sum exact and every value is a sortable number (exact.h).
static int fill_pairs(int a, symbol_t *cl, DATA *data, ex_count_t *num_pos, ex_count_t *num_neg,
                      int *any_order, int *nonneg) {
    make_pair_room(vmax(data) > 0 ? vmax(data) : 1);
    ex_count_t pos = 0, neg = 0;
    double magnitude = 0;
    int whole = 1, plain = 1, np = 0, positive = 1;
    example_t *ex = vbase<example_t>(data);
    const column_t *col = data_column(data, a, 1);
    for_values(col, ex, a, vmax(data), [&](int i, const aval_t *v) {
        if (v->kind != CONTINUOUS) return; // missing, or not a number at all
        pair_t pr = {(float)v->u.num, ex[i].wt, ex[i].lab.nom == cl && cl};
        Pairs[np++] = pr;
        if (pr.lab)
            pos += pr.wt;
        else
            neg += pr.wt;
        whole &= whole_weight(pr.wt);
        positive &= pr.wt >= 0;
        magnitude += weight_magnitude(pr.wt);
        plain &= sortable_number(pr.val);
    });
    *num_pos = pos;
    *num_neg = neg;
    *any_order = whole && plain && exact_magnitude(magnitude);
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
        qsort_by_float(pr, np, sizeof(pair_t), offsetof(pair_t, val));
    memcpy(Last_sorted, pr, bytes);
    Last_np = np;
    Last_radix = radix;
    return radix;
}

// Where the library sort puts the zeros of attribute a in data (those of both signs): whether
// its first and its last zero are negative, with the data (storage, count, order) they were
// found for.
thread_local static struct {
    int attr = -1, first_neg, last_neg, n;
    const void *space;
    unsigned long changes, table;
} Zero_signs;

// The numbers of attribute a of the examples of data that have one, in data order (the values
// of fill_pairs' pairs), into out; their number.
static int fill_numbers(int a, DATA *data, float *out) {
    example_t *ex = vbase<example_t>(data);
    int n = 0;
    for_values(data_column(data, a, 1), ex, a, vmax(data), [&](int, const aval_t *v) {
        if (v->kind == CONTINUOUS) out[n++] = (float)v->u.num;
    });
    return n;
}

// A zero threshold th as the search over pairs sorted by the library sort gives it, when the
// examples of data have zeros of both signs for attribute a: the first zero of the sorted
// pairs (last: the last zero), which the sweep takes as the value of all of them. Sums over
// the pairs take no part, so only the part of the sort that places the zeros is made (in
// time linear in the pairs), and on their numbers alone, which that sort leaves in the order
// it gives the pairs: this is the one price of a negative zero in the data, paid only by a
// search whose threshold is a zero. The numbers take the radix sort's scratch, free here.
static float zero_as_sorted(float th, int last, int a, DATA *data) {
    if (th != 0) return th;
    if (!(Zero_signs.attr == a && Zero_signs.space == data->space && Zero_signs.n == vmax(data) &&
          Zero_signs.changes == Example_changes && Zero_signs.table == table_serial())) {
        make_pair_room(vmax(data) > 0 ? vmax(data) : 1);
        float *vals = static_cast<float *>(static_cast<void *>(Pair_scratch));
        int nv = fill_numbers(a, data, vals);
        const float zero = 0.0f;
        qsort_part_floats_as_items(vals, (size_t)nv, &zero);
        int first = -1, end = -1;
        for (int j = 0; j < nv; j++)
            if (vals[j] == 0) {
                if (first < 0) first = j;
                end = j;
            }
        Zero_signs.attr = a;
        Zero_signs.first_neg = first >= 0 && signbit(vals[first]);
        Zero_signs.last_neg = end >= 0 && signbit(vals[end]);
        Zero_signs.space = data->space;
        Zero_signs.n = vmax(data);
        Zero_signs.changes = Example_changes;
        Zero_signs.table = table_serial();
    }
    return (last ? Zero_signs.last_neg : Zero_signs.first_neg) ? -0.0f : 0.0f;
}

// The threshold search over pairs filled in data order and sorted, by the counting sort when
// fast and the order of equal values cannot matter (*sorted_fast then set), else by the library
// sort: with fast clear, the reference that every other path of the search agrees with. A
// counting sort leaves the sign of a zero threshold to zero_as_sorted: *zero is then the
// zero it takes (1: the last), else -1.
static float threshold_in_data_order(int a, int ge, symbol_t *cl, DATA *data, double old_info,
                                     ex_count_t oldp, ex_count_t oldn, ex_count_t *pos,
                                     ex_count_t *neg, int fast, int *sorted_fast, int *zero) {
    ex_count_t num_pos, num_neg;
    int any_order, nonneg;
    int np = fill_pairs(a, cl, data, &num_pos, &num_neg, &any_order, &nonneg);
    int radix = sort_pairs(Pairs, np, fast && any_order);
    int mixed = radix && mixed_zeros(Pairs, np);
    // The gain bounds are a fast path too: without the fast paths every candidate is valued.
    float th = sweep(Pairs, np, 1, ge, num_pos, num_neg, nonneg && Fast_searches, 0, old_info, oldp,
                     oldn, pos, neg);
    // The sweep takes the first pair of the best value; of all, the first (>=) or the last (<=).
    int last = num_neg == 0 && !ge;
    *sorted_fast = radix;
    *zero = mixed && threshold_of_data() ? last : -1;
    return th;
}

#ifdef CHECK_COLUMNS
// The checked build: a threshold that a fast path found, with its counts, is the one of the
// reference search, bit for bit. Not while candidates are traced, which would print them twice.
static void check_threshold(int a, int ge, symbol_t *cl, DATA *data, double old_info,
                            ex_count_t oldp, ex_count_t oldn, float th, ex_count_t p,
                            ex_count_t n) {
    if (Trace_level >= DBG1) return;
    ex_count_t ref_p = 0, ref_n = 0;
    int sorted_fast, zero;
    float ref = threshold_in_data_order(a, ge, cl, data, old_info, oldp, oldn, &ref_p, &ref_n, 0,
                                        &sorted_fast, &zero);
    assert(same_bits(th, ref) && same_bits(p, ref_p) && same_bits(n, ref_n));
}
#endif

// Zero thresholds whose sign waits for the step's choice

thread_local int Zero_candidate = -1;

// Per candidate of the step being scored: the condition whose zero threshold waits for its
// sign, with what zero_as_sorted needs (the attribute, which zero, the data and its change
// count, which must not move until the sign is found) and, in the checked build, the sign found
// at once.
struct waiting_zero_t {
    gsym_t *g = nullptr;
    int attr = -1, last = 0;
    DATA *data = nullptr;
    unsigned long changes = 0;
    float signed_zero = 0;
};
static std::vector<waiting_zero_t> Waiting_zeros;

void zero_signs_wait(int n) {
    Waiting_zeros.assign(n > 0 ? (size_t)n : 0, waiting_zero_t{});
}

// Whether the sign of the zero threshold of g (the zero of index last of attribute a in data)
// is left for the candidate being scored; each candidate has its own entry, so the threads that
// score candidates side by side write apart.
static int leave_zero_sign(gsym_t *g, int a, int last, DATA *data, float signed_zero) {
    int i = Zero_candidate;
    if (i < 0 || (size_t)i >= Waiting_zeros.size() || Trace_level >= DBUG)
        return 0; // traced: at once
    Waiting_zeros[(size_t)i] = waiting_zero_t{g, a, last, data, Example_changes, signed_zero};
    return 1;
}

void settle_zero_sign(int i) {
    if (i < 0 || (size_t)i >= Waiting_zeros.size()) return;
    waiting_zero_t &w = Waiting_zeros[(size_t)i];
    if (!w.g) return;
    assert(w.changes == Example_changes);
    w.g->value.num = zero_as_sorted(0.0f, w.last, w.attr, w.data);
#ifdef CHECK_COLUMNS
    assert(same_bits(w.g->value.num, w.signed_zero));
#endif
    w.g = nullptr;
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
    if (Trace_level >= DBG1) set_traced_zero(zero_as_sorted(0.0f, 0, a, data));
    float th;
    int zero = -1, fast = 1;
    if (!Fast_searches ||
        !sweep_sorted(a, ge, cl, data, old_info, oldp, oldn, pos, neg, &th, &zero))
        th = threshold_in_data_order(a, ge, cl, data, old_info, oldp, oldn, pos, neg, 1, &fast,
                                     &zero);
    if (zero < 0 || th != 0) {
#ifdef CHECK_COLUMNS
        if (fast) check_threshold(a, ge, cl, data, old_info, oldp, oldn, th, *pos, *neg);
#endif
        return th;
    }
#ifdef CHECK_COLUMNS
    float signed_zero = zero_as_sorted(th, zero, a, data);
    if (fast) check_threshold(a, ge, cl, data, old_info, oldp, oldn, signed_zero, *pos, *neg);
#else
    float signed_zero = 0.0f;
#endif
    if (leave_zero_sign(gsym, a, zero, data, signed_zero)) return th;
    return zero_as_sorted(th, zero, a, data);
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
    const column_t *col = in_schema ? data_column(data, attr_index, 1) : nullptr;
    for_values(col, ex, attr_index, vmax(data), [&](int i, const aval_t *v) {
        if (v->kind != SYMBOL && v->kind != SET) return;
        int positive = cl && ex[i].lab.nom == cl;
        ex_count_t wt = ex[i].wt;
        if (positive)
            Allp += wt;
        else
            Alln += wt;
        ex_count_t *cnt = positive ? Nump : Numn;
        if (v->kind == SYMBOL) {
            int k = entry_of(v->u.nom);
            if (k < 0) return;
            cnt[k] += wt;
            if (Lastx[k] == -1) visit(v->u.nom, k, i);
            return;
        }
        if (!v->u.set) return;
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
    });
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

// One candidate of the symbol search: its score and the counts of the examples that have it
// (pp of the class, pn of others).
static void print_symbol_line(symbol_t *s, int negated, double val, ex_count_t pp, ex_count_t pn) {
    printf("// %sval(%s)=%g (covers  %g/%g)\n", negated ? "n" : "p", s->name, val, pp, pn);
}

static void print_symbol_value(symbol_t *s, int negated, double val) {
    ex_count_t pp, pn;
    pos_field_stat(s, &pp, &pn);
    print_symbol_line(s, negated, val, pp, pn);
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

// The candidate lines of the groups of attribute a, as the search in data order prints them:
// in the order in which their values first occur in data.
static void print_groups(int a, DATA *data, int negated, double old_info, ex_count_t oldp,
                         ex_count_t oldn, const groups_view_t &groups) {
    std::vector<int> group_of; // by a value symbol's index: its group plus 1, 0 once printed
    for (int k = 0; k < groups.n; k++) {
        int i = groups.groups[k].sym->index;
        if (i >= (int)group_of.size()) group_of.resize((size_t)i + 1, 0);
        group_of[(size_t)i] = k + 1;
    }
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, m = vmax(data); i < m; i++) {
        const aval_t *v = field_of(&ex[i], a);
        if (!v || v->kind != SYMBOL) continue;
        int s = v->u.nom->index;
        if (s < 0 || s >= (int)group_of.size() || !group_of[(size_t)s]) continue;
        const group_t &g = groups.groups[group_of[(size_t)s] - 1];
        if (g.sym != v->u.nom) continue;
        group_of[(size_t)s] = 0;
        ex_count_t p = negated ? groups.pos - g.p : g.p, n = negated ? groups.neg - g.n : g.n;
        print_symbol_line(g.sym, negated, Value_function(nullptr, old_info, oldp, oldn, p, n), g.p,
                          g.n);
    }
}

// The symbol search over the values that the columns keep grouped by symbol for data, when
// they do: each symbol's weights summed within its group, which
// gives the sums of data order since every partial sum is exact; of equal best scores, the
// symbol first in data wins, as in the search in data order. 0 when they are not kept.
static int best_symbol_sorted(gsym_t *gsym, symbol_t *cl, DATA *data, double old_info,
                              ex_count_t oldp, ex_count_t oldn, ex_count_t *pos, ex_count_t *neg,
                              symbol_t **best) {
    thread_local static std::vector<symbol_t *> tied; // the symbols of the best score so far
    int a = gsym->attr_index, want = class_index(cl);
    if (want < 0 || !Fast_searches || !find_groups(a, data, want)) return 0;
    int negated = gsym->op == OPNEQ || gsym->op == OPOUT;
    groups_view_t groups = found_groups();
    TRACE(DBUG, print_groups(a, data, negated, old_info, oldp, oldn, groups));
    tied.clear();
    double best_val = -INFINITY;
    for (int j = 0; j < groups.n; j++) {
        const group_t &g = groups.groups[j];
        ex_count_t p = negated ? groups.pos - g.p : g.p;
        ex_count_t n = negated ? groups.neg - g.n : g.n;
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
    for (int j = 0; j < groups.n; j++) { // the counts of the symbol chosen
        const group_t &g = groups.groups[j];
        if (g.sym == *best) {
            *pos = negated ? groups.pos - g.p : g.p;
            *neg = negated ? groups.neg - g.n : g.n;
        }
    }
    return 1;
}

// The symbol search over the per-value statistics counted in data order, the reference that
// the search over the kept groups agrees with: of equal best scores, the value met first.
static symbol_t *symbol_in_data_order(gsym_t *gsym, symbol_t *cl, DATA *data, double old_info,
                                      ex_count_t oldp, ex_count_t oldn, ex_count_t *pos,
                                      ex_count_t *neg) {
    compute_field_stats(cl, gsym->attr_index, data);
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

symbol_t *best_symbol(gsym_t *gsym, symbol_t *cl, DATA *data, double old_info, ex_count_t oldp,
                      ex_count_t oldn, ex_count_t *pos, ex_count_t *neg) {
    int a = gsym->attr_index;
    *pos = *neg = 0;
    if (a < 0 || a >= n_fields() || continuous_field(a)) {
        warn_once(&Symbol_warned, "value test on attribute %s, which is continuous: no value", a);
        return nullptr;
    }
    symbol_t *found;
    if (!best_symbol_sorted(gsym, cl, data, old_info, oldp, oldn, pos, neg, &found))
        return symbol_in_data_order(gsym, cl, data, old_info, oldp, oldn, pos, neg);
#ifdef CHECK_COLUMNS
    // The checked build: the symbol and counts of the kept groups are those of the reference
    // search, bit for bit. Not while candidates are traced, which would print them twice.
    if (Trace_level >= DBUG) return found;
    ex_count_t ref_p = 0, ref_n = 0;
    symbol_t *ref = symbol_in_data_order(gsym, cl, data, old_info, oldp, oldn, &ref_p, &ref_n);
    assert(found == ref && same_bits(*pos, ref_p) && same_bits(*neg, ref_n));
#endif
    return found;
}

void reset_field_stats() {
    share_field_table(nullptr); // the table of a run, or of the runs of a cross-validation
    free_pairs();
    safe_free(Nump);
    safe_free(Numn);
    safe_free(Lastx);
    safe_free(Visited_symbol);
    safe_free(Visited_index);
    reset_kept_searches();
    Nump = Numn = nullptr;
    Lastx = Visited_index = nullptr;
    Visited_symbol = nullptr;
    Table_size = N_visited = 0;
    Allp = Alln = 0;
    Threshold_warned = Symbol_warned = 0;
}
