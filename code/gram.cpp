// Conditions: the operator table and symbols, the hypothesis-file condition reader and the
// readable and machine-readable condition printers.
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

// Conditions

const char *const Op_name[7] = {"(null op)", "=", "!=", "<=", ">=", " ~ ", " !~ "};

// The words by which the readers know the operators, indexed by operator code.
static const char *const Op_word[7] = {nullptr, "=", "!=", "<=", ">=", "~", "!~"};

void init_operator_symbols() {
    static int done = 0;
    if (done) return;
    done = 1;
    for (int op = OPEQ; op <= OPOUT; op++) {
        symbol_t *s = intern(Op_word[op]);
        s->kind = OPERATOR;
        s->index = op;
    }
}

// Words of any length: the buffer grows with the longest word met so far.
const char *ld_hyp_word(FILE *fp) {
    static std::string word;
    int ch;
    do ch = getc_unlocked(fp);
    while (ch != EOF && isspace(ch));
    if (ch == EOF) return nullptr;
    word.clear();
    do {
        word.push_back((char)ch);
        ch = getc_unlocked(fp);
    } while (ch != EOF && !isspace(ch));
    if (ch != EOF) ungetc(ch, fp);
    return word.c_str();
}

static int is_continuous_attr(int i) {
    return i >= 0 && i < n_fields() && continuous_field(i);
}

gsym_t *ld_gsym(FILE *fp) {
    init_operator_symbols();
    const char *w = ld_hyp_word(fp);
    if (!w || !strcmp(w, "(null)") || !strcmp(w, ".")) return nullptr;
    gsym_t *g = static_cast<gsym_t *>(safe_calloc(1, sizeof(gsym_t)));
    symbol_t *attr = intern(w);
    if (attr->kind == ATTRIBUTE) {
        g->attr_index = attr->index;
    } else {
        error("bad attribute %s in rule condition", w);
        g->attr_index = 0;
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
        error("bad operator %s in rule condition", w);
        g->op = OPEQ;
    }
    if (!(w = ld_hyp_word(fp))) {
        safe_free(g);
        return nullptr;
    }
    if (is_continuous_attr(g->attr_index)) {
        char *end;
        double d = strtod(w, &end);
        if (end == w) {
            lex_error("attribute '%s' should have a continuous value", field_name(g->attr_index));
            g->value.num = 0;
        } else {
            g->value.num = (float)d;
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
