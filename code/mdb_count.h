// Matching of forms against examples and the weighted coverage counts built on it;
// the error rate of a concept.
#ifndef MDB_COUNT_H
#define MDB_COUNT_H

#include "mdb.h"
#include "mdb_holds.h"

int form_covers(vec_t *sform, vec_t *inst);
void count_rule(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pcov, ex_count_t *puncov,
                ex_count_t *pfp, ex_count_t *pfn);
void count_examples(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pos, ex_count_t *neg);
// Sets marks[i] (vmax(data) entries) to whether form covers example i of data: from the
// columns while the learner keeps them (only_kept: only when data's are kept already), else
// instance by instance.
void mark_covered(vec_t *form, DATA *data, unsigned char *marks, int only_kept);
// count_examples, leaving in marks whether form covers each example (as mark_covered).
void count_examples_marking(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pos, ex_count_t *neg,
                            unsigned char *marks);
void count_class_freq(symbol_t *cl, DATA *data, ex_count_t *p, ex_count_t *n);
void count_replaced_ruleset(vec_t *replace, int index, symbol_t *cl, vec_t *rules, DATA *data,
                            ex_count_t *pcov, ex_count_t *puncov, ex_count_t *pfp, ex_count_t *pfn);
double error_rate(concept_t *c, DATA *data);

#endif
