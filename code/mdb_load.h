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
void fprint_data(FILE *fp, DATA *data);
void fprint_example(FILE *fp, example_t *ex);
void fprint_aval(FILE *fp, aval_t *av);

#endif
