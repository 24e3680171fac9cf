// Allocation that never returns failure: out of memory is a fatal error.
// Storage is zero-filled.
#include <stdlib.h>
#include "memory.h"
#include "error.h"

void *safe_calloc(size_t n, size_t size) {
    void *p = calloc(n ? n : 1, size ? size : 1);
    if (!p) fatal("out of memory");
    return p;
}

void safe_free(void *p) {
    free(p);
}
