// The threads that score the candidates of one refinement step side by side.
#ifndef FIT_THREADS_H
#define FIT_THREADS_H

#include "mdb.h"
#include "workers.h"

// vals[i] = value(refinement(i), cl, data, ref, info, p, n) for each of the n candidates of
// the refinement operator's pool, each candidate's wildcard constant written into it as
// value() writes it. Candidates whose scoring is a search of one attribute (value_searches_only)
// are scored on up to N_threads threads, each attribute's candidates on one thread in pool
// order; the others first, on the calling thread, in pool order.
void score_refinements(int n, vec_t *ref, symbol_t *cl, DATA *data, double info, ex_count_t p,
                       ex_count_t n_neg, double *vals);

#endif
