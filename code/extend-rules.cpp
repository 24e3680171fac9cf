// Extended rules: every rule of a concept grown further on the data it applies to, and the
// extended concept written in the hypothesis-file form. The concept itself is not changed:
// each rule is grown in a scratch copy, and the data each rule applies to are those left by
// the earlier rules as they stand (unextended).
#include <stdio.h>
#include "extend-rules.h"
#include "fit.h"
#include "mdb_count.h"
#include "mdb_names.h"
#include "mdb_util.h"
#include "rule.h"
#include "trace.h"

// True when rule i is the first of a run of rules of one class.
static int starts_run(vec_t *rules, int i) {
    return i == 0 || vref(rule_t, rules, i)->conseq != vref(rule_t, rules, i - 1)->conseq;
}

// The start of the k-th run of rules of one class, or 0 when there are fewer runs.
static int run_start(vec_t *rules, int k) {
    for (int i = 0, run = -1; i < vmax(rules); i++)
        if (starts_run(rules, i) && ++run == k) return i;
    return 0;
}

static void print_class_offsets(vec_t *rules) {
    int nc = n_classes();
    printf("// class offsets:");
    for (int k = 0; k < nc; k++) printf(" %d", run_start(rules, k));
    printf("\n");
}

void extend_rules(FILE *fp, concept_t *c, DATA *data) {
    DATA data1;
    copy_data(&data1, data);
    rule_t x = {};
    x.antec = new_vec(gsym_t);
    x.deriv = new_vec(deriv_step_t);
    int unordered = c->res != FIRST;
    if (unordered) TRACE(LONG, print_class_offsets(c->rules));
    for (int i = 0; i < vmax(c->rules); i++) {
        rule_t *r = vref(rule_t, c->rules, i);
        if (unordered && starts_run(c->rules, i)) copy_data(&data1, data);
        x.conseq = r->conseq;
        copy_vec(gsym_t, x.antec, r->antec);
        if (r->deriv)
            copy_vec(deriv_step_t, x.deriv, r->deriv);
        else
            shorten_vecn(deriv_step_t, x.deriv, vmax(x.deriv));
        x.nposx = r->nposx;
        x.nnegx = r->nnegx;
        TRACE(LONG, printf("// Extending rule %d\n// ", i), fprint_rule(stdout, &x), printf("\n"));
        refine(x.antec, x.deriv, x.conseq, &data1);
        count_examples(x.antec, x.conseq, &data1, &x.nposx, &x.nnegx);
        TRACE(SUMM, printf("// Extended r%d: ", i + 1), fprint_rule(stdout, &x), printf("\n"));
        fshow_rule(fp, &x);
        remove_covered_examples(r->antec, &data1);
    }
    free_rule(&x);
    // The default rule and the end, as the hypothesis-file writer gives them; a concept
    // without a default rule gets only the end, so that the file reads back as that concept.
    if (c->def) {
        fprintf(fp, "%s", c->def->nom->name);
        fprintf(fp, " %g %g IF .\n", (double)c->nposx, (double)c->nnegx);
    }
    fputs(".\n", fp);
    if (c->res != FIRST) fputs("use_best_rule\n", fp);
}
