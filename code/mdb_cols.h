// Column copies of the values of datasets, for the learner's many passes over one dataset.
#ifndef MDB_COLS_H
#define MDB_COLS_H

#include <stdint.h>
#include <vector>
#include "mdb.h"

// Counts every change to the order or content of example storage made by the dataset views'
// functions; the column sets rely on it to know a dataset unchanged.
extern unsigned long Example_changes;

// The kind a column gives the value of an attribute that an instance does not have.
const attr_kind_t NO_FIELD = (attr_kind_t)-1;

// Columns are kept only while keeping is on: the learner turns it on for a run over one
// dataset (copying its values into the table and giving each of its examples its row there),
// whose instances stay alive and unchanged meanwhile; null turns it off and releases them.
void keep_field_columns(DATA *data);

// The values of attribute a of the examples of data, in data order (NO_FIELD where an
// instance has no such field); null when columns are not kept or a is no attribute of the
// schema. searching: the caller is one of the searches of a refinement step, which will ask
// for every attribute of data; other callers (the counting passes) ask for a few.
const aval_t *data_column(DATA *data, int a, int searching);
// The column of attribute a (of the schema) for the dataset of the last data_column call that
// gave a column, which has not changed since: without comparing the dataset again.
const aval_t *same_data_column(int a);
// The column sets that hold data's sequence (one bit per set), for columns_remove.
unsigned column_sets_of(DATA *data);
// Follows k calls of swap_out_example(data, at[t]), t = 0 .. k-1 in turn, in the given sets of
// data's sequence: each time the last instance and its values move to position at[t] and the
// sequence loses its last position. Removal by swapping thereby keeps the sets of the dataset
// it shrinks, instead of copying them afresh.
void columns_remove(unsigned sets, const int *at, int k);
// After a removal followed with columns_remove: the given sets now hold data's sequence.
void columns_followed(unsigned sets, DATA *data);
// Whether columns are kept for data's sequence of instances already.
int has_data_columns(DATA *data);

// The table's values of attribute a, one per row in row order (table_rows() of them), or null
// when columns are not kept or a is no attribute of the schema. table_serial() tells the tables
// of successive runs apart: what is computed from one table holds for it alone.
const aval_t *table_column(int a);
int table_rows();
unsigned long table_serial();

// One example of a sorted column: its number of the attribute (for a symbolic attribute the
// index of its value symbol) and its key: its row in the table (the high 24 bits) and the index
// of its class plus one (the low 8 bits; 0 for a label that is no class). Its weight is that of
// its row: 1 when Sorted_weights is null, else Sorted_weights[row].
struct sorted_entry_t {
    float val;
    uint32_t key;
};
extern const float *Sorted_weights;

inline int entry_row(const sorted_entry_t &e) {
    return (int)(e.key >> 8);
}
inline int entry_lab(const sorted_entry_t &e) {
    return (int)(e.key & 255) - 1;
}
inline float entry_wt(const sorted_entry_t &e) {
    return Sorted_weights ? Sorted_weights[e.key >> 8] : 1.0f;
}

// The examples of data that have a number for attribute a, ordered by that number (for a
// symbolic attribute: those with a value symbol, grouped by it in the order of the symbols'
// indexes), the order within equal numbers unspecified; *n gets their number. Null unless sums
// over them give the same result in any order of equal numbers: every example of data has its
// row in the table and a whole weight of at least 0, the weights add up to at most 2^24, and
// no value of a in the table is a NaN, a set or a symbol that is no value. Zeros of both signs
// are one value: the negative ones come first.
// Data is taken as a search's dataset (as data_column with searching set). *version gets a
// number that changes whenever the entries of a change, and is never that of other entries.
const sorted_entry_t *sorted_column(DATA *data, int a, int *n, unsigned long *version);
// One value symbol of a symbolic attribute and the weights of the examples that have it: of
// the class (p) and of others (n).
struct symbol_count_t {
    symbol_t *sym;
    float p, n;
};
// The counts of the value symbols of symbolic attribute a among the examples of data, for the
// class of index want, in the order of the symbols' indexes, those no example has left out:
// counted in bitmaps of the table's rows, when sorted_column would give the values of a,
// every weight is 1 and data is large enough for the bitmaps to pay. 0 else. *version gets a
// number that changes whenever the examples counted do; when it is have, out is left as it is.
int symbol_counts(DATA *data, int a, int want, unsigned long have, std::vector<symbol_count_t> *out,
                  unsigned long *version);
// The counts of count_rule for the form whose row marks are form_rows (a bitmap of the table's
// rows, as the counting passes make them) on data, counted in bitmaps: when every weight of
// the table and of data is 1, every example of data has its own row and cl is a class (so that
// each sum is a whole number of examples, the same in any order). 0 else.
int rule_counts_by_rows(const uint64_t *form_rows, DATA *data, symbol_t *cl, int64_t *cov,
                        int64_t *uncov, int64_t *fp, int64_t *fn);
// The bitmaps that rule_counts_by_rows counts with: the rows of data (null unless it counts
// data, as above) and the rows of the class cl (null when cl is no class or no table is kept).
// Both stay valid until the next call of a function of this module.
const uint64_t *counted_data_rows(DATA *data);
const uint64_t *counted_class_rows(symbol_t *cl);
// Makes ready what the searches of a refinement step on data for the class cl share: the
// searches' set of columns holding data's sequence, the class order of the rows and the rows
// of the class. Afterwards, until data or the table changes, searches on different attributes
// of data may run at the same time on different threads.
void prepare_searches(DATA *data, symbol_t *cl);
// The value symbol of an entry of sorted_column for symbolic attribute a.
symbol_t *sorted_symbol(int a, const sorted_entry_t *e);

#endif
