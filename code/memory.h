// Allocation that never returns failure: out of memory ends the program.

#ifndef MEMORY_H
#define MEMORY_H

#include <stddef.h>

void *safe_calloc(size_t n, size_t size);
void safe_free(void *p);

#endif
