// The sorted orders of the run's table: each attribute's values in sorted order, and those of
// the searches' dataset picked out of them, for the threshold and symbol searches.
#ifndef MDB_SORTED_H
#define MDB_SORTED_H

#include <stdint.h>
#include "mdb.h"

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
// One run of equal numbers of a sorted column: the number, and the weights of its entries and
// of those before: in all (the high 32 bits of pt) and of the class (the low 32 bits), whole
// numbers.
struct sorted_run_t {
    uint64_t pt;
    float val;
};
// The entries of a numeric attribute for a search's dataset as runs, nr of them in order of
// value: whether they hold zeros of both signs (mixed), and the version of the entries (as
// sorted_column's).
struct sorted_runs_t {
    const sorted_run_t *run;
    int nr;
    int mixed;
    unsigned long version;
};
// The runs of numeric attribute a of data (a search's dataset, as sorted_column takes it) for
// the class of index want, counted over the table's order of a through the rows of data,
// where that takes the place of sorted_column's copy: for a sequence of more than a fourth of
// the table, on an attribute whose numbers repeat (16 entries to a number or more). 0 where
// it does not (sorted_column then gives the entries). 2 when the entries are still at version
// have: out is left as it is. Else 1, and the runs are this thread's until its next call.
int order_runs(DATA *data, int a, int want, unsigned long have, sorted_runs_t *out);
// Counts ahead, side by side, the runs that order_runs will count for the threshold searches on
// the numeric attributes attrs (na of them) of data for the class of index want, splitting each
// attribute's order into parts at changes of number so that the parts of all fill the threads:
// order_runs then joins an attribute's parts, in order, adding to each part's sums those of the
// parts before (whole numbers, so the runs are those it would count). For the calling thread
// outside any task, before the searches; it does nothing where the searches would not count
// over the orders, or where each attribute would be one part.
void runs_in_parts(DATA *data, int want, const int *attrs, int na);
// runs_in_parts in steps, for a piece that runs the parts and the searches together: plans the
// parts (the number of them, 0 for none), each then run once by run_planned_part(t) on any
// thread, which gives the attribute whose parts have all run once it ran the last of them
// (else -1): its searches may begin then, on that thread. Parts_planned(a): whether plan_parts
// planned parts for attribute a that are still to run (read before the piece).
int plan_parts(DATA *data, int want, const int *attrs, int na);
int run_planned_part(int t);
int parts_planned(int a);
// The value symbol of an entry of sorted_column for symbolic attribute a.
symbol_t *sorted_symbol(int a, const sorted_entry_t *e);

#endif
