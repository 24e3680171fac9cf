// The tokenizer shared by every text reader: one open input, a full mode with numbers,
// punctuation and comments, and a word mode; tokens are atoms.
#ifndef LEX_H
#define LEX_H

#include "vintrel.h"

int lex_open(const char *name); // null: standard input
void lex_close();
atom_t *lex();      // null at end of input
atom_t *lex_word(); // null at end of input
atom_t *safe_lex();
atom_t *safe_lex_word();
void lex_verify(const atom_t *tok, const symbol_t *s);
atom_t *last_lex();
int lex_line();
const char *lex_file();

#endif
