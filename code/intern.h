// The process-wide table of interned symbols: one symbol_t per distinct text, whose
// address stays valid for the life of the process.
#ifndef INTERN_H
#define INTERN_H

#include "vintrel.h"

symbol_t *intern(const char *str);
void show_hashtab();
int hash_table_size(); // current bucket count (for tests)
int n_hashed();        // symbols interned so far

#endif
