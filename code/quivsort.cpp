// The library sort: Bentley and McIlroy's engineered quicksort with insertion sort for small
// arrays, median-of-three or pseudo-median-of-nine pivots and split-end partitioning; its
// stack depth is at most log2 n, and a range whose partitions pass the depth limit (an input
// built against the pivot choice) is finished by heapsort, so no input takes quadratic time.
#include <stdint.h>
#include <string.h>
#include "quivsort.h"

typedef int (*cmp_f)(const void *, const void *);

// How items are exchanged: 0 single 4-byte word, 1 runs of 4-byte words, 2 bytes.
static int swap_mode(const char *a, size_t es) {
    if (((uintptr_t)a | es) % sizeof(int32_t)) return 2;
    return es > sizeof(int32_t) ? 1 : 0;
}

// Exchanges the n bytes at a and b, word by word (modes 0 and 1) or byte by byte (mode 2).
static void swapfunc(char *a, char *b, size_t n, int swaptype) {
    if (swaptype <= 1) {
        for (; n > 0; a += 4, b += 4, n -= 4) {
            int32_t t;
            memcpy(&t, a, 4);
            memcpy(a, b, 4);
            memcpy(b, &t, 4);
        }
    } else {
        for (; n > 0; a++, b++, n--) {
            char t = *a;
            *a = *b;
            *b = t;
        }
    }
}

static inline void swap_items(char *a, char *b, size_t es, int swaptype) {
    if (swaptype == 0) {
        int32_t t, u;
        memcpy(&t, a, 4);
        memcpy(&u, b, 4);
        memcpy(a, &u, 4);
        memcpy(b, &t, 4);
    } else {
        swapfunc(a, b, es, swaptype);
    }
}

static inline void vecswap(char *a, char *b, size_t n, int swaptype) {
    if (n > 0) swapfunc(a, b, n, swaptype);
}

template <class Cmp>
static inline char *median_of_3(char *x, char *y, char *z, Cmp cmp) {
    if (cmp(x, y) < 0) {
        if (cmp(y, z) < 0) return y;
        return cmp(x, z) < 0 ? z : x;
    }
    if (cmp(y, z) > 0) return y;
    return cmp(x, z) <= 0 ? x : z;
}

char *med3(char *x, char *y, char *z, int (*cmp)(const void *, const void *)) {
    return median_of_3(x, y, z, cmp);
}

static inline size_t min_size(size_t a, size_t b) {
    return a < b ? a : b;
}

long Sort_fallbacks = 0;
int Sort_depth_bound = 1;

// Heapsort of the n items at a: the worst-case n log n finish of a range whose partitions went
// too deep. Item k's children are items 2k+1 and 2k+2; the largest item rises to the root.
template <class Cmp>
static void sift_down(char *a, size_t root, size_t n, size_t es, Cmp cmp, int swaptype) {
    for (size_t child; (child = 2 * root + 1) < n; root = child) {
        if (child + 1 < n && cmp(a + child * es, a + (child + 1) * es) < 0) child++;
        if (cmp(a + root * es, a + child * es) >= 0) return;
        swap_items(a + root * es, a + child * es, es, swaptype);
    }
}

template <class Cmp>
static void heap_sort(char *a, size_t n, size_t es, Cmp cmp, int swaptype) {
    __atomic_fetch_add(&Sort_fallbacks, 1, __ATOMIC_RELAXED); // searches sort on several threads
    for (size_t k = n / 2; k-- > 0;) sift_down(a, k, n, es, cmp, swaptype);
    for (size_t m = n - 1; m > 0; m--) {
        swap_items(a, a + m * es, es, swaptype);
        sift_down(a, 0, m, es, cmp, swaptype);
    }
}

