// The name map between a user's own strings (column names, values, class labels) and the
// tokens that the names, data and hypothesis files carry: the making of tokens, the "% name"
// comment lines of a names file that record the map, and the printing of symbols and
// conditions in the user's strings.
#ifndef NAMEMAP_H
#define NAMEMAP_H

#include <stdio.h>
#include <string>
#include <vector>
#include "vintrel.h"
#include "gram.h"

enum name_role_t { ROLE_CLASS = 0, ROLE_ATTRIBUTE = 1, ROLE_VALUE = 2 };

// One name to give a token: its role, the user's string, and for a value whether it is the
// first value declared in an attribute's value list (there a names-file keyword would be read
// as the attribute's kind).
struct name_request_t {
    name_role_t role;
    std::string user;
    bool first_declared;
};

// The words with a role of their own in the readers, the conditions and the default grammar
// (punctuation, the missing mark, "(null)", the operators, the wildcard and the default
// grammar's nonterminals): no token is one of them, and no name of the user's may be either.
std::vector<std::string> reserved_words();

// The tokens of the names, in order: classes first, then attributes, then values, each in the
// order given. A token is the user's string itself wherever that is a token the files carry
// and clashes with no earlier token, with a role the library gives other symbols (operators,
// punctuation, the missing mark, the wildcard, the default grammar's nonterminals) or with the
// names-file keywords where they would be read as a kind; else the string with every byte the
// files cannot carry (white space, control characters, the quote) replaced by "_", and then
// "_2", "_3", ... appended until it clashes with nothing. Values share one namespace: the same
// string gets the same token in every attribute (so requests of equal values may repeat).
std::vector<std::string> make_tokens(const std::vector<name_request_t> &names);

// The comment line that records one changed name: "% name <role> <token> "<user>"\n", the
// user's string between double quotes with "\", the double quote and control characters
// escaped (\\, \", \n, \r, \t, \xHH).
std::string map_line(name_role_t role, const std::string &token, const std::string &user);
// Reads such a line (its newline may be missing); false when the line is no map line.
bool parse_map_line(const char *line, name_role_t *role, std::string *token, std::string *user);

// The process-wide map of the names file last read by ld_name_map: token to user's string.
// ld_name_map reads the "% name" lines of the file; it returns the number of them (0 also when
// the file cannot be read).
int ld_name_map(const char *names_file);
// The same from the text of a names file (an empty text clears the map).
int set_name_map(const std::string &names_text);
// The user's string of a token: the mapped string, else the token itself.
const char *user_name(const char *token);

// Symbols and conditions as fprint_symbol and fprint_gsym print them, with the user's strings
// in place of the tokens (quoted by the same rule).
void fprint_user_symbol(FILE *fp, const symbol_t *s);
void fprint_user_gsym(FILE *fp, const gsym_t *g);

#endif
