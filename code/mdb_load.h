// The data-file reader with its schema-driven and unconstrained example readers, and
// the writers of datasets, examples and values.
#ifndef MDB_LOAD_H
#define MDB_LOAD_H

#include <stdint.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "mdb.h"

DATA *ld_data(const char *file); // null file: standard input
example_t *ld_example(atom_t *tok);
example_t *ld_unconstrained_example(atom_t *tok);
// Whether ld_data reads an example written plainly (one name, number or "?" per field, each
// one its attribute takes as it stands) in one pass instead of token by token, with the same
// result (default 1; 0 for tests that compare the two).
extern int Plain_records;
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
// One attribute's values for every row of a dataset handed over as columns (ld_columns), by
// the kind of its attribute: numbers (NaN missing), codes into the table names (-1 missing), or
// sets as runs of codes (row i: codes[offsets[i]] up to codes[offsets[i + 1]]) with a missing
// flag per row. Ignored attributes have no column.
struct data_column_t {
    attr_kind_t kind = IGNORE;
    std::vector<double> num;
    std::vector<int32_t> codes;
    std::vector<int64_t> offsets;
    std::vector<uint8_t> missing;
    std::vector<std::string> names;
    // The first row whose number single precision cannot hold (-1: none), with its text.
    int64_t unheld_row = -1;
    std::string unheld_text;
};
// Whether column c has one value for each of n rows and every code and run lies inside its
// tables.
bool column_fits(const data_column_t &c, size_t n);
// A dataset of n rows in the current schema from the columns of its non-ignored attributes,
// in attribute order: each row made into an example as ld_example makes one (ignored
// attributes missing), labelled by the class names (none: a number label, unregistered),
// weighed by weights (none: 1), and checked, registered and stored as ld_data does; reports
// on row i name it as line i + 1 of the input X. Columns that do not match the schema, a
// number single precision cannot hold and a total weight beyond Max_total_weight are fatal
// errors naming the column (or sample_weight) and the row.
DATA *ld_columns(const std::vector<data_column_t> &cols, size_t n,
                 const std::vector<int32_t> *labels, const std::vector<std::string> *class_names,
                 const std::vector<float> *weights);
void fprint_data(FILE *fp, DATA *data);
void fprint_example(FILE *fp, example_t *ex);
void fprint_aval(FILE *fp, aval_t *av);

#endif
