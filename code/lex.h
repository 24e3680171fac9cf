// The tokenizer shared by every text reader: one open input, a full mode with numbers,
// punctuation and comments, and a word mode; tokens are atoms.
#ifndef LEX_H
#define LEX_H

#include <stdio.h>
#include "vintrel.h"

// Opens a file for reading as fopen does, but a directory (which fopen opens and whose reads
// fail) is refused as a file that cannot be opened, with errno EISDIR.
FILE *open_for_reading(const char *name);
// Why the last open_for_reading (or lex_open) failed, for the end of a message: "" when the
// file does not exist, else ": " and the system's reason.
const char *open_failure_reason();
int open_failure_errno(); // the system's error number of that failure, 0 after a success

int lex_open(const char *name); // null: standard input
// Starts reading the open stream fp, which the caller keeps (lex_close leaves it open), named
// name in messages.
void lex_open_stream(FILE *fp, const char *name);
void lex_close();
atom_t *lex();      // null at end of input
atom_t *lex_word(); // null at end of input
// If the next full-mode token is the one-character symbol c ("," "." "(" ")" or "?"), reads
// it as lex() would and returns 1; otherwise reads nothing (white space aside) and returns 0.
int lex_skip(char c);
atom_t *safe_lex();
atom_t *safe_lex_word();
void lex_verify(const atom_t *tok, const symbol_t *s);
atom_t *last_lex();
int lex_line();
const char *lex_file();
long long lex_offset();     // bytes of the open input consumed so far
long long lex_input_size(); // size of the open input if it is a regular file, else -1

// The value that the full-mode reader gives the number written as text: an optional "-",
// digits, an optional fraction (a period and digits), an optional exponent ("e" or "E", an
// optional sign, then digits, none at all giving the exponent 0), accumulated in single precision
// exactly as a number token is read. *ok (if ok is not null) is 1 when the whole text is one such
// number; otherwise it is 0 and the result is the value of the leading number, or 0 when the text
// does not start with one. So "2.5" gives 2.5, while "2." "1e5x" " 1" ".5" and "inf" are not
// numbers of the reader.
float lex_number_value(const char *text, int *ok);

// A record written plainly, scanned whole in the input buffer so that a reader can take it
// in one pass: tokens separated by commas, then optionally ":" and a weight (a finite number
// not below 0), and a period, with white space between, each token a name, a number or "?"
// as full mode reads them (the first token a word of word mode
// when first_word is set). A name token keeps its text in the buffer with its length and
// its hash (as intern_hash_step builds it); nothing is interned until the reader takes it.
enum plain_kind_t { PLAIN_NAME, PLAIN_NUMBER, PLAIN_QMARK };
struct plain_token_t {
    const char *text; // PLAIN_NAME: the first character, in the input buffer
    uint32_t len, hash;
    float num; // PLAIN_NUMBER: the value, as lex() gives it
    plain_kind_t kind;
};
// A reader's own work on the records scanned ahead, done side by side in the parts that scan
// them: start(parts, bytes) runs on the calling thread before the parts of each block (bytes
// characters from the reader's place on) are scanned; then build(t, toks, n, weight) runs in
// part t (0 <= t < parts) for each record that part scans, and gives what lex_plain_record
// hands back with that record (data null: nothing). It may change nothing that another part
// or the reader looks at; no symbol is interned while the parts run.
struct plain_built_t {
    void *data, *more; // the builder's own
    int flags;
};
struct plain_builder_t {
    void (*start)(int parts, long long bytes);
    plain_built_t (*build)(int t, const plain_token_t *toks, int n, float weight);
};
// Scans the record ahead without consuming anything: its tokens (valid until the next read),
// their number in *n and its weight in *weight (1 when it has none); or null when the input
// ahead is anything else (a comment, a quote, other punctuation, another weight, more than max
// tokens, the end of input, a record not whole in the buffer). The caller then reads it token
// by token, which reports whatever is wrong. *built is what the builder gave for the record
// when it was scanned ahead, else null data.
const plain_token_t *lex_plain_record(int first_word, int max, int *n, float *weight,
                                      plain_built_t *built);
// Asks, until the input is closed, that the plain records of every block read be scanned
// ahead side by side when more than one thread may run (first_word and max as lex_plain_record
// will be called with), so that lex_plain_record mostly finds its record scanned already;
// builder (if not null) is the reader's work on each of them.
void lex_scan_ahead(int first_word, int max, const plain_builder_t *builder);
// Consumes the record that lex_plain_record scanned last as reading its tokens one by one
// would: the lookahead is the character after its period, the line number has counted its
// newlines, and the token read last is the period.
void lex_take_plain_record();
// The interned symbol of a name token of the record scanned last.
symbol_t *plain_symbol(const plain_token_t *t);

#endif
