// The attribute schema: names-file reader, value registration, schema inference from
// examples, class registration, bag member numbering and the names writer.
#ifndef MDB_NAMES_H
#define MDB_NAMES_H

#include <stdio.h>
#include "mdb.h"

extern vec_t *Names;   // vector of attr_def_t
extern vec_t *Classes; // vector of atom_t
extern int N_values;
extern int Names_defined;

int ld_names(const char *file);
// The same from the open stream fp, which stays open, named name in messages (and as the
// names file that the undeclared-value warnings name).
int ld_names(FILE *fp, const char *name);
// Releases the schema and the class list and forgets every registered value: the state
// before the first names file or example.
void reset_names();
// The number of classes in Classes (0 before any is known).
int n_classes();
// The position of class symbol s in Classes, or -1 when s is null or not the class at the
// position its index names (a number label, a symbol that is no class).
int class_index(const symbol_t *s);
// The class at position k of Classes, or null when there is no such position.
symbol_t *class_of_index(int k);
int names_defined();
int n_symbolic_values();
int n_fields();
const char *field_name(int i);
int continuous_field(int i);
int symbolic_field(int i);
int set_field(int i);
int ignored_field(int i);
int suppressed_field(int i);
int attr_value_index(symbol_t *sym, attr_def_t *adefp);
int verify_infer_names(example_t *ex);
// Whether verify_infer_names, on the complete schema, takes the symbol v in field i as it
// stands: a value of attribute i already, with the value role and no report due; and the label
// s (null: a number): the missing mark or a class in the list, with the number 0. Neither
// changes anything, so that threads may ask side by side while no example is registered. What
// they say stays true until a class joins the list (n_classes() grows).
int quiet_value(int i, symbol_t *v);
int quiet_label(const symbol_t *s);
int n_different_field_values(int i, DATA *data);
void print_names();
void print_attr_def(attr_def_t *adefp);

int index_in_tree(symbol_t *sym, symbol_tree_t *tree);
symbol_tree_t *update_symbol_tree(symbol_t *sym, symbol_tree_t *tree, int pos, int *ins);
void free_symbol_tree(symbol_tree_t *tree);
void fshow_symbol_tree(FILE *fp, symbol_tree_t *tree);

#endif
