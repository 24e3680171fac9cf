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

// The number k of nonterminal s in the indexed grammar (its rules are Grammar positions
// Lo_rule[k] up to Hi_rule[k]), or -1 when s is no nonterminal with rules there.
int nonterm_number(const symbol_t *s);

int complete_grammar(DATA *data);
int index_grammar(DATA *data);
void print_grammar_indices();
// Releases the index tables and sets the completion settings back to their defaults.
void reset_grammar_index();

#endif
