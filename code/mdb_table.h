// The fast layer's own header, for its files alone (mdb_cols, mdb_sorted, mdb_rows): the run's
// table and the searches' column set as they share them, and what each file does when the
// table is made or released or the classes change their order. Only mdb_cols writes the table
// and the searches' rows; the others read them.
#ifndef MDB_TABLE_H
#define MDB_TABLE_H

#include <stdint.h>
#include "mdb.h"
#include "memory.h"

// The example of each row of the table: its instance, label and class index (its weight is
// in Table_wt).
struct row_key_t {
    vec_t *inst;
    symbol_t *lab;
    int cls;
};

// The column copies of one sequence of instances, that of a dataset in its order.
struct column_set_t {
    vec_t **inst; // the sequence, n of room entries
    int *row;     // the row of each in the table, -1 for none
    int n, room;
    aval_t **col;        // per attribute, room values; null until first made
    char *made;          // per attribute: the column holds the current sequence
    unsigned used;       // when last asked for, for the choice of the counting set to reuse
    const void *space;   // the storage of the dataset last matched
    unsigned long moves; // Example_changes when last matched
};

// The table, while Keeping: Table_rows values per attribute (Fields of them), and the example
// of each row and its weight.
extern int Keeping, Fields, Table_rows;
extern aval_t **Table;
extern row_key_t *Table_key;
extern float *Table_wt;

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
int make_order(int a);
void sorted_made(int unit);
void sorted_released();
void sorted_classes_changed();

// Of mdb_rows: the bitmaps released, and those of the classes dropped.
void rows_released();
void rows_classes_changed();

#endif
