// Allocation counter of the benchmarks: the program's malloc, calloc and realloc forward to the
// C library's and count the calls made while counting is switched on. Sanitizer builds keep
// their own allocator and count nothing. Include it in one source of a benchmark program.
#ifndef ALLOC_COUNT_H
#define ALLOC_COUNT_H

#include <stddef.h>

static long N_allocs = 0;
static bool Counting = false;

#if !defined(__SANITIZE_ADDRESS__)
extern "C" void *__libc_malloc(size_t n);
extern "C" void *__libc_calloc(size_t n, size_t sz);
extern "C" void *__libc_realloc(void *p, size_t n);
extern "C" void *malloc(size_t n) {
    if (Counting) N_allocs++;
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t sz) {
    if (Counting) N_allocs++;
    return __libc_calloc(n, sz);
}
extern "C" void *realloc(void *p, size_t n) {
    if (Counting) N_allocs++;
    return __libc_realloc(p, n);
}
#endif

#endif
