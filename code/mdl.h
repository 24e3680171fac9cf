// Description length: the bits of a ruleset's bodies and of its exceptions, the bits a rule
// saves, and the deletion sweep that drops every rule whose deletion does not cost bits.
#ifndef MDL_H
#define MDL_H

#include "mdb.h"

extern double MDL_theory_factor; // multiplies the cost of every rule body

double subset_dlen(ex_count_t n, double e, double p);
double data_dlen(symbol_t *cl, ex_count_t cov, ex_count_t uncov, ex_count_t fp, ex_count_t fn);
double form_dlen(vec_t *form);
void count_ruleset(symbol_t *cl, vec_t *rules, DATA *data, ex_count_t *cov, ex_count_t *uncov,
                   ex_count_t *fp, ex_count_t *fn);
double combined_dlen(vec_t *rules, symbol_t *cl, DATA *data);
int delete_and_update(rule_t *r, double *compression, ex_count_t *cov, ex_count_t *uncov,
                      ex_count_t *fp, ex_count_t *fn);
double replaced_ruleset_compression(vec_t *replace, symbol_t *cl, vec_t *rules, int index,
                                    DATA *data, ex_count_t *cov, ex_count_t *uncov, ex_count_t *fp,
                                    ex_count_t *fn);
double relative_compression(vec_t *form, symbol_t *cl, vec_t *rules, int index, DATA *data);
void reduce_dlen(vec_t *rules, symbol_t *cl, DATA *data);

#endif
