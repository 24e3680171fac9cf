// The searches over the sorted orders the fast layer keeps (mdb_sorted, mdb_rows): the sweep
// of the threshold search over sorted records with the bounds that let it value only a few
// candidates, and the groups of a symbolic attribute's values for the symbol search; and what
// the searches in data order (mdb_opt) share with them.
#ifndef MDB_KEPT_H
#define MDB_KEPT_H

#include <math.h>
#include <vector>
#include "mdb.h"

// One example of the threshold search: its value, its weight and whether it is of the class.
struct pair_t {
    float val;
    float wt;
    int lab;
};

// The class and weight of a pair, as of an entry of a sorted column: the sweep serves both.
inline int entry_lab(const pair_t &p) {
    return p.lab;
}
inline float entry_wt(const pair_t &p) {
    return p.wt;
}

// Whether the zeros among n records sorted by value with the counting sort (which puts every
// negative zero before every positive one) are of both signs.
template <class P>
inline int mixed_zeros(const P *pr, int np) {
    int lo = 0, hi = np; // the first record of a value of at least 0 (a zero of either sign)
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (pr[mid].val < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == np || pr[lo].val != 0 || !signbit(pr[lo].val)) return 0;
    hi = np; // the first record above 0
    for (int l = lo; l < hi;) {
        int mid = l + (hi - l) / 2;
        if (pr[mid].val <= 0)
            l = mid + 1;
        else
            hi = mid;
    }
    return !signbit(pr[hi - 1].val);
}

// The sweep of the threshold search over np records sorted by value (pairs, or the entries of a
// sorted column), of which num_pos and num_neg weigh the positives (lab want) and negatives:
// the best threshold for the test >= (ge) or <=, its counts in pos and neg. nonneg: no weight
// is negative; exact: the counts are whole numbers summed exactly.
template <class P>
float sweep(const P *pr, int np, int want, int ge, ex_count_t num_pos, ex_count_t num_neg,
            int nonneg, int exact, double old_info, ex_count_t oldp, ex_count_t oldn,
            ex_count_t *pos, ex_count_t *neg);
// Whether the last threshold this thread's sweep found is a value of the data (else 0, when no
// candidate was chosen or every weight is 0).
int threshold_of_data();

// The threshold search over the sorted numbers that the columns keep for data, when they do:
// the weights of the positives and negatives are summed in sorted order, which gives the sums
// of data order since every partial sum is exact. 0 when they are not kept. *zero: -1, or the
// threshold is a zero whose sign the library sort decides (zero_as_sorted, with last *zero).
int sweep_sorted(int a, int ge, symbol_t *cl, DATA *data, double old_info, ex_count_t oldp,
                 ex_count_t oldn, ex_count_t *pos, ex_count_t *neg, float *th, int *zero);

// The weights of a value symbol's examples of the class (p) and of others (n).
struct group_t {
    symbol_t *sym;
    ex_count_t p, n;
};
// The groups of the values of attribute a among the examples of data, for the class of index
// want, from bitmaps or from the sorted values; 0 when the columns keep neither.
int find_groups(int a, DATA *data, int want);
// The groups this thread's find_groups found last, in the order of the symbols' indexes, and
// the sums over all of them.
struct groups_view_t {
    const group_t *groups;
    int n;
    ex_count_t pos, neg;
};
groups_view_t found_groups();

// The zero that this thread's traced threshold searches print for a zero threshold (the sign
// the library sort gives it), set before a traced search.
void set_traced_zero(float zero);

// Releases the candidates and groups of this thread.
void reset_kept_searches();

#endif
