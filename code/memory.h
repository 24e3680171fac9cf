// Allocation that never returns failure: out of memory ends the program.

#ifndef MEMORY_H
#define MEMORY_H

#include <stddef.h>
#include <string.h>

void *safe_calloc(size_t n, size_t size);
void safe_free(void *p);

// Makes a table of *size entries hold at least n, keeping the entries it holds (the new ones
// zero).
template <typename T>
void grow_table(T **table, int *size, int n) {
    if (*table && n <= *size) return;
    T *t = static_cast<T *>(safe_calloc((size_t)n, sizeof(T)));
    if (*table) {
        memcpy(t, *table, (size_t)*size * sizeof(T));
        safe_free(*table);
    }
    *table = t;
    *size = n;
}

#endif
