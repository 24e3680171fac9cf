// The fast layer's own header, for its files alone (mdb_cols, mdb_sorted, mdb_rows): the run's
// table and the searches' column set as they share them, and what each file does when the
// table is made or released or the classes change their order. Only mdb_cols writes the table
// and the searches' rows; the others read them.
#ifndef MDB_TABLE_H
#define MDB_TABLE_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <unordered_map>
#include <vector>
#include "mdb.h"
#include "mdb_cols.h"
#include "memory.h"

// The table's values of one attribute, one per row in row order, in the narrowest of the three
// cell forms (mdb_cols.h) that gives every value back exactly (table_value).
struct table_col_t {
    cells_form_t form;
    aval_t *whole;
    uint32_t *cell;
    std::vector<symbol_t *> syms;
    std::unordered_map<symbol_t *, uint32_t> place; // of the symbols, once they are many
};

// The kind of a value read as an int: NO_FIELD lies outside the values of attr_kind_t.
inline int kind_of(const aval_t &v) {
    int k;
    memcpy(&k, reinterpret_cast<const char *>(&v) + offsetof(aval_t, kind), sizeof k);
    return k;
}

// The example of each row of the table: its instance (its label's code is in Row_code, and
// row_label gives the label back; its weight is in Table_wt).
struct row_key_t {
    vec_t *inst;
};

// The column copies of one sequence of instances, that of a dataset in its order.
struct column_set_t {
    vec_t **inst; // the sequence, n of room entries; null when every example has its row
    int *row;     // the row of each in the table, -1 for none
    int n, room;
    aval_t **whole;      // per attribute, room whole values; null until first made
    uint32_t **cell;     // per attribute, room cells in the table's form; null until made
    column_t *col;       // per attribute, the column as its readers take it
    char *made;          // per attribute: the column holds the current sequence
    int narrow;          // every example has its row: columns take the table's cell forms
    unsigned used;       // when last asked for, for the choice of the counting set to reuse
    const void *space;   // the storage of the dataset last matched
    unsigned long moves; // Example_changes when last matched
};

// The table, while Keeping: Table_rows values per attribute (Fields of them), and the example
// of each row and its weight.
extern int Keeping, Fields, Table_rows;
extern table_col_t *Table;

// The value of row r of attribute a.
inline aval_t table_value(int a, int r) {
    const table_col_t &c = Table[a];
    if (c.form == NUMBER_CELLS) return number_cell(c.cell[r]);
    if (c.form == SYMBOL_CELLS) return symbol_cell(c.syms.data(), c.cell[r]);
    return c.whole[r];
}
extern row_key_t *Table_key;
// The weight of each row; null when every weight is 1.
extern float *Table_wt;
// Each row's label code plus one (0 for the code 255, which the rows past the 255th distinct
// label share), and the map of a code plus one to the label's present class
// index plus one (0 for a label that is no class). A table that serves one run takes the
// present class order for its codes whenever the order changes (so that the map is the
// identity but for labels that are no class, and the orders are made afresh); a table shared by
// the runs of a cross-validation keeps its codes and orders, and only the map follows.
extern uint8_t *Row_code;
extern uint8_t Entry_class[256];
extern int Codes_are_classes; // Entry_class maps every code of the table to itself

// The present class index of row r's label (-1 for none).
int row_class(int r);
// The label of row r.
symbol_t *row_label(int r);

// The rows of the searches' set's sequence, one bit per row. Search_plain: every example of the
// sequence has its own row, the label and weight of its row, and a whole weight of at least 0,
// with a sum of at most 2^24 (so that sums of weights are exact in any order). Stamp counts the
// sequences recorded, Removals the examples that left the sequence since it was recorded.
// Member_version changes whenever the members do (never repeating, across runs too).
extern uint64_t *Member;
extern unsigned long Member_version;
extern unsigned Stamp;
extern int Search_plain;
extern unsigned long Removals;

inline int is_member(int r) {
    return Member[r >> 6] >> (r & 63) & 1;
}

// Words of a bitmap of the table's rows, a word per 64 rows.
inline int row_words() {
    return Table_rows / 64 + 1;
}

template <class T>
inline T *zeroed(int n) {
    return static_cast<T *>(safe_calloc((size_t)(n > 0 ? n : 1), sizeof(T)));
}

template <class T>
inline void release(T *&p) {
    safe_free(p);
    p = nullptr;
}

// Of mdb_cols: whether every row and class index fits in the key of a sorted entry; makes
// the class indexes of the rows those of the present order of the classes; the searches' set,
// holding data's sequence (recorded afresh for another).
int keys_fit();
void follow_class_order();
column_set_t *search_set(DATA *data);

// Of mdb_sorted: the table's values of attribute a in sorted order, made when first asked for,
// and whether they are plain (no NaN, set or symbol that is no value); the sorted orders'
// room made for a new table (unit: every weight of it is 1) and released; the orders made with
// the classes' former order dropped.
// The orders' entries hold codes in their keys; the sorted numbers of a sequence, class
// indexes. sorted_run_ended lets go of what a run made (the sorted numbers); with keep_orders
// the orders stay when the classes change their order.
int make_order(int a);
void sorted_made(int unit);
void sorted_released();
void sorted_run_ended();
void sorted_classes_changed(int keep_orders);

// Of mdb_rows: the bitmaps released, and those of the classes dropped; the bitmaps of the
// value symbols of attribute a, whose values are plain (make_order), made when first asked
// for: the symbols in the order of their indexes, each with the bitmap of its rows.
struct value_rows_t {
    int made;
    std::vector<symbol_t *> syms;
    std::vector<uint64_t> bits; // syms.size() bitmaps one after another
};
void rows_released();
void rows_classes_changed();
value_rows_t &value_rows(int a);

#endif
