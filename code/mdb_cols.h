// The learner's table of a run's values and the column copies of datasets made from it, for the
// learner's many passes over one dataset.
#ifndef MDB_COLS_H
#define MDB_COLS_H

#include <stdint.h>
#include <string.h>
#include "mdb.h"

// Counts every change to the order or content of example storage made by the dataset views'
// functions; the column sets rely on it to know a dataset unchanged.
extern unsigned long Example_changes;

// The kind a column gives the value of an attribute that an instance does not have.
const attr_kind_t NO_FIELD = (attr_kind_t)-1;

// The cells of a column of values, in the narrowest of three forms that gives every value back
// exactly: whole values; for an attribute whose values are numbers that single precision holds
// (no NaN) or missing, the bits of each float or a mark (one of two NaNs no such number has); for
// an attribute whose values are symbols or missing, the place of each symbol in a list of the
// column's symbols or a mark. A missing value or an absent field comes back with a zero field,
// which no reader of the columns reads.
enum cells_form_t { WHOLE_CELLS = 0, NUMBER_CELLS = 1, SYMBOL_CELLS = 2 };
const uint32_t Missing_number = 0x7fc00001u, Absent_number = 0x7fc00002u;
const uint32_t Missing_symbol = 0xffffffffu, Absent_symbol = 0xfffffffeu;

inline aval_t number_cell(uint32_t bits) {
    aval_t v = {};
    float f;
    memcpy(&f, &bits, sizeof f);
    int number = bits != Missing_number && bits != Absent_number;
    v.kind = number ? CONTINUOUS : bits == Missing_number ? MISSING_VALUE : NO_FIELD;
    v.u.num = number ? (double)f : 0.0;
    return v;
}

inline aval_t symbol_cell(symbol_t *const *syms, uint32_t code) {
    aval_t v = {};
    int symbol = code < Absent_symbol;
    v.kind = symbol ? SYMBOL : code == Missing_symbol ? MISSING_VALUE : NO_FIELD;
    v.u.nom = symbol ? syms[code] : nullptr;
    return v;
}

// A column as its readers take it: its form, and its whole values or its cells (with the
// symbols their places index).
struct column_t {
    cells_form_t form;
    const aval_t *whole;
    const uint32_t *cell;
    symbol_t *const *syms;
};

// Readers of the values of each form, by their place in the column.
struct whole_reader {
    const aval_t *whole;
    aval_t operator()(int i) const { return whole[i]; }
    const void *at(int i) const { return &whole[i]; }
};
struct number_reader {
    const uint32_t *cell;
    aval_t operator()(int i) const { return number_cell(cell[i]); }
    const void *at(int i) const { return &cell[i]; }
};
struct symbol_reader {
    const uint32_t *cell;
    symbol_t *const *syms;
    aval_t operator()(int i) const { return symbol_cell(syms, cell[i]); }
    const void *at(int i) const { return &cell[i]; }
};

// Calls f with the reader of column c's form, so that the loops f runs are made once per form.
template <typename F>
inline auto by_form(const column_t &c, F f) {
    if (c.form == NUMBER_CELLS) return f(number_reader{c.cell});
    if (c.form == SYMBOL_CELLS) return f(symbol_reader{c.cell, c.syms});
    return f(whole_reader{c.whole});
}

// Columns are kept only while keeping is on: the learner turns it on for a run over one
// dataset (copying its values into the table and giving each of its examples its row there),
// whose instances stay alive and unchanged meanwhile; null turns it off and releases them.
// A table already made by share_field_table serves a run on any dataset whose examples all
// have their rows there; the end of that run keeps it.
void keep_field_columns(DATA *data);
// Makes the table of data, with the sorted order of each attribute, for several runs to come on
// parts of data (the folds of a cross-validation, forked workers sharing it as it stands): the
// examples of data get their rows now and keep them in every part. Returns 1 when it made the
// table, 0 when the table shared already holds data. Null releases the table.
int share_field_table(DATA *data);

// The values of attribute a of the examples of data, in data order (NO_FIELD where an
// instance has no such field), in the table's cell form when every example of data has its
// row there; null when columns are not kept or a is no attribute of the
// schema. searching: the caller is one of the searches of a refinement step, which will ask
// for every attribute of data; other callers (the counting passes) ask for a few.
const column_t *data_column(DATA *data, int a, int searching);
// The column of attribute a (of the schema) for the dataset of the last data_column call that
// gave a column, which has not changed since: without comparing the dataset again.
const column_t *same_data_column(int a);
// Makes the columns of the n attributes attrs (of the schema) for that dataset that are not made
// yet, in one pass side by side, so that same_data_column then only gives them; nothing when
// the copies would not run side by side.
void same_data_columns(const int *attrs, int n);
// The column sets that hold data's sequence (one bit per set), for columns_remove.
unsigned column_sets_of(DATA *data);
// Follows a removal from data's sequence (remove_marked_examples) in the given sets of it: of
// the sequence, the first kept places stay, where the example at place backs[t] moves to place
// holes[t], t = 0 .. m - 1; the examples of the holes and of the places from kept on but the
// backs leave. Removal by swapping thereby keeps the sets of the dataset it shrinks, instead of
// copying them afresh.
// The caller's own steps of the removal may run in the same piece of work as its first steps:
// beside.task for every t below beside.n, which must touch neither the column sets nor the
// members; a null task adds nothing.
struct beside_t {
    int n;
    void (*task)(void *ctx, int t);
    void *ctx;
};
void columns_remove(unsigned sets, int kept, const int *holes, const int *backs, int m,
                    beside_t beside = {});
// After a removal followed with columns_remove: the given sets now hold data's sequence.
void columns_followed(unsigned sets, DATA *data);
// Whether columns are kept for data's sequence of instances already.
int has_data_columns(DATA *data);

// Whether columns are kept and a is an attribute of the table. table_rows() counts the table's
// rows; table_serial() tells the tables of successive runs apart: what is computed from one
// table holds for it alone.
int table_has(int a);
int table_rows();
unsigned long table_serial();

#endif
