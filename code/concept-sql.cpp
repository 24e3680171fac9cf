// A ruleset as one SQL query. Each condition becomes an expression that is true exactly where
// form_covers lets the condition hold and false or NULL (which CASE takes as false) elsewhere:
// a NULL column is a missing value, which fails every condition but "= ?"; an order test holds
// only on a number, a set test only on a set, and = and != hold on any present set. Set
// membership is tested on the members padded with blanks, through replace and length, which
// compare case and every character exactly (LIKE would fold case and read wildcards). Names
// are the user's strings of the name map loaded last, so that the query runs on a table of the
// user's own data (a stem of csv2stem or of the Python package); without a map, the tokens.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "concept-sql.h"
#include "concept.h"
#include "mdb_names.h"
#include "namemap.h"
#include "quivsort.h"
#include "vector.h"

// A name in double quotes, each double quote doubled.
static std::string sql_identifier(const char *name) {
    std::string s = "\"";
    for (const char *p = name; *p; p++) s += *p == '"' ? "\"\"" : std::string(1, *p);
    return s + "\"";
}

// A text in single quotes, each single quote doubled.
static std::string sql_string(const char *text) {
    std::string s = "'";
    for (const char *p = text; *p; p++) s += *p == '\'' ? "''" : std::string(1, *p);
    return s + "'";
}

// A threshold widened from single precision, with the digits that give back the same double.
static std::string sql_number(double x) {
    if (isinf(x)) return x > 0 ? "9e999" : "-9e999";
    char buf[40];
    snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

static const char *const Always = "1 = 1", *const Never = "1 = 0";

// Whether the set column col holds the member m (with "<>"; "=" for not).
static std::string member_test(const std::string &col, const char *m, const char *cmp) {
    std::string padded = "' ' || " + col + " || ' '";
    return "length(" + padded + ") " + cmp + " length(replace(" + padded + ", " +
           sql_string((" " + std::string(m) + " ").c_str()) + ", ''))";
}

// The number of the condition is what a number is compared with, whatever its symbol.
static std::string continuous_test(const std::string &col, const gsym_t *g) {
    double t = (double)g->value.num;
    if (g->op == OPEQ && g->value.nom && g->value.nom->kind == MISSING_MARK)
        return col + " IS NULL OR " + (isnan(t) ? Never : col + " = " + sql_number(t));
    // A NaN threshold: nothing equals it and no number lies beyond it.
    if (isnan(t))
        return g->op == OPNEQ || g->op == OPLE || g->op == OPGE ? col + " IS NOT NULL" : Never;
    switch (g->op) {
    case OPEQ:
        return col + " = " + sql_number(t);
    case OPNEQ:
        return col + " <> " + sql_number(t);
    case OPLE:
        return col + " <= " + sql_number(t);
    case OPGE:
        return col + " >= " + sql_number(t);
    default:
        return Never;
    }
}

static std::string symbolic_test(const std::string &col, const gsym_t *g) {
    const symbol_t *s = g->value.nom;
    switch (g->op) {
    case OPEQ:
        if (!s) return Never;
        if (s->kind == MISSING_MARK) return col + " IS NULL";
        return col + " = " + sql_string(user_name(s->name));
    case OPNEQ:
        return s ? col + " <> " + sql_string(user_name(s->name)) : col + " IS NOT NULL";
    default:
        return Never;
    }
}

static std::string set_test(const std::string &col, const gsym_t *g) {
    const symbol_t *s = g->value.nom;
    switch (g->op) {
    case OPEQ:
        return s && s->kind == MISSING_MARK ? Always : col + " IS NOT NULL";
    case OPNEQ:
        return col + " IS NOT NULL";
    case OPIN:
        return s ? col + " IS NOT NULL AND " + member_test(col, user_name(s->name), "<>") : Never;
    case OPOUT:
        return col + " IS NOT NULL" +
               (s ? " AND " + member_test(col, user_name(s->name), "=") : "");
    default:
        return Never;
    }
}

// The value of an ignored attribute is always missing: only "= ?" holds on it.
static std::string condition_test(const gsym_t *g) {
    if (g->attr_index < 0 || g->attr_index >= n_fields()) return Never;
    const attr_def_t *a = vref(attr_def_t, Names, g->attr_index);
    std::string col = sql_identifier(user_name(a->name->name));
    switch (a->kind) {
    case CONTINUOUS:
        return continuous_test(col, g);
    case SYMBOL:
        return symbolic_test(col, g);
    case SET:
        return set_test(col, g);
    default:
        return g->op == OPEQ && g->value.nom && g->value.nom->kind == MISSING_MARK ? Always : Never;
    }
}

static std::string body_test(vec_t *antec) {
    std::string s;
    for (int i = 0; i < vmax(antec); i++) {
        const gsym_t *g = vref(gsym_t, antec, i);
        if (g->nonterm) continue;
        s += (s.empty() ? "(" : " AND (") + condition_test(g) + ")";
    }
    return s.empty() ? Always : s;
}

// Rules by falling confidence, the earlier first among equals.
struct ranked_t {
    double conf;
    int pos;
};

static int by_confidence(const void *a, const void *b) {
    const ranked_t *x = static_cast<const ranked_t *>(a), *y = static_cast<const ranked_t *>(b);
    if (x->conf != y->conf) return x->conf > y->conf ? -1 : 1;
    return (x->pos > y->pos) - (x->pos < y->pos);
}

// The positions of the rules in the order the query tries them. Under use_best_rule a rule
// whose confidence is NaN or at most -1 never decides (the running best starts at -1 and
// only a greater confidence replaces it), so it is left out.
static std::vector<int> trial_order(concept_t *c) {
    int nr = vmax(c->rules);
    std::vector<ranked_t> r;
    for (int k = 0; k < nr; k++) {
        const rule_t *rule = vref(rule_t, c->rules, k);
        double conf = c->res == FIRST ? 0 : laplace_confidence(rule->nposx, rule->nnegx);
        if (c->res == FIRST || conf > -1.0) r.push_back({conf, k});
    }
    if (c->res != FIRST && !r.empty()) qsort(r.data(), r.size(), sizeof(ranked_t), by_confidence);
    std::vector<int> order;
    for (const ranked_t &x : r) order.push_back(x.pos);
    return order;
}

void fshow_concept_sql(FILE *fp, concept_t *c, const char *table) {
    std::string def = c->def ? sql_string(user_name(c->def->nom->name)) : "NULL";
    std::vector<int> order = trial_order(c);
    fputs("SELECT *,\n", fp);
    if (order.empty()) {
        fprintf(fp, "  %s AS predicted\n", def.c_str());
    } else {
        fputs("  CASE\n", fp);
        for (int k : order) {
            const rule_t *r = vref(rule_t, c->rules, k);
            fprintf(fp, "    WHEN %s THEN %s\n", body_test(r->antec).c_str(),
                    sql_string(user_name(r->conseq->name)).c_str());
        }
        fprintf(fp, "    ELSE %s\n  END AS predicted\n", def.c_str());
    }
    fprintf(fp, "FROM %s;\n", sql_identifier(table).c_str());
}
