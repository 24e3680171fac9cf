// The size limits of a grammar the learner accepts. The refinement operator keeps every
// candidate body whole, with its whole derivation, so a right-hand side of many symbols, or a
// chain of many rules that each rewrite what the one before inserted, makes the candidates of
// one step cost memory and time that grow with the square of that size. A grammar beyond
// either limit is refused after indexing, before anything is learned.
#ifndef GRAMSIZE_H
#define GRAMSIZE_H

// The most symbols on the right-hand side of one grammar rule.
extern const int Max_rhs_symbols;
// The most rules one chain of refinement steps can apply below a nonterminal: along the
// nonterminals a rule's right-hand side names, a nonterminal counts 1, and a group of
// nonterminals that reach one another (recursion) counts its number of rules.
extern const int Max_derivation_depth;

// The depth of the indexed grammar's deepest chain (as above), and the nonterminal it starts
// from in *from (null without nonterminals).
int derivation_depth(const struct symbol_t **from);
// Reports a counted error for each limit the indexed grammar passes; 1 when it passes none.
int grammar_within_limits();

#endif
