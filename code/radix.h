// The counting sort of records by a single-precision key field `val`, for the threshold
// searches: a sort by value whose order of equal values does not matter to the caller.
#ifndef RADIX_H
#define RADIX_H

#include <stdint.h>
#include <string.h>

// The order-preserving unsigned key of a float that is no NaN: negative numbers reversed below
// the positive ones.
inline uint32_t float_key(float f) {
    uint32_t b;
    memcpy(&b, &f, sizeof b);
    return b & 0x80000000u ? ~b : b | 0x80000000u;
}

// Sorts n records by val with three stable counting passes of 11, 11 and 10 bits of the key;
// scratch has room for n records.
template <class P>
void radix_sort_by_val(P *pr, P *scratch, int n) {
    static const int Shift[3] = {0, 11, 22};
    thread_local static int count[3][2048];
    memset(count, 0, sizeof count);
    for (int i = 0; i < n; i++) {
        uint32_t k = float_key(pr[i].val);
        for (int p = 0; p < 3; p++) count[p][(k >> Shift[p]) & 2047]++;
    }
    P *from = pr, *to = scratch;
    for (int p = 0; p < 3; p++) {
        int sum = 0;
        for (int b = 0; b < 2048; b++) {
            int c = count[p][b];
            count[p][b] = sum;
            sum += c;
        }
        for (int i = 0; i < n; i++)
            to[count[p][(float_key(from[i].val) >> Shift[p]) & 2047]++] = from[i];
        P *t = from;
        from = to;
        to = t;
    }
    // After an odd number of passes the sorted records are in the scratch space.
    memcpy(static_cast<void *>(pr), from, (size_t)n * sizeof(P));
}

#endif
