// hyp-predict: classifies the examples of stem.test (or standard input) with the ruleset
// stem.hyp, one line per example: the predicted class, the counts of the rule that decided and
// its Laplace confidence; or, with -V, the evidence for one class; with -r each line ends with
// the number of the rule that decided (the default rule's is one more than the rules'); or,
// with -e, the class that the ensemble stem.ens votes for. A final comment line gives the
// weighted error rate over the examples whose label is a class.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <vector>
#include "error.h"
#include "mainaux.h"
#include "trace.h"
#include "intern.h"
#include "mdb_load.h"
#include "concept.h"
#include "types.h"
#include "ensemble.h"
#include "mdb_names.h"

const char *Program = "hyp-predict";
const char *Help_str[] = {
    "syntax: hyp-predict [options] stem",
    "   classify the examples of stem.test with the ruleset stem.hyp:",
    "   one line per example with the class, the rule's counts and confidence",
    "",
    "options are:",
    "  -v#: set trace level to #",
    "  -s: read data from stdin (default: from stem.test)",
    "  -n: number the output lines",
    "  -V class: print the evidence for class (1 or 0, and the counts)",
    "  -r: end each line with the number of the deciding rule (the default last)",
    "  -e: classify with the ensemble stem.ens (the class and its share of the votes)",
    nullptr};

// The weighted errors over the labelled examples, summed in double precision in dataset order.
struct tally_t {
    int labelled = 0;
    double tot = 0, err = 0;
};

static void tally(tally_t *t, const example_t *ex, const symbol_t *predicted) {
    if (!ex->lab.nom || ex->lab.nom->kind != CLASS) return;
    t->labelled++;
    t->tot += ex->wt;
    if (predicted != ex->lab.nom) t->err += ex->wt;
}

static void print_tally(const tally_t &t) {
    if (t.labelled > 0)
        printf("// error rate %g%% on %d labelled examples\n",
               t.tot > 0 ? 100.0 * t.err / t.tot : 0.0, t.labelled);
}

// A ruleset without a default rule predicts no class for an example that no rule covers.
static void print_class(const symbol_t *s) {
    if (s)
        fprint_symbol(stdout, s);
    else
        fputs("?", stdout);
}

// The number of the rule that decides inst (of those of class cl when cl is given), from 1;
// the default rule's is the number of rules plus one.
static int rule_number(concept_t *c, vec_t *inst, symbol_t *cl) {
    int k = deciding_rule(c, inst, cl);
    return (k < 0 ? vmax(c->rules) : k) + 1;
}

static void predict(concept_t *c, DATA *data, symbol_t *evidence_for, int numbered,
                    int rule_numbers) {
    tally_t t;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, m = vmax(data); i < m; i++) {
        if (numbered) printf("%d ", i + 1);
        ex_count_t p, n;
        if (evidence_for) {
            int yes = class_counts(c, ex[i].inst, evidence_for, &p, &n);
            printf("%d %g %g", yes, (double)p, (double)n);
            tally(&t, &ex[i], classify(c, ex[i].inst));
        } else {
            symbol_t *cl = classify_counts(c, ex[i].inst, &p, &n);
            print_class(cl);
            printf(" %g %g %.4f", (double)p, (double)n, laplace_confidence(p, n));
            tally(&t, &ex[i], cl);
        }
        if (rule_numbers) printf(" %d", rule_number(c, ex[i].inst, evidence_for));
        putchar('\n');
    }
    print_tally(t);
}

// With an ensemble each line holds the class of the largest summed vote and its share of all
// the votes.
static void predict_ensemble(const ensemble_t *e, DATA *data, int numbered) {
    tally_t t;
    std::vector<double> votes;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, m = vmax(data); i < m; i++) {
        if (numbered) printf("%d ", i + 1);
        symbol_t *cl = ensemble_classify(e, ex[i].inst, &votes);
        double tot = 0;
        for (double v : votes) tot += v;
        print_class(cl);
        printf(" %.4f\n", tot > 0 ? votes[(size_t)class_index(cl)] / tot : 0.0);
        tally(&t, &ex[i], cl);
    }
    print_tally(t);
}

int main(int argc, char **argv) {
    int use_stdin = 0, numbered = 0, rule_numbers = 0, ensemble = 0;
    const char *evidence_name = nullptr;
    set_trace_level(1);
    for (int c; (c = get_option(argc, argv, "v:snV:reh")) != -1;) {
        switch (c) {
        case 'v':
            option_trace_level(optarg);
            break;
        case 's':
            use_stdin = 1;
            break;
        case 'n':
            numbered = 1;
            break;
        case 'V':
            evidence_name = optarg;
            break;
        case 'r':
            rule_numbers = 1;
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
        if (evidence_name) fatal("-V and -e cannot be used together");
        if (rule_numbers) fatal("-r and -e cannot be used together");
        ensemble_t *e = load_stem_ensemble(stem);
        predict_ensemble(e, load_stem_test(stem, use_stdin), numbered);
        return run_status();
    }
    concept_t *c = load_stem_ruleset(stem);
    symbol_t *evidence_for = nullptr;
    if (evidence_name) {
        evidence_for = intern(evidence_name);
        if (evidence_for->kind != CLASS) fatal("-V: %s is not a class", evidence_name);
    }
    DATA *data = load_stem_test(stem, use_stdin);
    predict(c, data, evidence_for, numbered, rule_numbers);
    return run_status();
}
