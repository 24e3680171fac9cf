// The check of the data's words against the grammar: a value or set member that is also a
// nonterminal of the current grammar is never used in a condition.
#ifndef GRAM_WORDS_H
#define GRAM_WORDS_H

// Warns once for each registered value of the schema whose symbol is a nonterminal of the
// grammar just loaded; returns the number of such values.
int warn_nonterminal_values();

#endif
