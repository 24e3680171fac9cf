// The library sort: Bentley and McIlroy's engineered quicksort with insertion sort for small
// arrays, median-of-three or pseudo-median-of-nine pivots and split-end partitioning.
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

char *med3(char *x, char *y, char *z, int (*cmp)(const void *, const void *)) {
    if (cmp(x, y) < 0) {
        if (cmp(y, z) < 0) return y;
        return cmp(x, z) < 0 ? z : x;
    }
    if (cmp(y, z) > 0) return y;
    return cmp(x, z) <= 0 ? x : z;
}

static inline size_t min_size(size_t a, size_t b) {
    return a < b ? a : b;
}

extern "C" void qsort(void *base, size_t n, size_t es, cmp_f cmp) {
    char *a = static_cast<char *>(base);
    // The second recursive call is made by looping, which keeps the order of comparisons.
    for (;;) {
        int swaptype = swap_mode(a, es);
        if (n < 7) {
            for (size_t m = 1; m < n; m++)
                for (char *pl = a + m * es; pl > a && cmp(pl - es, pl) > 0; pl -= es)
                    swap_items(pl, pl - es, es, swaptype);
            return;
        }
        char *pm = a + (n / 2) * es;
        if (n > 7) {
            char *pl = a;
            char *pn = a + (n - 1) * es;
            if (n > 40) {
                size_t d = (n / 8) * es;
                pl = med3(pl, pl + d, pl + 2 * d, cmp);
                pm = med3(pm - d, pm, pm + d, cmp);
                pn = med3(pn - 2 * d, pn - d, pn, cmp);
            }
            pm = med3(pl, pm, pn, cmp);
        }
        // Mode 0 compares against a copy of the pivot; otherwise the pivot moves to item 0.
        int32_t pivot_copy;
        const char *pv;
        if (swaptype != 0) {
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
        size_t s = min_size(pa, pb - pa);
        vecswap(a, a + (pb - s) * es, s * es, swaptype);
        s = min_size(pd - pc, n - 1 - pd);
        vecswap(a + pb * es, a + (n - s) * es, s * es, swaptype);
        size_t left = pb - pa, right = pd - pc;
        if (left > 1) qsort(a, left, es, cmp);
        if (right <= 1) return;
        a += (n - right) * es;
        n = right;
    }
}
