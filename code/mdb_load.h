// The data-file reader with its schema-driven and unconstrained example readers, and
// the writers of datasets, examples and values.
#ifndef MDB_LOAD_H
#define MDB_LOAD_H

#include <stdio.h>
#include "mdb.h"

DATA *ld_data(const char *file); // null file: standard input
example_t *ld_example(atom_t *tok);
example_t *ld_unconstrained_example(atom_t *tok);
// Releases a dataset with its examples' value and set vectors: for one read by ld_data, the
// blocks that hold them; for one made by hand, each example's own. (A view shares the
// storage of its dataset: it is released with free_vec.)
void free_dataset(DATA *data);
// The most the absolute weights of a dataset's examples may add up to (half the largest
// single-precision number, so that no count the learner sums in single precision can reach
// infinity), and the running check of that total: adds |w| to *total unless
// the sum would pass the limit, and says whether it did not. The data reader refuses the
// weight of an example that would pass it ("the total weight of the examples passes ...",
// counted, weight 0).
extern const double Max_total_weight;
bool add_to_total_weight(double *total, float w);
void fprint_data(FILE *fp, DATA *data);
void fprint_example(FILE *fp, example_t *ex);
void fprint_aval(FILE *fp, aval_t *av);

#endif
