// hyp-eval: tests the ruleset stem.hyp on stem.test, prints a confusion matrix with one row
// per rule, and with -u rewrites stem.hyp with the counts seen on the test examples; with -e
// it tests the ensemble stem.ens instead, with a matrix of predicted against true classes.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "error.h"
#include "mainaux.h"
#include "trace.h"
#include "mdb_names.h"
#include "mdb_load.h"
#include "mdb_count.h"
#include "concept.h"
#include "rule.h"
#include "types.h"
#include "ensemble.h"

const char *Program = "hyp-eval";
const char *Help_str[] = {"syntax: hyp-eval [options] stem",
                          "   test the ruleset stem.hyp on stem.test",
                          "   and change the counts associated with each rule",
                          "",
                          "options are:",
                          "  -v#: set trace level to #",
                          "  -s: read data from stdin (default: from stem.test)",
                          "  -u: output updated ruleset with new counts",
                          "  -e: test the ensemble stem.ens (classes predicted against true ones)",
                          nullptr};

static void list_hypothesis(concept_t *c) {
    printf("Initial hypothesis:\n");
    int nr = vmax(c->rules);
    for (int i = 0; i < nr; i++) {
        printf("%2d. ", i + 1);
        fprint_rule(stdout, vref(rule_t, c->rules, i));
        printf("\n");
    }
    // A ruleset read without a default rule lists its rules only.
    if (c->def) {
        printf("%2d. ", nr + 1);
        fprint_atom(stdout, c->def);
        printf(" :- true (%g/%g).\n", (double)c->nposx, (double)c->nnegx);
    }
}

static void update_counts(concept_t *c, matrix_t *m) {
    int nr = vmax(c->rules);
    for (int i = 0; i < nr; i++) {
        rule_t *r = vref(rule_t, c->rules, i);
        matrix_row_counts(m, i, r->conseq, &r->nposx, &r->nnegx);
    }
    if (c->def) matrix_row_counts(m, nr, c->def->nom, &c->nposx, &c->nnegx);
}

static void evaluate_ensemble(const ensemble_t *e, DATA *data) {
    int left_out;
    std::vector<double> m = ensemble_matrix(e, data, &left_out);
    if (left_out)
        warning("%d test examples with a class that is not in the class list were not counted",
                left_out);
    TRACE(SUMM, fprint_ensemble_matrix(stdout, e, m));
}

int main(int argc, char **argv) {
    int use_stdin = 0, update = 0, ensemble = 0;
    set_trace_level(1);
    for (int c; (c = get_option(argc, argv, "v:stueh")) != -1;) {
        switch (c) {
        case 'v':
            option_trace_level(optarg);
            break;
        case 's':
            use_stdin = 1;
            break;
        case 'u':
            update = 1;
            break;
        case 'e':
            ensemble = 1;
            break;
        default:
            other_option(c);
        }
    }
    const char *stem = require_stem(argc, argv);
    if (ensemble) {
        if (update) fatal("-u and -e cannot be used together");
        ensemble_t *e = load_stem_ensemble(stem);
        evaluate_ensemble(e, load_stem_test(stem, use_stdin));
        return run_status();
    }
    int hyp_errors;
    concept_t *c = load_stem_ruleset(stem, &hyp_errors);
    // A ruleset read with errors (a rule dropped, a count taken as 0) is not the file's:
    // writing it back would lose what the reader did not understand.
    if (update && hyp_errors)
        fatal("%s.hyp holds %d error%s: not rewritten with -u", stem, hyp_errors,
              hyp_errors == 1 ? "" : "s");
    TRACE(SUMM, list_hypothesis(c));
    DATA *data = load_stem_test(stem, use_stdin);
    // The rules are tried in file order whatever the ruleset's strategy.
    matrix_t m;
    init_matrix(&m, c);
    fill_matrix(c, data, FIRST, &m);
    TRACE(SUMM, print_matrix(c, &m));
    if (!update) return run_status();
    const char *hyp_file = add_ext(stem, ".hyp");
    // stem.hyp is replaced only by a complete copy (open_output).
    FILE *out = open_output(hyp_file);
    if (!out) fatal("can't open concept file %s for write: %s", hyp_file, strerror(errno));
    update_counts(c, &m);
    TRACE(SUMM, printf("\nUpdated hypothesis:\n"), fprint_concept(stdout, c));
    fshow_concept(out, c);
    commit_output(out, (std::string("concept file ") + hyp_file).c_str());
    return run_status();
}
