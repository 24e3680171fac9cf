// Rule growing and pruning, and the ruleset builder of one class, with their settings.
#ifndef FIT_H
#define FIT_H

#include "mdb.h"

extern double FP_cost;           // weight of a false positive
extern double FN_cost;           // weight of a false negative
extern int Max_sample;           // when positive, candidates are scored on a sample this large
extern int Min_coverage;         // fewest positives (truncated) a refinement must keep
extern int Simplify;             // grow and prune, and run the optimization passes
extern int Optimizations;        // optimization passes after the first covering pass
extern double Max_decompression; // bits the compression may fall below its best

void refine(vec_t *ref, vec_t *deriv, symbol_t *cl, DATA *data);
void simplify(vec_t *form, vec_t *deriv, symbol_t *cl, vec_t *rules, int rule_num,
              DATA *prune_data);
int stop_refining(vec_t *form, int p, int n);
int reject_refinement(int priority, int pi, int ni, int pj, int nj);
double rule_value(vec_t *form, symbol_t *cl, vec_t *rules, int rule_num, DATA *data);
DATA *adequate_subsample(symbol_t *cl, DATA *data, DATA **space);
vec_t *fit(DATA *data, symbol_t *cl); // new vector of rule_t
// The builder's covering pass and its stopping rule, open to the tests.
void fit1(DATA *data, symbol_t *cl, vec_t *rules);
int reject_rule(vec_t *form, symbol_t *cl, int p, int n, vec_t *rules, DATA *data, double *pcomp,
                double *pbest_comp);
// Releases the sample buffers of growing, pruning and the builder, and sets the seven
// settings above back to their defaults.
void reset_fit();

#endif
