// A dataset from a table of text fields (a CSV file's header and rows, read by the program's
// own CSV reader): the kinds of its columns inferred, its classes and values given tokens by
// the name map, an optional stratified holdout split, and the names and data files written.
#ifndef CSVDATA_H
#define CSVDATA_H

#include <stdint.h>
#include <stdio.h>
#include <string>
#include <string_view>
#include <vector>
#include "mdb.h"

// The header's names and every row's fields, back to back in one byte store (a field is the
// bytes from the end of the one before it to its own end), row after row.
struct text_table_t {
    std::string file;                // the name in messages
    std::vector<std::string> header; // the column names
    int header_line = 1;             // the line of the file that holds the header
    std::vector<char> bytes;
    std::vector<size_t> ends;  // end of each field in bytes, row-major
    std::vector<int> row_line; // the line of the file where each row starts
    size_t ncols() const { return header.size(); }
    size_t nrows() const { return row_line.size(); }
    std::string_view field(size_t r, size_t c) const {
        size_t k = r * ncols() + c;
        size_t b = k ? ends[k - 1] : 0;
        return std::string_view(bytes.data() + b, ends[k] - b);
    }
};

// What the columns are for, by name; null or empty for the defaults (the class column is the
// last; no weights; no set-valued or ignored columns; no test file).
struct csv_options_t {
    const char *class_column = nullptr;
    const char *weight_column = nullptr;
    std::vector<std::string> set_columns, ignored_columns;
    double holdout = 0; // the fraction of each class drawn into the test file, 0 for none
};

// One attribute of the dataset: its column, its kind (CONTINUOUS, SYMBOL or SET), its values in
// the user's strings in order of first appearance, their tokens as the files write them
// (quoted where needed), and for a symbolic column each row's value (-1 missing). A value's
// position is found through an open-addressing table of positions (-1 empty), at most half
// full. A continuous column is plain when its every number is written as it stands.
struct csv_attr_t {
    size_t col;
    std::string name; // the token of the column's name
    attr_kind_t kind;
    bool plain;
    std::vector<std::string_view> values;
    std::vector<std::string> written;
    std::vector<int32_t> codes;
    std::vector<int32_t> slots;
};

struct csv_dataset_t {
    std::vector<csv_attr_t> attrs;
    size_t class_col = 0;
    long weight_col = -1;
    std::vector<std::string_view> classes; // in order of first appearance
    std::vector<std::string> class_written;
    std::vector<int32_t> labels; // each row's class (-1 missing)
    std::vector<char> in_test;   // each row's part of the split
    std::string map_lines;       // the "% name" lines of every changed name
};

// Whether a field is missing: empty, "?", "NA", "NaN" or "null".
bool missing_field(std::string_view f);
// Whether a field reads as a decimal number: an optional sign, digits with at most one point
// (at least one digit), and an optional exponent with digits.
bool number_field(std::string_view f);

// The dataset of the table. A column named twice, a column option naming no column, a weight
// that is no number or is negative, and a table without rows end the program with a message
// naming the file and line; a class column with a single value is warned about. With a holdout
// fraction, the split is drawn with random(), which the caller seeds.
void csv_dataset(const text_table_t &t, const csv_options_t &o, csv_dataset_t *d);
// The names file of the dataset; the data file of the rows of one part (in_test 0 or 1).
void write_csv_names(FILE *fp, const csv_dataset_t &d);
void write_csv_data(FILE *fp, const text_table_t &t, const csv_dataset_t &d, int part);

#endif
