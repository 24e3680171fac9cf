// Dataset types: attribute kinds and definitions, value-index trees, attribute values,
// examples and datasets.
#ifndef MDB_H
#define MDB_H

#include "vintrel.h"

enum attr_kind_t { MISSING_VALUE = 0, SYMBOL = 1, CONTINUOUS = 2, SET = 3, IGNORE = 4 };

// Search tree from value symbol (by name) to its value index, kept balanced (an AA tree:
// level counts the left-hand steps to a leaf, 1 at the leaves), so a lookup or an insertion
// takes O(log n) steps whatever order the values come in.
struct symbol_tree_t {
    symbol_t *cont;
    int index;
    symbol_tree_t *left;
    symbol_tree_t *right;
    int level;
};

struct attr_def_t {
    symbol_t *name;
    attr_kind_t kind;
    vec_t *values; // vector of symbol_t *, in order of first registration
    symbol_tree_t *value_index;
    int isbag;
    int suppressed;
};

// Packed to 12 bytes (4-byte aligned): a dataset holds one per attribute per example.
struct __attribute__((packed, aligned(4))) aval_t {
    attr_kind_t kind;
    union {
        double num;
        symbol_t *nom;
        vec_t *set; // vector of symbol_t *
    } u;
};

// The value vectors and set vectors of a dataset read by ld_data are full (capacity equal to
// count) and live in the dataset's blocks: they are never grown or freed on their own
// (free_dataset releases them all).
struct example_t {
    vec_t *inst; // vector of aval_t, one per attribute
    atom_t lab;
    ex_count_t wt;
    // The example's row in the learner's table of values (mdb_cols), written for the examples
    // of a dataset when a learning run on it starts; a sample entry keeps it while its weight
    // is the example's own, and -1 marks an entry without one. Not part of any file.
    int row;
};

// A dataset: a vector of example_t.
typedef vec_t DATA;

#endif
