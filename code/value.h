// Value functions that score a candidate body, the information of a body and the bounds on
// the information gain that the threshold search prunes its candidates by.

#ifndef VALUE_H
#define VALUE_H

#include <stdint.h>
#include <string.h>
#include "mdb.h"

extern value_f Value_function;

double information(ex_count_t p, ex_count_t n);

// A lower bound on information(p, n) = log2 r as computed, r = (p + n + 1) / (p + 1) at least 1
// (counts of at least 0). With r = m 2^e, m in [1, 2), log2 r = e + ln m / ln 2, and with
// t = (m - 1) / (m + 1) (below 1/3), ln m = 2 (t + t^3/3 + t^5/5 + ...), every term at least 0,
// so four terms bound it from below within a relative 2e-5. The bound is lowered by a relative
// 1e-12, far more than the rounding of log, of the division by ln 2 (whose double is below
// ln 2) and of this formula, so it stays below information as computed.
inline double information_low(ex_count_t p, ex_count_t n) {
    ex_count_t num = p + n + 1;
    ex_count_t den = p + 1;
    double r = (double)num / (double)den;
    if (!(r < 1e300)) return 0; // no bound but 0
    uint64_t bits;
    memcpy(&bits, &r, sizeof bits);
    int e = (int)(bits >> 52) - 1023; // r is at least 1: a normal number
    bits = (bits & (((uint64_t)1 << 52) - 1)) | (uint64_t)1023 << 52;
    double m;
    memcpy(&m, &bits, sizeof m); // r = m 2^e, exactly
    double t = (m - 1) / (m + 1), t2 = t * t;
    double ln_m = 2 * t * (1 + t2 * (1.0 / 3 + t2 * (1.0 / 5 + t2 * (1.0 / 7))));
    return (e + ln_m * (1 / 0.6931471805599453)) * (1 - 1e-12);
}

// An upper bound on info_gain(p, n) = p * (old_info - information(p, n)) as computed, for counts
// of at least 0: the gain's rounding keeps the order of information and its bound.
inline double gain_bound(double old_info, ex_count_t p, ex_count_t n) {
    if (p == 0) return 0;
    return (double)p * (old_info - information_low(p, n));
}

// An upper bound on the gains of every candidate with p at most pmax and n at least nmin, for
// counts that are whole numbers summed exactly (so that the ratio inside information, rounded
// once, is at least that of pmax and nmin): information is at least that of pmax and nmin, so
// a gain is at most pmax times what is left of old_info, or at most 0 when nothing is left.
inline double block_bound(double old_info, ex_count_t pmax, ex_count_t nmin) {
    if (pmax == 0) return 0;
    double left = old_info - information_low(pmax, nmin);
    return left >= 0 ? (double)pmax * left : 0;
}

double info_gain(vec_t *form, double old_info, ex_count_t oldp, ex_count_t oldn, ex_count_t p,
                 ex_count_t n);
double pos_cvg(vec_t *form, double old_info, ex_count_t oldp, ex_count_t oldn, ex_count_t p,
               ex_count_t n);
// Scores refinement form of oldform on data (examples oldform covers), first choosing the
// constants of its wildcard conditions and writing them into form.
double value(vec_t *form, symbol_t *cl, DATA *data, vec_t *oldform, double old_info,
             ex_count_t oldp, ex_count_t oldn);
// The attribute of the one condition that value() would search for refinement form of oldform,
// when that search is all it does (one wildcard condition, of an operator that suits its
// attribute's kind): then value() on different attributes may run at the same time. Else -1,
// or -2 when value() reorders the examples of data (removing examples from views of it).
int value_searches_only(vec_t *form, vec_t *oldform);
double entropy_reduction1(vec_t *form, double old_info, ex_count_t oldp, ex_count_t oldn,
                          ex_count_t p, ex_count_t n);

#endif
