// The process-wide table of interned symbols: one symbol_t per distinct text, whose
// address stays valid for the life of the process.
#ifndef INTERN_H
#define INTERN_H

#include "vintrel.h"

symbol_t *intern(const char *str);

// The punctuation and keyword symbols that several readers compare tokens with: ",", ".",
// ":", "?", "*" and "body". intern_shared_symbols interns them all on its first call (later
// calls do nothing); every reader calls it before it looks at a token. Their kinds are set by
// the reader that gives them a role (the missing mark, the wildcard).
extern symbol_t *Comma, *Period, *Colon, *Qmark, *Star, *Body;
void intern_shared_symbols();

// The hash of a name, built one character at a time from h = 0. Each byte is taken as
// signed, so bytes 128-255 enter the hash as negative values.
inline uint32_t intern_hash_step(uint32_t h, char c) {
    return (h * 137u) ^ (uint32_t)(int32_t)(signed char)c;
}
// intern(str) for a caller that has already hashed str.
symbol_t *intern_hashed(const char *str, uint32_t h);
// The symbol of the len characters at text (no zero byte among them, not zero-terminated, hashed as
// intern_hash_step builds it) if it is interned already, else null. It changes nothing, so threads
// may look up side by side while no symbol is being interned.
symbol_t *find_symbol(const char *text, size_t len, uint32_t h);
// find_symbol for the zero-terminated str: its symbol if it is interned already, else null.
symbol_t *find_interned(const char *str);
// intern of the one-character name c (c not the zero byte).
symbol_t *intern_char(char c);

// Gives every symbol back the role it had when interned (kind OTHER, index -1), so that a
// new names file and grammar assign roles afresh. The symbols themselves stay.
void reset_symbol_roles();

// For a harness that runs many inputs in one process (a fuzz target): mark_symbols notes the
// table as it stands, and release_symbols_since_mark removes and frees every symbol interned
// since, so that the table does not grow with the words of every input. Whatever still
// refers to such a symbol (a schema, a grammar, a ruleset read since the mark) must be gone
// first; the symbols of the mark stay.
void mark_symbols();
void release_symbols_since_mark();

// Whether the table has a larger size to grow to. At its largest size a full table warns on
// every lookup, so only then does a lookup of a symbol that exists already do more than
// return it.
bool symbol_table_can_grow();

void show_hashtab();
int hash_table_size(); // current bucket count (for tests)
int n_hashed();        // symbols interned so far

#endif
