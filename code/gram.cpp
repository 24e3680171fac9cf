// Conditions (the operators, the hypothesis-file condition reader and both printers) and the
// grammar file (its rule readers, the grammar loader and the grammar printer).
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <ctype.h>
#include <string>
#include "gram.h"
#include "intern.h"
#include "types.h"
#include "error.h"
#include "memory.h"
#include "mdb_names.h"
#include "gram_words.h"

// Conditions

const char *const Op_name[7] = {"(null op)", "=", "!=", "<=", ">=", " ~ ", " !~ "};

// The words by which the readers know the operators, indexed by operator code.
static const char *const Op_word[7] = {nullptr, "=", "!=", "<=", ">=", "~", "!~"};

// Set once the operator symbols have their role; cleared by reset_grammar.
static int Operators_interned = 0;

void init_operator_symbols() {
    if (Operators_interned) return;
    Operators_interned = 1;
    for (int op = OPEQ; op <= OPOUT; op++) {
        symbol_t *s = intern(Op_word[op]);
        s->kind = OPERATOR;
        s->index = op;
    }
}

// Words of any length: the buffer grows with the longest word met so far. A NUL byte is no
// part of a word, as in the lexer's inputs: it ends the word before it and is reported as an
// illegal character (counted, with the line of the file being read) and skipped.
static int Hyp_line;
static FILE *Hyp_fp;
// The name of the hypothesis file being read, while its position is published (hyp_position).
static const char *Hyp_name = nullptr;

void hyp_position(const char *name) {
    Hyp_name = name;
    Hyp_fp = nullptr;
    if (name) Input_pos = {name, 1};
}

void hyp_error(const char *fmt, ...) {
    va_list ap, again;
    va_start(ap, fmt);
    va_copy(again, ap);
    std::string msg((size_t)vsnprintf(nullptr, 0, fmt, ap) + 1, '\0');
    vsnprintf(msg.data(), msg.size(), fmt, again);
    va_end(again);
    va_end(ap);
    msg.pop_back();
    if (Hyp_name)
        lex_error("%s", msg.c_str());
    else
        error("%s", msg.c_str());
}

const char *ld_hyp_word(FILE *fp) {
    static std::string word;
    if (fp != Hyp_fp) Hyp_fp = fp, Hyp_line = 1;
    int ch;
    for (;;) {
        while ((ch = getc_unlocked(fp)) != EOF && isspace(ch))
            if (ch == '\n') Hyp_line++;
        if (Hyp_name) Input_pos.line = Hyp_line;
        if (ch != 0) break;
        error("illegal char %c at line %d", ch, Hyp_line);
    }
    if (ch == EOF) return nullptr;
    word.clear();
    do {
        word.push_back((char)ch);
        ch = getc_unlocked(fp);
    } while (ch != EOF && ch != 0 && !isspace(ch));
    if (ch != EOF) ungetc(ch, fp);
    return word.c_str();
}

static int is_continuous_attr(int i) {
    return i >= 0 && i < n_fields() && continuous_field(i);
}

// Length of the longest leading part of w that forms a decimal number: an optional sign,
// digits with at most one point (at least one digit), and an exponent when it has digits.
// Hexadecimal forms, "inf" and "nan" are not decimal numbers: only their leading digits count.
static size_t decimal_prefix(const char *w) {
    const char *p = w;
    if (*p == '+' || *p == '-') p++;
    size_t digits = 0;
    for (; isdigit((unsigned char)*p); p++) digits++;
    if (*p == '.')
        for (p++; isdigit((unsigned char)*p); p++) digits++;
    if (!digits) return 0;
    if (*p == 'e' || *p == 'E') {
        const char *e = p + 1;
        if (*e == '+' || *e == '-') e++;
        if (isdigit((unsigned char)*e)) {
            while (isdigit((unsigned char)*e)) e++;
            p = e;
        }
    }
    return (size_t)(p - w);
}

