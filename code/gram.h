// Conditions (the operators, the hypothesis-file condition reader and both printers)
// and the grammar file (its rule readers, the loader and the grammar printer).
#ifndef GRAM_H
#define GRAM_H

#include <stdio.h>
#include "mdb.h"
#include "error.h"

extern const char *const Op_name[7];

void init_operator_symbols(); // interns the six operator symbols once per process
gsym_t *ld_gsym(FILE *fp);    // null at the end of the condition list or of the input
void fprint_gsym(FILE *fp, const gsym_t *sym);
void fshow_gsym(FILE *fp, const gsym_t *sym);
int contains_wildcard(const gsym_t *gsym);
// Next whitespace-separated word of the hypothesis file, of any length; null at the end of
// the input. The text stays valid until the next call.
const char *ld_hyp_word(FILE *fp);
// The position of the hypothesis file being read. From hyp_position(name) on, the reader
// publishes name and the line of its last word in Input_pos (a fresh stream starts at line
// 1), so that hyp_error and every other report locate themselves there; hyp_position(null)
// stops that (the caller restores Input_pos). hyp_error is a counted error, located while the
// position is published and a plain error otherwise.
void hyp_position(const char *name);
void hyp_error(const char *fmt, ...) PRINTF_LIKE(1);

extern vec_t *Grammar; // vector of grule_t
extern int Max_priority;

void ld_rule(atom_t *tok, vec_t *grammar);
void print_grammar();
int ld_grammar(const char *file, int is_default, DATA *data);
// The same from the open stream fp, which stays open, named name in messages; a null fp is no
// grammar file (the defaults, without a warning).
int ld_grammar(FILE *fp, const char *name, DATA *data);
// Releases the grammar; the operator and wildcard symbols get their roles again on the next
// load (after reset_symbol_roles has cleared them).
void reset_grammar();

#endif
