// Grammar completion: default definitions of body, body_conds, cond and cond_<attribute>
// from the schema; grammar indexing: sort, nonterminal numbers, rule ranges, nullability.
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "gramaux.h"
#include "gram.h"
#include "mdb_names.h"
#include "intern.h"
#include "error.h"
#include "memory.h"
#include "quivsort.h"
#include "workers.h"

int Eq_negations = 0;
int Set_negations = 0;
int N_suppressed_terms = 0;
int N_eff_terms = 0;
int N_nonterms = 0;
symbol_t **Nonterm = nullptr;
int *Lo_rule = nullptr;
int *Hi_rule = nullptr;
char *Derives_emptystr = nullptr;

// The default nonterminals and the wildcard value of every default template.
static symbol_t *Conds, *Cond;
static atom_t Wildcard;

static int add_default_defn(symbol_t *s, DATA *data);

// A nonterminal is defined when the current grammar holds a rule for it; symbol kinds
// outlive a grammar, so only the rules decide.
static int is_defined(const symbol_t *s) {
    int n = vmax(Grammar);
    grule_t *g = vbase<grule_t>(Grammar);
    for (int r = 0; r < n; r++)
        if (g[r].lhs == s) return 1;
    return 0;
}

// Forms are compared byte for byte, so records are zeroed before their fields are set.
static gsym_t nonterm_occurrence(symbol_t *s) {
    gsym_t g;
    memset(&g, 0, sizeof g);
    g.nonterm = s;
    g.attr_index = -1;
    g.op = NULLOP;
    return g;
}

// Default rules refused because their left-hand side is a class in this completion, and the
// last such class reported (each is reported once, however many rules it would have had).
static int Class_clashes = 0;
static const symbol_t *Clash_reported = nullptr;

// A class cannot also be a nonterminal: both roles keep their number in the symbol's index,
// and the class list's would be lost. Such a default rule is reported and left out, and the
// completion fails.
static void add_rule(symbol_t *lhs, vec_t *rhs) {
    if (lhs->kind == CLASS) {
        if (lhs != Clash_reported)
            error("grammar symbol '%s' of the default grammar is the name of a class", lhs->name);
        Clash_reported = lhs;
        Class_clashes++;
        free_vec(rhs);
        return;
    }
    grule_t r;
    r.lhs = lhs;
    r.priority = 0;
    r.rhs = rhs;
    r.user_order = 0;
    lhs->kind = NONTERM;
    ext_vec(grule_t, Grammar, &r);
}

// lhs --> a, b: zero, one or two nonterminals (null ones are left out).
static void add_rule_nn(symbol_t *lhs, symbol_t *a, symbol_t *b) {
    vec_t *rhs = new_vecn(gsym_t, 2);
    for (symbol_t *s : {a, b})
        if (s) {
            gsym_t g = nonterm_occurrence(s);
            ext_vec(gsym_t, rhs, &g);
        }
    add_rule(lhs, rhs);
}

// lhs --> attribute i, op, the wildcard.
static void add_rule_t(symbol_t *lhs, int i, operator_t op) {
    vec_t *rhs = new_vecn(gsym_t, 1);
    gsym_t g;
    memset(&g, 0, sizeof g);
    g.attr_index = i;
    g.op = op;
    g.value.nom = Wildcard.nom;
    ext_vec(gsym_t, rhs, &g);
    add_rule(lhs, rhs);
}

static int define_cond_a(symbol_t *nt, int i, DATA *data) {
    if (symbolic_field(i)) {
        add_rule_t(nt, i, OPEQ);
        if (Eq_negations && n_different_field_values(i, data) > 2) add_rule_t(nt, i, OPNEQ);
    } else if (continuous_field(i)) {
        add_rule_t(nt, i, OPLE);
        add_rule_t(nt, i, OPGE);
    } else if (set_field(i)) {
        add_rule_t(nt, i, OPIN);
        if (Set_negations) add_rule_t(nt, i, OPOUT);
    } else {
        fatal("unknown field type");
    }
    return 1;
}

// The number of conditions a suppressed attribute would have contributed.
static int suppressed_terms(int i, DATA *data) {
    int ndv = n_different_field_values(i, data), m = 1;
    if (continuous_field(i))
        m = 2;
    else if (set_field(i) && Set_negations)
        m = 2;
    else if (symbolic_field(i) && Eq_negations && ndv > 2)
        m = 2;
    return ndv * m;
}

static int define_cond(DATA *data) {
    for (int i = 0; i < n_fields(); i++) {
        if (suppressed_field(i)) {
            N_suppressed_terms += suppressed_terms(i, data);
        } else if (!ignored_field(i)) {
            std::string name = std::string("cond_") + field_name(i);
            symbol_t *nt = intern(name.c_str());
            add_rule_nn(Cond, nt, nullptr);
            if (!is_defined(nt)) define_cond_a(nt, i, data);
        }
    }
    if (!is_defined(Cond)) {
        warning("cannot complete grammar: no non-ignored, non-suppressed attributes");
        return 0;
    }
    return 1;
}

