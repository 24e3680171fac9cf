// Grammar completion with default definitions from the schema, and indexing of the
// grammar for the refinement operator.
#ifndef GRAMAUX_H
#define GRAMAUX_H

#include "mdb.h"

extern int Eq_negations;
extern int Set_negations;
extern int N_suppressed_terms;
extern int N_eff_terms;
extern int N_nonterms;
extern symbol_t **Nonterm;
extern int *Lo_rule;
extern int *Hi_rule;
extern char *Derives_emptystr;

int complete_grammar(DATA *data);
int index_grammar(DATA *data);
void print_grammar_indices();
// Releases the index tables and sets the completion settings back to their defaults.
void reset_grammar_index();

#endif
