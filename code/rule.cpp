// Rules: sizes, release, and the two text forms of one rule (the hypothesis-file record and
// the readable listing line).
#include <stdio.h>
#include "rule.h"
#include "gram.h"
#include "types.h"

// The size and both printers walk the antecedent the same way: a null one counts as no conditions
// and nonterminals are skipped, so rule_size is one more than the number of conditions either
// printer writes.
int form_size(vec_t *form) {
    if (!form) return 0;
    int n = 0;
    for (int i = 0; i < vmax(form); i++)
        if (!vref(gsym_t, form, i)->nonterm) n++;
    return n;
}

int rule_size(rule_t *r) {
    return 1 + form_size(r->antec);
}

// Both pointers are cleared after the release, so a second call frees nothing; the rule_t itself
// is not freed.
void free_rule(rule_t *r) {
    if (r->antec) free_vec(r->antec);
    if (r->deriv) free_vec(r->deriv);
    r->antec = nullptr;
    r->deriv = nullptr;
}

void fshow_rule(FILE *fp, rule_t *r) {
    fprintf(fp, "%s %g %g IF", r->conseq->name, (double)r->nposx, (double)r->nnegx);
    if (r->antec)
        for (int i = 0; i < vmax(r->antec); i++) {
            gsym_t *g = vref(gsym_t, r->antec, i);
            if (g->nonterm) continue;
            fputc(' ', fp);
            fshow_gsym(fp, g);
        }
    fputs(" .\n", fp);
}

void fprint_rule(FILE *fp, rule_t *r) {
    fprint_symbol(fp, r->conseq);
    // Cleared only once a terminal is printed, so a skipped nonterminal in front does not use up
    // the " :- ".
    int first = 1;
    if (r->antec)
        for (int i = 0; i < vmax(r->antec); i++) {
            gsym_t *g = vref(gsym_t, r->antec, i);
            if (g->nonterm) continue;
            fputs(first ? " :- " : ", ", fp);
            first = 0;
            fprint_gsym(fp, g);
        }
    fprintf(fp, " (%g/%g).", (double)r->nposx, (double)r->nnegx);
}
