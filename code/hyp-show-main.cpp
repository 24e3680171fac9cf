// hyp-show: prints the ruleset stem.hyp in a readable, Prolog-like layout, one clause per
// rule and the default rule last, in the user's own names where stem.names records a name map;
// or as JSON (-j), or as an SQL query that classifies the rows of a table (-q); with -m each
// rule's conditions on one attribute merged.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include "error.h"
#include "mainaux.h"
#include "trace.h"
#include "concept.h"
#include "concept-json.h"
#include "concept-sql.h"
#include "merge-conds.h"
#include "gram.h"
#include "types.h"
#include "namemap.h"

const char *Program = "hyp-show";
const char *Help_str[] = {"syntax: hyp-show [options] stem",
                          "   print a vintrel ruleset",
                          "",
                          "options are:",
                          "  -v#: set trace level to #",
                          "  -j: write the ruleset as JSON",
                          "  -q table: write an SQL query that classifies the rows of table",
                          "  -m: show each rule's conditions on one attribute merged",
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
    int json = 0, merge = 0;
    const char *table = nullptr;
    for (int c; (c = get_option(argc, argv, "v:ojq:mh")) != -1;) {
        switch (c) {
        case 'v':
            option_trace_level(optarg);
            break;
        case 'j':
            json = 1;
            break;
        case 'q':
            table = optarg;
            break;
        case 'm':
            merge = 1;
            break;
        default:
            other_option(c);
        }
    }
    if (json && table) fatal("-j and -q exclude each other");
    const char *stem = require_stem(argc, argv);
    ld_name_map(add_ext(stem, ".names"));
    concept_t *c = load_stem_ruleset(stem);
    if (merge) merge_concept_conditions(c);
    if (json)
        fputs(concept_json(c).c_str(), stdout);
    else if (table)
        fshow_concept_sql(stdout, c, table);
    else
        pprint_concept(c);
    return run_status();
}