gsym_t *ld_gsym(FILE *fp) {
    init_operator_symbols();
    const char *w = ld_hyp_word(fp);
    if (!w || !strcmp(w, "(null)") || !strcmp(w, ".")) return nullptr;
    gsym_t *g = static_cast<gsym_t *>(safe_calloc(1, sizeof(gsym_t)));
    symbol_t *attr = intern(w);
    // A word that names no attribute stands for none: attribute -1, which the ruleset reader
    // does not keep (the condition would otherwise test another attribute).
    if (attr->kind == ATTRIBUTE) {
        g->attr_index = attr->index;
    } else {
        hyp_error("bad attribute %s in rule condition", w);
        g->attr_index = -1;
    }
    // The input may end inside a condition: the partial condition is dropped and the caller
    // sees the end of the list (and of the input).
    if (!(w = ld_hyp_word(fp))) {
        safe_free(g);
        return nullptr;
    }
    symbol_t *op = intern(w);
    if (op->kind == OPERATOR) {
        g->op = (operator_t)op->index;
    } else {
        hyp_error("bad operator %s in rule condition", w);
        g->op = OPEQ;
    }
    if (!(w = ld_hyp_word(fp))) {
        safe_free(g);
        return nullptr;
    }
    if (is_continuous_attr(g->attr_index)) {
        size_t len = decimal_prefix(w);
        if (!len) {
            lex_error("attribute '%s' should have a continuous value", field_name(g->attr_index));
            g->value.num = 0;
        } else {
            g->value.num = (float)strtod(std::string(w, len).c_str(), nullptr);
        }
    } else {
        g->value.nom = intern(w);
    }
    return g;
}

// The attribute's name, or "?" for an attribute number the schema does not hold (a condition
// read while no names file was loaded).
static const char *attr_name(const gsym_t *sym) {
    if (sym->attr_index < 0 || sym->attr_index >= n_fields()) return "?";
    return field_name(sym->attr_index);
}

void fprint_gsym(FILE *fp, const gsym_t *sym) {
    if (!sym) {
        fputs("(null)", fp);
    } else if (sym->nonterm) {
        fprint_symbol(fp, sym->nonterm);
    } else {
        fputs(attr_name(sym), fp);
        fputs(Op_name[sym->op], fp);
        fprint_atom(fp, &sym->value);
    }
}

void fshow_gsym(FILE *fp, const gsym_t *sym) {
    if (!sym) {
        fputs("(null)", fp);
    } else if (sym->nonterm) {
        fprint_symbol(fp, sym->nonterm);
    } else {
        fprintf(fp, "%s %s ", attr_name(sym), Op_name[sym->op]);
        if (sym->value.nom)
            fputs(sym->value.nom->name, fp);
        else
            fprintf(fp, "%g", (double)sym->value.num);
    }
}

int contains_wildcard(const gsym_t *gsym) {
    return !gsym->nonterm && gsym->value.nom && gsym->value.nom->kind == WILDCARD;
}

// Grammar file

#include "gramaux.h"
#include "gramsize.h"
#include "lex.h"

vec_t *Grammar = nullptr;
int Max_priority = 0;

static symbol_t *Arrow, *Bar;
static int Initialized = 0;

static void init_grammar_symbols() {
    intern_shared_symbols();
    Star->kind = WILDCARD;
    Arrow = intern("-->");
    Bar = intern("|");
    init_operator_symbols();
}

// The priority a token marks: the length of a name made only of "!", else 0.
static int mark_priority(const atom_t *t) {
    if (!t->nom) return 0;
    const char *s = t->nom->name;
    int n = 0;
    while (s[n] == '!') n++;
    return s[n] == '\0' ? n : 0;
}

// The token's symbol if it is an operator symbol, else null.
static symbol_t *operator_symbol(const atom_t *t) {
    return (t->nom && t->nom->kind == OPERATOR) ? t->nom : nullptr;
}

static void next_token(atom_t *t) {
    *t = *safe_lex();
}

// One element of an alternative, starting at *t; *t is left at the token after it.
// Returns 0 when the element is dropped.
static int ld_condition(atom_t *t, gsym_t *g) {
    memset(g, 0, sizeof *g); // forms are compared byte for byte: no stray padding
    g->attr_index = -1;
    g->op = NULLOP;
    if (!t->nom) {
        lex_error("illegal grammar symbol %g ignored", (double)t->num);
        next_token(t);
        return 0;
    }
    if (t->nom->kind != ATTRIBUTE) {
        g->nonterm = t->nom;
        next_token(t);
        return 1;
    }
    g->attr_index = t->nom->index;
    next_token(t);
    if (symbol_t *op = operator_symbol(t)) {
        g->op = (operator_t)op->index;
    } else {
        lex_error("expected an operator -- supplying '='");
        g->op = OPEQ;
    }
    next_token(t);
    g->value.nom = t->nom;
    g->value.num = t->num;
    next_token(t);
    return 1;
}

