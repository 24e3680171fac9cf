// Column copies of the values of datasets, for the learner's many passes over one dataset.
#ifndef MDB_COLS_H
#define MDB_COLS_H

#include "mdb.h"

// The kind a column gives the value of an attribute that an instance does not have.
const attr_kind_t NO_FIELD = (attr_kind_t)-1;

// Columns are kept only while keeping is on: the learner turns it on for a run over one
// dataset, whose instances stay alive and unchanged meanwhile; turning it off releases them.
void keep_field_columns(int on);

// The values of attribute a of the examples of data, in data order (NO_FIELD where an
// instance has no such field); null when columns are not kept or a is no attribute of the
// schema. searching: the caller is one of the searches of a refinement step, which will ask
// for every attribute of data; other callers (the counting passes) ask for a few.
const aval_t *data_column(DATA *data, int a, int searching);
// The column of attribute a (of the schema) for the dataset of the last data_column call that
// gave a column, which has not changed since: without comparing the dataset again.
const aval_t *same_data_column(int a);
// Whether columns are kept for data's sequence of instances already.
int has_data_columns(DATA *data);

#endif
