// Per-class state of the learner: the class weights of a dataset and the class-ordering
// setting.
#ifndef MODEL_H
#define MODEL_H

#include "mdb.h"

extern order_t Class_ordering;
extern ex_count_t *Class_counts; // one entry per class, by class index
extern int N_class_counts;       // entries in Class_counts
extern double *Class_val;        // the key classes are ordered by, by class index

void count_classes(DATA *data);

concept_t *model(DATA *data); // learns a complete concept; the caller owns it
concept_t *model1(DATA *data);
void reorder_classes(DATA *data);
// Comparators of two entries of Classes by their Class_val, for the library sort.
int inc_class_val(const void *a, const void *b);
int dec_class_val(const void *a, const void *b);

// Returns the library to its state at start-up, so that one process can learn from several
// datasets with the results of fresh processes: the schema, the class list and every symbol's
// role (the symbols themselves stay interned), the class weights and keys, the grammar with
// its index tables, the refinement pool, the per-value statistics, every learner setting at
// its default (value function, costs, sampling, simplification, ordering, redundancy,
// negations, description-length factor), the error count, the lexer's input (closed) and
// the random generator (at its start-up seed). The trace level and the exit hook belong to
// the program and stay. Datasets and concepts made before keep their storage but refer to a
// schema that is gone: release them, do not use them. Calling it twice is harmless.
void reset_library();

#endif
