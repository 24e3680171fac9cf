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