// One alternative, starting at *t; *t is left at the token after it.
static vec_t *ld_rhs(atom_t *t) {
    vec_t *rhs = new_vecn(gsym_t, 4);
    if (t->nom == Period) return rhs;
    gsym_t g;
    if (ld_condition(t, &g)) ext_vec(gsym_t, rhs, &g);
    while (t->nom == Comma) {
        next_token(t);
        if (ld_condition(t, &g)) ext_vec(gsym_t, rhs, &g);
    }
    return rhs;
}

static void add_alternative(vec_t *grammar, symbol_t *lhs, int priority, vec_t *rhs, int bad) {
    if (bad) {
        free_vec(rhs);
        return;
    }
    grule_t r = {lhs, priority, rhs, 0};
    ext_vec(grule_t, grammar, &r);
}

void ld_rule(atom_t *tok, vec_t *grammar) {
    atom_t t = *tok;
    int priority = mark_priority(&t), bad = 0;
    if (priority > 0) {
        if (priority > Max_priority) Max_priority = priority;
        next_token(&t);
    }
    symbol_t *lhs = t.nom;
    if (!lhs) {
        lex_error("syntax error: grammar rule starts with the number %g", (double)t.num);
        bad = 1;
    } else if (lhs->kind != OTHER && lhs->kind != NONTERM) {
        lex_error("symbol '%s' from grammar file is used elsewhere", lhs->name);
        warning("rules for grammar symbol '%s' will be ignored", lhs->name);
        bad = 1;
    } else {
        lhs->kind = NONTERM;
    }
    next_token(&t);
    lex_verify(&t, Arrow);
    next_token(&t);
    add_alternative(grammar, lhs, priority, ld_rhs(&t), bad);
    while (t.nom == Bar) {
        next_token(&t);
        add_alternative(grammar, lhs, priority, ld_rhs(&t), bad);
    }
    lex_verify(&t, Period);
}

void print_grammar() {
    if (!Grammar) return; // no grammar loaded yet
    for (int r = 0; r < vmax(Grammar); r++) {
        const grule_t *g = vref(grule_t, Grammar, r);
        for (int p = 0; p < g->priority; p++) putchar('!');
        fprint_symbol(stdout, g->lhs);
        fputs(" --> ", stdout);
        for (int e = 0; e < vmax(g->rhs); e++) {
            if (e) putchar(',');
            fprint_gsym(stdout, vref(gsym_t, g->rhs, e));
        }
        fputs(".\n", stdout);
    }
}

// A new load discards the rules of the previous grammar with their right-hand sides.
static void clear_grammar() {
    if (!Grammar) {
        Grammar = new_vecn(grule_t, 4);
        return;
    }
    for (int r = 0; r < vmax(Grammar); r++) free_vec(vref(grule_t, Grammar, r)->rhs);
    shorten_vecn(grule_t, Grammar, vmax(Grammar));
}

void reset_grammar() {
    if (Grammar) {
        for (int r = 0; r < vmax(Grammar); r++) free_vec(vref(grule_t, Grammar, r)->rhs);
        free_vec(Grammar);
        Grammar = nullptr;
    }
    Max_priority = 0;
    Initialized = 0;
    Operators_interned = 0;
    Hyp_fp = nullptr; // the next ruleset read counts its lines from 1
}

// Before every grammar file, whether it opens or not: the symbols set up, the grammar empty.
static void start_grammar() {
    if (!Initialized) {
        init_grammar_symbols();
        Initialized = 1;
    }
    clear_grammar();
    Max_priority = 0;
}

// Reads the rules of the open input to its end and closes it.
static void read_rules() {
    while (atom_t *tok = lex()) ld_rule(tok, Grammar);
    lex_close();
}

// Completes and indexes the rules read.
static int finish_grammar(DATA *data) {
    if (!complete_grammar(data)) {
        error("grammar is incomplete");
        return 0;
    }
    warn_nonterminal_values();
    if (!index_grammar(data)) {
        error("problem in indexing grammar");
        return 0;
    }
    return grammar_within_limits();
}

int ld_grammar(const char *file, int is_default, DATA *data) {
    start_grammar();
    if (!lex_open(file)) {
        if (!is_default) warning("can't open grammar file %s--using defaults", file);
    } else {
        read_rules();
    }
    return finish_grammar(data);
}

int ld_grammar(FILE *fp, const char *name, DATA *data) {
    start_grammar();
    if (fp) {
        lex_open_stream(fp, name);
        read_rules();
    }
    return finish_grammar(data);
}
