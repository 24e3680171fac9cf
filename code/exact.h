// The rule that makes the fast paths exact, stated once, and the predicates they test it by.
// A count is a single-precision sum of example weights added in data order (each addition
// rounded). The fast paths add the same weights in another order (the threshold search sorted
// by value, the symbol search grouped by symbol) or count them as bits of the table's rows;
// their sums are those of data order, bit for bit, when no addition rounds in any order. That
// holds when every weight is a whole number and their magnitudes add up to at most 2^24: every
// partial sum is then a whole number of magnitude at most 2^24, which single precision holds
// exactly. Weights of 1 make each sum the number of examples counted, which a count of bits
// gives, exactly while that number is at most 2^24 (a table of fewer than 2^24 rows).
// A sorted order must also place every value where the library sort would, up to the order of
// equal values, which exact sums make of no account: a NaN compares equal to every number, so
// no sort by value places it as the library sort does, and a search over values with a NaN
// takes the path in data order.
// The information of whole counts p and n, log2((p + n + 1) / (p + 1)), rounds its ratio once
// while p + n + 1 is a whole number held exactly, that is while p + n is below 2^24 - 1; the
// threshold search's bounds on blocks of candidates rely on it.
#ifndef EXACT_H
#define EXACT_H

#include <math.h>
#include <string.h>
#include "vintrel.h"

// 2^24: whole numbers of at most this magnitude are single-precision numbers.
const double Exact_sum = 16777216.0;

// A weight that an exact sum may hold: a whole number (an infinity too, whose magnitude then
// fails exact_magnitude; a NaN never).
inline int whole_weight(float wt) {
    return wt == truncf(wt);
}

// A whole weight of at least 0 (a NaN is neither).
inline int whole_nonneg_weight(float wt) {
    return wt >= 0 && whole_weight(wt);
}

// The magnitude of a weight, summed in double precision (exact for whole weights up to 2^24).
inline double weight_magnitude(float wt) {
    return fabs((double)wt);
}

// Whether whole weights whose magnitudes add up to magnitude keep every partial sum exact.
inline int exact_magnitude(double magnitude) {
    return magnitude <= Exact_sum;
}

// A number that a sort by value places as the library sort does, up to equal values.
inline int sortable_number(float v) {
    return !isnan(v);
}

// Whether two numbers are the same bits: equal numbers told apart by a zero's sign, as a result
// that must be the same bit for bit is compared.
inline int same_bits(float x, float y) {
    return memcmp(&x, &y, sizeof x) == 0;
}

// A weight whose sums are numbers of examples.
inline int unit_weight(float wt) {
    return wt == 1.0f;
}

// Whether counts of bits over rows rows, each row of weight 1 (unit: every weight is 1), are
// the exact sums of their weights in single precision.
inline int exact_bit_counts(int unit, long rows) {
    return unit && rows < (1L << 24);
}

// Whether whole counts p and n, summed exactly, keep p + n + 1 exact.
inline int exact_counts(ex_count_t p, ex_count_t n) {
    return (double)p + (double)n < Exact_sum - 1;
}

#endif