// Sorts the n items at a; depth is the number of partitions still allowed on the way down.
// Of the two parts a partition leaves, the smaller is sorted by recursion and the larger by
// the next round of the loop, so the stack holds at most log2 n calls. The parts are disjoint,
// so the order in which they are sorted changes neither the comparisons made within each nor
// the result. With a key, only the part that holds the items equal to it is sorted on (none
// once the pivot equals it), with the same depth as in the full sort. Pivot_moves makes items of
// one word take the way of longer items (the pivot moved to item 0, not copied), so that they
// end in the order longer items keyed by them would.
template <class Cmp, bool Pivot_moves = false>
static void sort_range(char *a, size_t n, size_t es, Cmp cmp, int depth, const void *key) {
    for (;;) {
        int swaptype = swap_mode(a, es);
        if (n < 7) {
            for (size_t m = 1; m < n; m++)
                for (char *pl = a + m * es; pl > a && cmp(pl - es, pl) > 0; pl -= es)
                    swap_items(pl, pl - es, es, swaptype);
            return;
        }
        if (depth-- == 0 && Sort_depth_bound) {
            heap_sort(a, n, es, cmp, swaptype);
            return;
        }
        char *pm = a + (n / 2) * es;
        if (n > 7) {
            char *pl = a;
            char *pn = a + (n - 1) * es;
            if (n > 40) {
                size_t d = (n / 8) * es;
                pl = median_of_3(pl, pl + d, pl + 2 * d, cmp);
                pm = median_of_3(pm - d, pm, pm + d, cmp);
                pn = median_of_3(pn - 2 * d, pn - d, pn, cmp);
            }
            pm = median_of_3(pl, pm, pn, cmp);
        }
        // Mode 0 compares against a copy of the pivot; otherwise the pivot moves to item 0.
        int32_t pivot_copy;
        const char *pv;
        if (swaptype != 0 || Pivot_moves) {
            swap_items(a, pm, es, swaptype);
            pv = a;
        } else {
            memcpy(&pivot_copy, pm, 4);
            pv = reinterpret_cast<const char *>(&pivot_copy);
        }
        // Item indices; pc may reach -1.
        ptrdiff_t pa = 0, pb = 0, pc = (ptrdiff_t)n - 1, pd = (ptrdiff_t)n - 1;
        for (;;) {
            int r;
            while (pb <= pc && (r = cmp(a + pb * es, pv)) <= 0) {
                if (r == 0) {
                    swap_items(a + pa * es, a + pb * es, es, swaptype);
                    pa++;
                }
                pb++;
            }
            while (pc >= pb && (r = cmp(a + pc * es, pv)) >= 0) {
                if (r == 0) {
                    swap_items(a + pc * es, a + pd * es, es, swaptype);
                    pd--;
                }
                pc--;
            }
            if (pb > pc) break;
            swap_items(a + pb * es, a + pc * es, es, swaptype);
            pb++;
            pc--;
        }
        int side = key ? cmp(key, pv) : 0; // before the pivot's item moves
        size_t s = min_size(pa, pb - pa);
        vecswap(a, a + (pb - s) * es, s * es, swaptype);
        s = min_size(pd - pc, n - 1 - pd);
        vecswap(a + pb * es, a + (n - s) * es, s * es, swaptype);
        size_t left = pb - pa, right = pd - pc;
        char *right_start = a + (n - right) * es;
        if (key) {
            if (side == 0) return;
            if (side > 0) a = right_start;
            n = side < 0 ? left : right;
        } else if (left <= right) {
            if (left > 1) sort_range<Cmp, Pivot_moves>(a, left, es, cmp, depth, key);
            a = right_start;
            n = right;
        } else {
            if (right > 1) sort_range<Cmp, Pivot_moves>(right_start, right, es, cmp, depth, key);
            n = left;
        }
        if (n <= 1) return;
    }
}

// The partition depth allowed: twice log2 n and ten more, generous enough that ordinary
// inputs never reach it (random ones go about 1.5 log2 n deep, reversed ones 2 log2 n for small
// n), so their order of equal items is that of the quicksort alone; inputs built against the
// pivot choice reach it and are finished in n log n time.
static int depth_limit(size_t n) {
    int lg = 0;
    while (n >>= 1) lg++;
    return 2 * lg + 10;
}

extern "C" void qsort(void *base, size_t n, size_t es, cmp_f cmp) {
    sort_range(static_cast<char *>(base), n, es, cmp, depth_limit(n), nullptr);
}

void qsort_part(void *base, size_t n, size_t es, cmp_f cmp, const void *key) {
    sort_range(static_cast<char *>(base), n, es, cmp, depth_limit(n), key);
}

// The comparison of items by the float at offset: -1, 1 or 0 (when neither is below the other,
// as for equal numbers, both zeros and a NaN), compiled into the sort.
struct by_float_t {
    size_t offset;
    int operator()(const void *a, const void *b) const {
        float x, y;
        memcpy(&x, static_cast<const char *>(a) + offset, sizeof x);
        memcpy(&y, static_cast<const char *>(b) + offset, sizeof y);
        return x < y ? -1 : x > y ? 1 : 0;
    }
};

void qsort_by_float(void *base, size_t n, size_t es, size_t offset) {
    sort_range(static_cast<char *>(base), n, es, by_float_t{offset}, depth_limit(n), nullptr);
}

void qsort_part_by_float(void *base, size_t n, size_t es, size_t offset, const void *key) {
    sort_range(static_cast<char *>(base), n, es, by_float_t{offset}, depth_limit(n), key);
}

void qsort_part_floats_as_items(float *v, size_t n, const float *key) {
    sort_range<by_float_t, true>(reinterpret_cast<char *>(v), n, sizeof(float), by_float_t{0},
                                 depth_limit(n), key);
}
