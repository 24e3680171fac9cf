// Printing of symbols and atoms, quoted where the name would not read back as one word.

#ifndef TYPES_H
#define TYPES_H

#include <stdio.h>
#include "vintrel.h"

int needs_quote(const char *str);
void fprint_symbol(FILE *fp, const symbol_t *s);
void fprint_atom(FILE *fp, const atom_t *a);
void show_symbol(const symbol_t *s);
void show_atom(const atom_t *a);

#endif
