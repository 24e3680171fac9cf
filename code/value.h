// Value functions that score a candidate body, and the information of a body.

#ifndef VALUE_H
#define VALUE_H

#include "mdb.h"

extern value_f Value_function;

double information(ex_count_t p, ex_count_t n);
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
