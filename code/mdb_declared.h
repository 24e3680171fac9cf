// What the names file declared (its classes, and the values of each attribute it gave a value
// list), and the warnings for data that goes beyond it: a class or a listed attribute's value
// that the names file does not declare (once per symbol, at the input's file and line), and
// numbers arriving for an attribute declared with a single value, which is what a misspelt
// kind ("continous") makes of a numeric attribute (once per attribute). Warnings change
// nothing: the data are registered as before.
#ifndef MDB_DECLARED_H
#define MDB_DECLARED_H

#include "mdb.h"

// After a names file was read: remembers its name, its classes and every attribute's value
// list as they stand now. forget_declared_schema: nothing is declared (no names file read).
void note_declared_schema(const char *names_file);
void forget_declared_schema();

// The names file that was read (null when none), and the number of classes it declares.
const char *declared_names_file();
int n_declared_classes();

// Called when the data register the class s (appended to the class list).
void check_declared_class(const symbol_t *s);
// Called for the symbolic value v of attribute i, registered at value index index, for every
// value the data hold (so the test is inline): Declared_limit[i] is the number of values that
// attribute i declares, or INT_MAX when it declares none, for the first N_declared_limits
// attributes.
extern const int *Declared_limit;
extern int N_declared_limits;
void undeclared_value(int i, const symbol_t *v);
inline void check_declared_value(int i, int index, const symbol_t *v) {
    if (i < N_declared_limits && index >= Declared_limit[i]) undeclared_value(i, v);
}

#endif
