// Word ranking for text data: the five metrics of a word against the positive class, and the
// ranking of the words of attribute 0 by score, with the count of retained words. The word
// statistics are those compute_field_stats leaves (per word the weight of positive and
// negative examples holding it); ranks are stored in the words' symbol indices.
#include <limits.h>
#include <stdio.h>
#include "wordsift.h"
#include "error.h"
#include "extras.h"
#include "mdb_names.h"
#include "mdb_opt.h"
#include "memory.h"
#include "model.h"
#include "quivsort.h"
#include "trace.h"
#include "value.h"

filter_f Filter_f = symbol_frequency;
int Given_class_ordering = 0;
symbol_pair_t *Symbol_pair = nullptr;
int N_pairs = 0;
int Maxfeat = 0;

// ---- the metrics ----

double symbol_frequency(symbol_t *w, int, int, double) {
    ex_count_t p, n;
    pos_field_stat(w, &p, &n);
    return p + n;
}

double symbol_gain(symbol_t *w, int, int, double base_info) {
    double pos = pos_symbol_gain(w, base_info);
    double neg = neg_symbol_gain(w, base_info);
    return pos > neg ? pos : neg;
}

// One term of the entropy: x log2 x with the logarithm taken of x in single precision.
static double xlogx(double x) {
    return x > 0 ? x * log2_of((double)(float)x) : 0.0;
}

// 1 - H of the Laplace-corrected proportions of positives and negatives.
static double one_minus_entropy(ex_count_t p, ex_count_t n) {
    long double tot = (long double)p + n + 2;
    double a = (double)(((long double)p + 1) / tot);
    double b = (double)(((long double)n + 1) / tot);
    return 1 - ((-xlogx(a)) - xlogx(b));
}

double symbol_entropy(symbol_t *w, int, int, double) {
    ex_count_t p, n;
    pos_field_stat(w, &p, &n);
    if (p + n == 0) return 0;
    return one_minus_entropy(p, n);
}

double symbol_pos_entropy(symbol_t *w, int, int, double) {
    ex_count_t p, n;
    pos_field_stat(w, &p, &n);
    if (p + n == 0 || p < n) return 0;
    return one_minus_entropy(p, n);
}

double symbol_neg_entropy(symbol_t *w, int, int, double) {
    ex_count_t p, n;
    pos_field_stat(w, &p, &n);
    if (p + n == 0 || n < p) return 0;
    return one_minus_entropy(p, n);
}

// ---- the ranking ----

// A class weight truncated to an integer, kept within the range of int.
static int truncated(ex_count_t w) {
    if (!(w > (ex_count_t)INT_MIN)) return w != w ? 0 : INT_MIN;
    if (w >= (ex_count_t)INT_MAX) return INT_MAX;
    return (int)w;
}

static int symbol_pair_lt(const void *x, const void *y) {
    double a = static_cast<const symbol_pair_t *>(x)->val;
    double b = static_cast<const symbol_pair_t *>(y)->val;
    if (a < b) return 1;
    if (a > b) return -1;
    return 0;
}

// The class with the smallest weight (the first of equal ones), or the first class.
static symbol_t *positive_class(ex_count_t *P, ex_count_t *total, DATA *data) {
    int nc = n_classes();
    count_classes(data);
    const ex_count_t *class_wt = Class_counts;
    *total = 0;
    for (int k = 0; k < nc; k++) *total += class_wt[k];
    int best = 0;
    if (!Given_class_ordering)
        for (int k = 1; k < nc; k++)
            if (class_wt[k] < class_wt[best]) best = k;
    *P = nc > 0 ? class_wt[best] : 0;
    return class_of_index(best);
}

// The number of retained words, within 0 .. N_pairs.
static int retained_count(const retain_t *r) {
    long m;
    if (r->nfeats != 0)
        m = r->nfeats;
    else if (r->pfeats > 0)
        m = (long)(N_pairs * r->pfeats + 0.5);
    else
        for (m = 0; m < N_pairs && Symbol_pair[m].val >= r->threshold; m++) {
        }
    if (!r->best) m = N_pairs - m;
    if (m < 0) m = 0;
    if (m > N_pairs) m = N_pairs;
    return (int)m;
}

// The retained words with their scores and counts, best first.
static void print_retained() {
    printf("// %d retained features:\n", Maxfeat);
    for (int i = 0; i < Maxfeat; i++) {
        symbol_pair_t *sp = &Symbol_pair[i];
        printf("// %10g (%g/%g) %s\n", sp->val, sp->p, sp->n, sp->w->name);
    }
}

void init_filtering(DATA *data, retain_t *r) {
    ex_count_t P, total;
    symbol_t *pos = positive_class(&P, &total, data);
    if (n_fields() != 1 || !set_field(0))
        fatal("word-sift only works on with one set-valued attribute");
    compute_field_stats(pos, 0, data);
    ex_count_t N = total - P;
    double base_info = information(P, N);
    if (r->compute_threshold)
        r->threshold = r->gainp * (base_info - information((ex_count_t)r->gainp, 0));
    N_pairs = n_visited_symbols();
    Symbol_pair =
        static_cast<symbol_pair_t *>(safe_calloc(N_pairs > 0 ? N_pairs : 1, sizeof(symbol_pair_t)));
    for (int i = 0; i < N_pairs; i++) {
        symbol_pair_t *sp = &Symbol_pair[i];
        sp->w = visited_symbol(i);
        sp->val = Filter_f(sp->w, truncated(P), truncated(N), base_info);
        pos_field_stat(sp->w, &sp->p, &sp->n);
    }
    qsort(Symbol_pair, N_pairs, sizeof(symbol_pair_t), symbol_pair_lt);
    for (int i = 0; i < N_pairs; i++) Symbol_pair[i].w->index = i;
    Maxfeat = retained_count(r);
    TRACE(LONG, print_retained());
}
