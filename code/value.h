// Value functions that score a candidate body, and the information of a body.

#ifndef VALUE_H
#define VALUE_H

#include "vintrel.h"

extern value_f Value_function;

double information(ex_count_t p, ex_count_t n);
double info_gain(vec_t *form, double old_info, ex_count_t oldp, ex_count_t oldn, ex_count_t p,
                 ex_count_t n);
double pos_cvg(vec_t *form, double old_info, ex_count_t oldp, ex_count_t oldn, ex_count_t p,
               ex_count_t n);
double entropy_reduction1(vec_t *form, double old_info, ex_count_t oldp, ex_count_t oldn,
                          ex_count_t p, ex_count_t n);

#endif
