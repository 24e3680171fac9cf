// Value functions that score a candidate body from its coverage counts, and the
// information of a body (bits to say that a covered example is positive).
#include <math.h>
#include "value.h"
#include "extras.h"

value_f Value_function = info_gain;

// log2((p + n + 1) / (p + 1)); the sums are single precision, the ratio double.
double information(ex_count_t p, ex_count_t n) {
    if (p == 0) return 0.0;
    ex_count_t num = p + n + 1;
    ex_count_t den = p + 1;
    double r = (double)num / (double)den;
    if (!(r > 0)) return 0.0;
    return log2_of(r);
}

double info_gain(vec_t *form, double old_info, ex_count_t oldp, ex_count_t oldn, ex_count_t p,
                 ex_count_t n) {
    if (oldn > 0) return (double)p * (old_info - information(p, n));
    return pos_cvg(form, old_info, oldp, oldn, p, n);
}

// Coverage per element of the form; a form without elements counts as one element.
double pos_cvg(vec_t *form, double, ex_count_t, ex_count_t, ex_count_t p, ex_count_t) {
    if (form && vmax(form) > 0) return (double)p / vmax(form);
    return p;
}

// Weighted information of a split of x positives and y negatives.
static double split_info(ex_count_t x, ex_count_t y) {
    return ((double)x * information(x, y) + (double)y * information(y, x)) /
           ((double)x + (double)y);
}

double entropy_reduction1(vec_t *, double, ex_count_t oldp, ex_count_t oldn, ex_count_t p,
                          ex_count_t n) {
    ex_count_t uncovp = oldp - p;
    ex_count_t uncovn = oldn - n;
    double h0 = split_info(oldp, oldn);
    double hcov = split_info(p, n);
    double huncov = split_info(uncovp, uncovn);
    if (hcov < huncov) return -INFINITY;
    return h0 - hcov;
}
