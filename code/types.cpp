// Printing of symbols and atoms: names that would not read back as one word are written
// in single quotes; numbers with "%g".
#include <stdint.h>
#include <stdio.h>
#include "types.h"

static inline int is_letter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
static inline int is_digit(int c) {
    return c >= '0' && c <= '9';
}

// "?" and names made of a letter or "_" followed by letters, digits and "_" need no quotes.
int needs_quote(const char *str) {
    if (str[0] == '?' && str[1] == '\0') return 0;
    if (!is_letter(str[0]) && str[0] != '_') return 1;
    for (const char *p = str + 1; *p; p++)
        if (!is_letter(*p) && !is_digit(*p) && *p != '_') return 1;
    return 0;
}

// Written with fputs rather than a format: dataset writers print millions of symbols.
void fprint_symbol(FILE *fp, const symbol_t *s) {
    if (needs_quote(s->name)) {
        putc('\'', fp);
        fputs(s->name, fp);
        putc('\'', fp);
    } else {
        fputs(s->name, fp);
    }
}

void fprint_atom(FILE *fp, const atom_t *a) {
    if (a->nom)
        fprint_symbol(fp, a->nom);
    else
        fprintf(fp, "%g", (double)a->num);
}

void show_symbol(const symbol_t *s) {
    printf("<symbol %s type=%d indx=%d>", s->name, (int)s->kind, (int)s->index);
}

// Identities are addresses, printed in octal.
void show_atom(const atom_t *a) {
    if (a->nom)
        printf("<atom%lo:'%s'>", (unsigned long)(uintptr_t)a->nom, a->nom->name);
    else
        printf("<atom%lo:%.3f>", (unsigned long)(uintptr_t)a, (double)a->num);
}
