// The rows that Python hands over, as the columns of a dataset to be: added one column at a time
// and converted as each is added (so that Python holds at most one column of its own conversion at
// a time), with the labels and weights of a fit. A call that makes a dataset of them takes them
// over once, and lets them go as soon as the dataset holds their values.
#ifndef VINTREL_COLUMNS_H
#define VINTREL_COLUMNS_H

#include <stddef.h>
#include <stdint.h>
#include <vector>
#include "mdb_load.h"

struct column_set {
    size_t n_rows = 0;
    std::vector<data_column_t> cols; // the non-ignored attributes of the schema, in order
    std::vector<int32_t> labels;     // positions in the class list; empty: none given
    std::vector<float> weights;      // as the data reader reads them; empty: all 1
    bool taken = false;
};

// The columns, labels and weights of set, which no other call may take afterwards; throws
// when a call took them already.
column_set take_columns(column_set &set);

#endif
