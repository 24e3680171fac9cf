// Merged display of rule bodies: a condition is dropped only when an earlier one on the same
// attribute already implies it, or takes it in (the tighter of two thresholds), so the merged
// body holds on exactly the instances the original one holds on: missing values fail both
// forms, and a NaN value passes every order test of both.
#include <math.h>
#include "merge-conds.h"
#include "vector.h"

int same_condition(const gsym_t *a, const gsym_t *b) {
    return a->attr_index == b->attr_index && a->op == b->op && a->value.nom == b->value.nom &&
           a->value.num == b->value.num;
}

// An order test on a number threshold, which a tighter one on the same attribute replaces.
static int is_threshold(const gsym_t *g) {
    return (g->op == OPLE || g->op == OPGE) && !g->value.nom && !isnan(g->value.num);
}

// Whether g can go into the earlier kept condition k: equal, or the same order test on the
// same attribute (then k takes the tighter threshold).
static int merged_into(gsym_t *k, const gsym_t *g) {
    if (k->nonterm) return 0;
    if (same_condition(k, g)) return 1;
    if (!is_threshold(k) || !is_threshold(g) || k->attr_index != g->attr_index || k->op != g->op)
        return 0;
    if (g->op == OPLE ? g->value.num < k->value.num : g->value.num > k->value.num)
        k->value.num = g->value.num;
    return 1;
}

void merge_conditions(vec_t *form) {
    gsym_t *g = vbase<gsym_t>(form);
    int kept = 0;
    for (int i = 0, n = vmax(form); i < n; i++) {
        int merged = 0;
        if (!g[i].nonterm)
            for (int k = 0; k < kept && !merged; k++) merged = merged_into(&g[k], &g[i]);
        if (!merged) g[kept++] = g[i];
    }
    shorten_vecn(gsym_t, form, vmax(form) - kept);
}

void merge_concept_conditions(concept_t *c) {
    for (int i = 0; i < vmax(c->rules); i++) merge_conditions(vref(rule_t, c->rules, i)->antec);
}