static int define_conds(DATA *data) {
    add_rule_nn(Conds, nullptr, nullptr);
    add_rule_nn(Conds, Cond, Conds);
    if (!is_defined(Cond)) return add_default_defn(Cond, data);
    return 1;
}

static int define_body(DATA *data) {
    add_rule_nn(Body, Conds, nullptr);
    if (!is_defined(Conds)) return add_default_defn(Conds, data);
    return 1;
}

static int add_default_defn(symbol_t *s, DATA *data) {
    if (s == Body) return define_body(data);
    if (s == Conds) return define_conds(data);
    if (s == Cond) return define_cond(data);
    if (strncmp(s->name, "cond_", 5) == 0) {
        const char *rest = s->name + 5;
        symbol_t *a = intern(rest);
        if (a->kind == ATTRIBUTE) return define_cond_a(s, a->index, data);
        error("undefined nonterminal %s (%s not an attribute)", s->name, rest);
        return 0;
    }
    error("undefined nonterminal %s", s->name);
    return 0;
}

// One pass over the grammar, rules appended meanwhile included. Returns 1 if it defined
// something, 0 if there was nothing to do, -1 on failure.
static int completion_pass(DATA *data) {
    int did = 0;
    for (int r = 0; r < vmax(Grammar); r++) {
        vec_t *rhs = vref(grule_t, Grammar, r)->rhs; // the rule record may move, its rhs not
        for (int e = 0; e < vmax(rhs); e++) {
            symbol_t *s = vref(gsym_t, rhs, e)->nonterm;
            if (!s || is_defined(s)) continue;
            if (!add_default_defn(s, data)) return -1;
            did = 1;
        }
    }
    return did;
}

int complete_grammar(DATA *data) {
    if (!Conds) {
        intern_shared_symbols();
        Conds = intern("body_conds");
        Cond = intern("cond");
        Wildcard.nom = Star;
        Wildcard.num = 0;
    }
    N_suppressed_terms = 0;
    Class_clashes = 0;
    Clash_reported = nullptr;
    if (!is_defined(Body)) define_body(data); // a failure here shows again in the passes
    int did = 0;
    while (!Class_clashes && (did = completion_pass(data)) > 0) {
    }
    return did == 0 && !Class_clashes;
}

// Byte order of the left-hand sides' names, then the order before sorting.
static int grule_cmp(const void *a, const void *b) {
    const grule_t *x = static_cast<const grule_t *>(a), *y = static_cast<const grule_t *>(b);
    int c = strcmp(x->lhs->name, y->lhs->name);
    if (c) return c;
    return x->user_order - y->user_order;
}

// Number of conditions a rule's condition can stand for; a template needs an attribute
// whose kind has a constant search and an operator that has one.
// distinct[i] holds the number of different values of attribute i once counted (-1 before):
// the conditions on one attribute (<= and >= on a number) count its values once.
static int condition_terms(const gsym_t *g, DATA *data, std::vector<int> &distinct) {
    if (!contains_wildcard(g)) return 1;
    int i = g->attr_index;
    if (!symbolic_field(i) && !continuous_field(i) && !set_field(i)) fatal("unknown field type");
    if (g->op < OPEQ || g->op > OPOUT) fatal("unimplemented use of '?' in grammar");
    if (i >= (int)distinct.size()) distinct.resize(i + 1, -1);
    if (distinct[i] < 0) distinct[i] = n_different_field_values(i, data);
    return distinct[i];
}

// The different values of the numeric attributes that wildcard conditions of the grammar name,
// counted side by side, an attribute on each thread, for a dataset that pays for it: each count
// is a function of the attribute's values alone. Other attributes keep -1 in distinct.
struct distinct_pass_t {
    DATA *data;
    std::vector<int> attrs;
    std::vector<int> *distinct;
};

static void count_distinct(void *ctx, int t) {
    distinct_pass_t &p = *static_cast<distinct_pass_t *>(ctx);
    (*p.distinct)[p.attrs[t]] = n_different_field_values(p.attrs[t], p.data);
}

static void count_numbers_side_by_side(DATA *data, std::vector<int> &distinct) {
    if (!data || vmax(data) < Part_items || !side_by_side_possible()) return;
    distinct_pass_t pass = {data, {}, &distinct};
    distinct.assign(n_fields(), -1);
    for (int r = 0; r < vmax(Grammar); r++) {
        vec_t *rhs = vref(grule_t, Grammar, r)->rhs;
        for (int e = 0; e < vmax(rhs); e++) {
            const gsym_t *g = vref(gsym_t, rhs, e);
            int i = g->attr_index;
            if (g->nonterm || !contains_wildcard(g) || i < 0 || i >= n_fields() ||
                !continuous_field(i) || distinct[i] != -1)
                continue;
            distinct[i] = -2; // listed
            pass.attrs.push_back(i);
        }
    }
    for (int i : pass.attrs) distinct[i] = -1;
    run_side_by_side((int)pass.attrs.size(), count_distinct, &pass);
}

