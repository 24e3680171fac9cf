// Allocation that never returns failure: out of memory ends the program.

#ifndef MEMORY_H
#define MEMORY_H

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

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

// What print writes to the stream it is given, as a string; a stream that cannot be made is
// out of memory, which ends the program as every allocation does.
[[noreturn]] void out_of_memory();
template <typename F>
std::string printed_text(F print) {
    char *text = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&text, &len);
    if (!fp) out_of_memory();
    print(fp);
    fclose(fp);
    std::string s(text, len);
    free(text);
    return s;
}

#endif
