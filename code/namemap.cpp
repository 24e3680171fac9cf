// The name map: tokens for the user's strings, the "% name" lines that record them in a names
// file, and printing in the user's strings. Invariant: the tokens that make_tokens returns are
// distinct across roles (a value string has one token in every attribute), hold no byte the
// files cannot carry, and none is a word the library gives another role.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "namemap.h"
#include "mdb_names.h"
#include "types.h"

// Words with a role of their own in the readers, the conditions and the default grammar.
static const char *const Reserved[] = {".",  ",", ":",  "?", "(null)", "=",    "!=",        "<=",
                                       ">=", "~", "!~", "*", "body",   "cond", "body_conds"};
// Names-file words that stand for a kind where a value list would start.
static const char *const Kind_words[] = {"continuous", "symbolic", "set",
                                         "bag",        "ignore",   "suppressed"};

std::vector<std::string> reserved_words() {
    return std::vector<std::string>(std::begin(Reserved), std::end(Reserved));
}

static bool in_list(const std::string &s, const char *const *list, size_t n) {
    for (size_t k = 0; k < n; k++)
        if (s == list[k]) return true;
    return false;
}

// A byte a bare word of the hypothesis file and a quoted name of the names and data files
// can both hold.
static bool carriable(unsigned char c) {
    return c > ' ' && c != 127 && c != '\'';
}

static std::string carriable_text(const std::string &user) {
    std::string s = user;
    for (char &c : s)
        if (!carriable((unsigned char)c)) c = '_';
    return s.empty() ? "_" : s;
}

namespace {
struct token_maker {
    std::unordered_set<std::string> taken, attr_texts, first_keywords;
    std::unordered_map<std::string, std::string> value_tokens;

    // A nonterminal cond_<attribute> of the default grammar.
    bool names_attribute_nonterm(const std::string &t) const {
        return t.compare(0, 5, "cond_") == 0 && attr_texts.count(t.substr(5));
    }
    bool is_free(const std::string &t, const name_request_t &r) const {
        if (taken.count(t) || in_list(t, Reserved, std::size(Reserved))) return false;
        if (r.role == ROLE_VALUE && first_keywords.count(r.user) &&
            in_list(t, Kind_words, std::size(Kind_words)))
            return false;
        return !names_attribute_nonterm(t);
    }
    std::string token_for(const name_request_t &r) {
        std::string base = carriable_text(r.user), t = base;
        for (int k = 2; !is_free(t, r); k++) t = base + "_" + std::to_string(k);
        taken.insert(t);
        if (r.role == ROLE_ATTRIBUTE) attr_texts.insert(t);
        return t;
    }
};
} // namespace

std::vector<std::string> make_tokens(const std::vector<name_request_t> &names) {
    token_maker m;
    for (const name_request_t &r : names) {
        if (r.role == ROLE_ATTRIBUTE) {
            m.attr_texts.insert(r.user);
            m.attr_texts.insert(carriable_text(r.user));
        }
        if (r.role == ROLE_VALUE && r.first_declared) m.first_keywords.insert(r.user);
    }
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const name_request_t &r : names) {
        if (r.role != ROLE_VALUE) {
            out.push_back(m.token_for(r));
            continue;
        }
        auto it = m.value_tokens.find(r.user);
        if (it == m.value_tokens.end()) it = m.value_tokens.emplace(r.user, m.token_for(r)).first;
        out.push_back(it->second);
    }
    return out;
}

// ---- the "% name" lines ----

static const char *const Role_word[] = {"class", "attribute", "value"};

std::string map_line(name_role_t role, const std::string &token, const std::string &user) {
    std::string s = std::string("% name ") + Role_word[role] + " " + token + " \"";
    for (unsigned char c : user) {
        if (c == '\\' || c == '"') {
            s += '\\';
            s += (char)c;
        } else if (c == '\n') {
            s += "\\n";
        } else if (c == '\r') {
            s += "\\r";
        } else if (c == '\t') {
            s += "\\t";
        } else if (c < ' ' || c == 127) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            s += hex;
        } else {
            s += (char)c;
        }
    }
    return s + "\"\n";
}

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The escaped text from p (after the opening double quote) up to the closing one.
static bool unescape(const char *p, std::string *out) {
    out->clear();
    for (; *p && *p != '"'; p++) {
        if (*p != '\\') {
            *out += *p;
            continue;
        }
        char c = *++p;
        if (c == 'n') {
            *out += '\n';
        } else if (c == 'r') {
            *out += '\r';
        } else if (c == 't') {
            *out += '\t';
        } else if (c == 'x' && hex_digit(p[1]) >= 0 && hex_digit(p[2]) >= 0) {
            *out += (char)(hex_digit(p[1]) * 16 + hex_digit(p[2]));
            p += 2;
        } else if (c == '\\' || c == '"') {
            *out += c;
        } else {
            return false;
        }
    }
    return *p == '"';
}

bool parse_map_line(const char *line, name_role_t *role, std::string *token, std::string *user) {
    if (strncmp(line, "% name ", 7) != 0) return false;
    const char *p = line + 7;
    int r = -1;
    for (int k = 0; k < 3; k++) {
        size_t n = strlen(Role_word[k]);
        if (strncmp(p, Role_word[k], n) == 0 && p[n] == ' ') r = k, p += n + 1;
    }
    const char *sp = r < 0 ? nullptr : strchr(p, ' ');
    if (!sp || sp == p || sp[1] != '"') return false;
    *role = (name_role_t)r;
    token->assign(p, sp);
    return unescape(sp + 2, user);
}

// ---- the process-wide map ----

static std::unordered_map<std::string, std::string> Name_map;

// Adds the map lines read from fp to the map; returns their number.
static int read_map_lines(FILE *fp) {
    char *line = nullptr;
    size_t cap = 0;
    int n = 0;
    name_role_t role;
    std::string token, user;
    while (getline(&line, &cap, fp) >= 0)
        if (parse_map_line(line, &role, &token, &user)) Name_map[token] = user, n++;
    free(line);
    return n;
}

int ld_name_map(const char *names_file) {
    Name_map.clear();
    FILE *fp = fopen(names_file, "r");
    if (!fp) return 0;
    int n = read_map_lines(fp);
    fclose(fp);
    return n;
}

int set_name_map(const std::string &names_text) {
    Name_map.clear();
    if (names_text.empty()) return 0;
    FILE *fp = fmemopen((void *)names_text.data(), names_text.size(), "r");
    if (!fp) return 0;
    int n = read_map_lines(fp);
    fclose(fp);
    return n;
}

const char *user_name(const char *token) {
    if (Name_map.empty()) return token;
    auto it = Name_map.find(token);
    return it == Name_map.end() ? token : it->second.c_str();
}

static void fprint_user_text(FILE *fp, const char *text) {
    if (needs_quote(text)) {
        fprintf(fp, "'%s'", text);
    } else {
        fputs(text, fp);
    }
}

void fprint_user_symbol(FILE *fp, const symbol_t *s) {
    fprint_user_text(fp, user_name(s->name));
}

void fprint_user_gsym(FILE *fp, const gsym_t *g) {
    if (!g || (!g->nonterm && (g->attr_index < 0 || g->attr_index >= n_fields())))
        return fprint_gsym(fp, g);
    if (g->nonterm) return fprint_user_symbol(fp, g->nonterm);
    fputs(user_name(field_name(g->attr_index)), fp);
    fputs(Op_name[g->op], fp);
    if (g->value.nom)
        fprint_user_symbol(fp, g->value.nom);
    else
        fprint_atom(fp, &g->value);
}
