// Redundant conditions: every rule made more specific without losing a covered positive.
// A condition is added only when the rule's positive weight on its own examples stays exactly
// the same; the negative weight can only fall. At most Max_added_conditions are added to one
// rule, a value already used in the body is never chosen again for a wildcard, and a
// candidate whose every condition the body already holds is passed over.
#include <math.h>
#include <stdio.h>
#include "add-redundancy.h"
#include "desref.h"
#include "gram.h"
#include "mdb_count.h"
#include "mdb_opt.h"
#include "merge-conds.h"
#include "mdb_util.h"
#include "rule.h"
#include "trace.h"
#include "value.h"

int Add_redundancy = 0;
int Force_independent_rules = 0;

static const int Max_added_conditions = 20;

// True when some condition of the form has the symbol as its value.
static int value_in_form(const symbol_t *s, vec_t *form) {
    gsym_t *g = vbase<gsym_t>(form);
    for (int i = 0; i < vmax(form); i++)
        if (!g[i].nonterm && g[i].value.nom == s) return 1;
    return 0;
}

// True when every condition of cand is one that body already holds: a candidate that only
// repeats a condition (a threshold chosen again, say) adds nothing, whatever its counts.
static int adds_no_condition(vec_t *cand, vec_t *body) {
    const gsym_t *c = vbase<gsym_t>(cand), *b = vbase<gsym_t>(body);
    for (int i = 0; i < vmax(cand); i++) {
        if (c[i].nonterm) continue;
        int held = 0;
        for (int k = 0; k < vmax(body) && !held; k++)
            held = !b[k].nonterm && same_condition(&c[i], &b[k]);
        if (!held) return 0;
    }
    return 1;
}

symbol_t *choose_wildcard(gsym_t *gsym, symbol_t *cl, DATA *data, vec_t *form) {
    compute_field_stats(cl, gsym->attr_index, data);
    int inverted = gsym->op == OPNEQ || gsym->op == OPOUT;
    double best_cvg = -INFINITY;
    symbol_t *best = nullptr;
    for (int v = 0; v < n_visited_symbols(); v++) {
        symbol_t *s = visited_symbol(v);
        if (value_in_form(s, form)) {
            TRACE(LONG, printf("// stop-listing %s\n", s->name));
            continue;
        }
        ex_count_t p, n, pp, pn;
        if (inverted)
            neg_field_stat(s, &p, &n);
        else
            pos_field_stat(s, &p, &n);
        if (p > best_cvg) {
            best_cvg = p;
            best = s;
        }
        TRACE(
            DBUG, pos_field_stat(s, &pp, &pn),
            printf("// %scvg(%s)=%g (covers  %g/%g)\n", inverted ? "n" : "p", s->name, p, pp, pn));
    }
    return best;
}

int choose_wildcards(vec_t *form, symbol_t *cl, DATA *data) {
    int all_valued = 1;
    for (int i = 0; i < vmax(form); i++) {
        gsym_t *g = vref(gsym_t, form, i);
        if (!contains_wildcard(g) || g->op == OPLE || g->op == OPGE) continue;
        g->value.nom = choose_wildcard(g, cl, data, form);
        g->value.num = 0;
        if (!g->value.nom) all_valued = 0;
    }
    return all_valued;
}

void add_rule_redundancy(rule_t *r, DATA *data) {
    Value_function = pos_cvg;
    if (!r->deriv) r->deriv = new_vec(deriv_step_t); // a rule read from a file has none
    DATA rule_data;
    copy_data(&rule_data, data);
    remove_uncovered_examples(r->antec, &rule_data);
    ex_count_t p, n;
    count_examples(r->antec, r->conseq, &rule_data, &p, &n);
    int s = form_size(r->antec);
    double prev_info = information(p, n);
    TRACE(LONG, printf("// %d examples covered by rule\n", vmax(&rule_data)),
          printf("// adding redundant conditions to (%g/%g):\n// ", p, n), print_form(r->antec),
          printf("\n"));
    int n_added = 0, refined;
    do {
        compute_designated_refinements(r->antec, r->deriv, 0);
        refined = 0;
        for (int i = 0; i < n_designated_refinements() && !refined; i++) {
            vec_t *cand = refinement(i);
            // A condition left without a value (every value stop-listed or none seen) is no
            // condition: "!= nothing" would hold everywhere, and it cannot be written.
            int valued = choose_wildcards(cand, r->conseq, &rule_data);
            // Only the constants it chooses matter; under positive coverage the score does not.
            value(cand, r->conseq, &rule_data, r->antec, prev_info, p, n);
            if (adds_no_condition(cand, r->antec)) {
                TRACE(DBUG, printf("// repeats a condition: "), print_form(cand), printf("\n"));
                continue;
            }
            ex_count_t p1, n1;
            count_examples(cand, r->conseq, &rule_data, &p1, &n1);
            int s1 = form_size(cand);
            if (valued && s1 > s && p1 == p) {
                n_added++;
                refined = 1;
                copy_vec(gsym_t, r->antec, cand);
                copy_vec(deriv_step_t, r->deriv, derivation(i));
                s = s1;
                if (n1 < n) {
                    remove_uncovered_examples(r->antec, &rule_data);
                    n = n1;
                    prev_info = information(p, n);
                }
                TRACE(LONG, printf("// refined to (%g/%g): ", p1, n1), print_form(r->antec),
                      printf("\n"));
            } else {
                TRACE(DBUG, printf("// invalid (%g,%g): ", p1, n1), print_form(cand), printf("\n"));
            }
        }
    } while (refined && n_added < Max_added_conditions);
    r->nposx = p;
    r->nnegx = n;
}

void add_redundancy(concept_t *c, DATA *data) {
    DATA data1;
    copy_data(&data1, data);
    for (int i = 0; i < vmax(c->rules); i++) {
        rule_t *r = vref(rule_t, c->rules, i);
        TRACE(LONG, printf("// Adding redundancy to rule %d\n// ", i), fprint_rule(stdout, r),
              printf("\n"));
        add_rule_redundancy(r, &data1);
        TRACE(SUMM, printf("// Redundant version of rule %d\n// ", i), fprint_rule(stdout, r),
              printf("\n"));
        if (c->res != BEST && !Force_independent_rules) remove_covered_examples(r->antec, &data1);
    }
}
