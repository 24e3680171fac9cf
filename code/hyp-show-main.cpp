// hyp-show: prints the ruleset stem.hyp in a readable, Prolog-like layout, one clause per
// rule and the default rule last, in the user's own names where stem.names records a name map.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include "error.h"
#include "mainaux.h"
#include "trace.h"
#include "concept.h"
#include "gram.h"
#include "types.h"
#include "namemap.h"

const char *Program = "hyp-show";
const char *Help_str[] = {"syntax: hyp-show [options] stem",
                          "   print a vintrel ruleset",
                          "",
                          "options are:",
                          "  -v#: set trace level to #",
                          nullptr};

void pprint_rule(rule_t *r) {
    printf("[covers %g pos, %g neg examples]\n", (double)r->nposx, (double)r->nnegx);
    fprint_user_symbol(stdout, r->conseq);
    fputs(" :-\n", stdout);
    int last = -1;
    for (int i = 0; i < vmax(r->antec); i++)
        if (!vref(gsym_t, r->antec, i)->nonterm) last = i;
    if (last < 0) {
        fputs("\ttrue.\n\n", stdout);
        return;
    }
    for (int i = 0; i <= last; i++) {
        gsym_t *g = vref(gsym_t, r->antec, i);
        if (g->nonterm) continue;
        fputc('\t', stdout);
        fprint_user_gsym(stdout, g);
        fputs(i < last ? ",\n" : ".\n\n", stdout);
    }
}

// A ruleset read without a default rule gets no default clause.
void pprint_concept(concept_t *c) {
    for (int i = 0; i < vmax(c->rules); i++) pprint_rule(vref(rule_t, c->rules, i));
    if (c->def) {
        printf("[covers %g pos, %g neg examples]\n", (double)c->nposx, (double)c->nnegx);
        fprint_user_symbol(stdout, c->def->nom);
        fputs(" :-\ttrue.\n", stdout);
    }
    if (c->res != FIRST) fputs("resolution=best.\n", stdout);
}

int main(int argc, char **argv) {
    for (int c; (c = get_option(argc, argv, "v:oh")) != -1;) {
        switch (c) {
        case 'v':
            set_trace_level(atoi(optarg));
            break;
        default:
            other_option(c);
        }
    }
    const char *stem = require_stem(argc, argv);
    warn_unused_args(argc, argv);
    ld_name_map(add_ext(stem, ".names"));
    pprint_concept(load_stem_ruleset(stem));
    return 0;
}
