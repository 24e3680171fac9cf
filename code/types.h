// Printing of symbols and atoms, quoted where the name would not read back as one word.

#ifndef TYPES_H
#define TYPES_H

#include <stdio.h>
#include "vintrel.h"

int needs_quote(const char *str);
void fprint_symbol(FILE *fp, const symbol_t *s);
void fprint_atom(FILE *fp, const atom_t *a);

// Writes x as printf's "%g" does into buf (Format_g_size bytes), zero-terminated;
// returns the length. Fast for single-precision values, the numbers of datasets.
const int Format_g_size = 32;
int format_g(char *buf, double x);
void show_symbol(const symbol_t *s);
void show_atom(const atom_t *a);

#endif
