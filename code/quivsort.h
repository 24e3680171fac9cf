// The library sort: an engineered quicksort whose order of comparisons, and so the order
// of equal items, is fixed. Every sort of the system goes through it.
#ifndef QUIVSORT_H
#define QUIVSORT_H

#include <stddef.h>

extern "C" void qsort(void *a, size_t n, size_t es, int (*cmp)(const void *, const void *));

// Sorts only as far as decides where the items equal to key end: afterwards they sit exactly
// where, and in the order in which, qsort would leave them, the others anywhere. Each
// partition follows the one part that holds them, so this takes time linear in n where qsort
// takes n log n.
void qsort_part(void *a, size_t n, size_t es, int (*cmp)(const void *, const void *),
                const void *key);

// qsort and qsort_part with the comparison of the float at offset in each item (-1 below, 1
// above, else 0: both zeros and a NaN compare equal), compiled into the sort: the same order,
// without a call per comparison.
void qsort_by_float(void *a, size_t n, size_t es, size_t offset);
void qsort_part_by_float(void *a, size_t n, size_t es, size_t offset, const void *key);
// The n floats v in the order that qsort_part_by_float gives items of more than one word whose
// floats they are, toward key (null: all sorted): the same comparisons and moves, on a third or
// less of the bytes.
void qsort_part_floats_as_items(float *v, size_t n, const float *key);

// The number of ranges the sort has finished by heapsort since the start of the process:
// those whose partitions passed the depth limit (exposed for tests).
extern long Sort_fallbacks;
// 1 (the default): the depth limit applies. 0: the plain quicksort, for the tests that craft
// the inputs the limit guards against.
extern int Sort_depth_bound;

// The median of three items as the sort chooses it (exposed for tests).
char *med3(char *x, char *y, char *z, int (*cmp)(const void *, const void *));

#endif