static int count_eff_terms(DATA *data) {
    int n = N_suppressed_terms;
    std::vector<int> distinct;
    count_numbers_side_by_side(data, distinct);
    for (int r = 0; r < vmax(Grammar); r++) {
        vec_t *rhs = vref(grule_t, Grammar, r)->rhs;
        for (int e = 0; e < vmax(rhs); e++) {
            const gsym_t *g = vref(gsym_t, rhs, e);
            if (!g->nonterm) n += condition_terms(g, data, distinct);
        }
    }
    return n;
}

int nonterm_number(const symbol_t *s) {
    int k = s->index;
    return (s->kind == NONTERM && k >= 0 && k < N_nonterms && Nonterm[k] == s) ? k : -1;
}

// A rule qualifies when its right-hand side is only nonterminals that derive the empty
// string (an empty right-hand side qualifies).
static int derives_empty(const grule_t *r) {
    for (int e = 0; e < vmax(r->rhs); e++) {
        const gsym_t *g = vref(gsym_t, r->rhs, e);
        int k = g->nonterm ? nonterm_number(g->nonterm) : -1;
        if (k < 0 || !Derives_emptystr[k]) return 0;
    }
    return 1;
}

// Repeated scans: mark the first unmarked nonterminal with a qualifying rule, then start
// again from nonterminal 0, until a whole scan marks nothing.
static void mark_nullable() {
    int k = 0;
    while (k < N_nonterms) {
        int marked = 0;
        if (!Derives_emptystr[k])
            for (int j = Lo_rule[k]; j < Hi_rule[k] && !marked; j++)
                marked = derives_empty(vref(grule_t, Grammar, j));
        if (marked) {
            Derives_emptystr[k] = 1;
            k = 0;
        } else {
            k++;
        }
    }
}

static void build_rule_ranges() {
    safe_free(Nonterm);
    safe_free(Lo_rule);
    safe_free(Hi_rule);
    safe_free(Derives_emptystr);
    size_t n = N_nonterms > 0 ? (size_t)N_nonterms : 1;
    Nonterm = static_cast<symbol_t **>(safe_calloc(n, sizeof(symbol_t *)));
    Lo_rule = static_cast<int *>(safe_calloc(n, sizeof(int)));
    Hi_rule = static_cast<int *>(safe_calloc(n, sizeof(int)));
    Derives_emptystr = static_cast<char *>(safe_calloc(n, 1));
    int k = -1, nrules = vmax(Grammar);
    for (int r = 0; r < nrules; r++) {
        symbol_t *lhs = vref(grule_t, Grammar, r)->lhs;
        if (k >= 0 && Nonterm[k] == lhs) continue;
        if (k >= 0) Hi_rule[k] = r;
        k++;
        Nonterm[k] = lhs;
        Lo_rule[k] = r;
    }
    if (k >= 0) Hi_rule[k] = nrules;
}

int index_grammar(DATA *data) {
    int nrules = vmax(Grammar);
    for (int r = 0; r < nrules; r++) vref(grule_t, Grammar, r)->user_order = r;
    if (nrules > 0) qsort(Grammar->space, (size_t)nrules, sizeof(grule_t), grule_cmp);
    N_nonterms = 0;
    for (int r = 0; r < nrules; r++) {
        grule_t *g = vref(grule_t, Grammar, r);
        if (r == 0 || vref(grule_t, Grammar, r - 1)->lhs != g->lhs) g->lhs->index = N_nonterms++;
    }
    N_eff_terms = count_eff_terms(data);
    build_rule_ranges();
    mark_nullable();
    return 1;
}

void reset_grammar_index() {
    Eq_negations = Set_negations = 0;
    N_suppressed_terms = N_eff_terms = N_nonterms = 0;
    safe_free(Nonterm);
    safe_free(Lo_rule);
    safe_free(Hi_rule);
    safe_free(Derives_emptystr);
    Nonterm = nullptr;
    Lo_rule = Hi_rule = nullptr;
    Derives_emptystr = nullptr;
}

void print_grammar_indices() {
    for (int k = 0; k < N_nonterms; k++)
        printf("nonterm %d: %s (lo %d hi %d derives_e %c)\n", k, Nonterm[k]->name, Lo_rule[k],
               Hi_rule[k], Derives_emptystr[k] ? 't' : 'f');
}
