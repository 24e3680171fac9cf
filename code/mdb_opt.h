// Threshold and symbol search for wildcard conditions, and the per-value statistics
// of one attribute behind the symbol search.
#ifndef MDB_OPT_H
#define MDB_OPT_H

#include "mdb.h"

// 1 (the default): the learner keeps its table of a run's values (column copies, row marks of
// conditions, row bitmaps, presorted numbers), and the searches take it, counting sorts and
// gain bounds where their results are those of the plain searches. 0: no table is kept, every
// pass goes through the instances, and every search fills its pairs or statistics in data
// order, sorts with the library sort and values every candidate: the reference for the others.
extern int Fast_searches;

double best_threshold(gsym_t *gsym, symbol_t *cl, DATA *data, double old_info, ex_count_t oldp,
                      ex_count_t oldn, ex_count_t *pos, ex_count_t *neg);
// A search whose best threshold is a zero, and whose data holds zeros of both signs, finds the
// sign the library sort would give it with a partial sort of the attribute's numbers. Scoring a
// refinement step, most such thresholds belong to candidates that are not chosen: with
// zero_signs_wait(n) before the n candidates are scored, each with Zero_candidate set to its
// index while it is scored alone on the step's data (no other candidate's scoring may reorder
// that data), the search leaves that sign, and settle_zero_sign(i) finds it for the chosen
// candidate i, before anything changes the data. A candidate's counts and value do not depend
// on the sign. Zero_candidate -1 (the default): the sign is found at once.
extern thread_local int Zero_candidate;
void zero_signs_wait(int n);
void settle_zero_sign(int i);
symbol_t *best_symbol(gsym_t *gsym, symbol_t *cl, DATA *data, double old_info, ex_count_t oldp,
                      ex_count_t oldn, ex_count_t *pos, ex_count_t *neg);
void compute_field_stats(symbol_t *cl, int attr_index, DATA *data);
int n_visited_symbols();
symbol_t *visited_symbol(int i);
void pos_field_stat(symbol_t *s, ex_count_t *p, ex_count_t *n);
void neg_field_stat(symbol_t *s, ex_count_t *p, ex_count_t *n);
double pos_symbol_gain(symbol_t *s, double old_info);
double neg_symbol_gain(symbol_t *s, double old_info);
// Releases the per-value tables and the threshold pairs, and re-arms the one-time warnings.
void reset_field_stats();

#endif
