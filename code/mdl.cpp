// Description length: the bits of a ruleset's bodies and of its exceptions, the bits a rule
// saves, and the deletion sweep that drops every rule whose deletion does not cost bits.
// Counts are single-precision sums; bit costs are double. The exceptions are coded with the
// class prior of Class_counts, which must be indexed by the current class indices.
#include <assert.h>
#include <stdio.h>
#include <string.h>
#include "mdl.h"
#include "concept.h"
#include "extras.h"
#include "fit.h"
#include "gramaux.h"
#include "mdb_count.h"
#include "mdb_names.h"
#include "model.h"
#include "rule.h"
#include "trace.h"

double MDL_theory_factor = 1.0;

// Bits to single out e of n items when each is an exception with probability p. The log of p
// is taken of p rounded to single precision, the log of 1 - p of the double value.
double subset_dlen(ex_count_t n, double e, double p) {
    double bits = 0;
    if (p > 0) bits -= e * log2_of((float)p);
    if (1 - p > 0) bits -= ((double)n - e) * log2_of(1 - p);
    return bits;
}

// The class's share of the weight of the classes still to be learned (all classes when the
// rules of every class are learned independently). A class whose share has no weight at all
// behind it gets the share 0.
static double class_prior(symbol_t *cl) {
    assert(Class_counts && cl->index >= 0 && cl->index < N_class_counts);
    int start = Class_ordering == UNORDERED ? 0 : cl->index;
    int nclasses = Classes ? vmax(Classes) : 0;
    if (nclasses > N_class_counts) nclasses = N_class_counts;
    ex_count_t all = 0;
    for (int k = start; k < nclasses; k++) all += Class_counts[k];
    return all > 0 ? (double)Class_counts[cl->index] / (double)all : 0.0;
}

// Bits of the exceptions: the larger of the covered and uncovered subsets is coded with the
// error rate expected from all errors and the class prior, the smaller with its own rate,
// and the total count is paid for in between.
double data_dlen(symbol_t *cl, ex_count_t cov, ex_count_t uncov, ex_count_t fp, ex_count_t fn) {
    // clang-format off
    assert(cov>0 || uncov>0);
    // clang-format on
    double prop = class_prior(cl);
    double e = fn * FN_cost + fp * FP_cost;
    double count = (double)cov + (double)uncov + 1;
    double count_bits = count > 0 ? log2_of(count) : 0;
    double bits;
    if (cov >= uncov) {
        bits = subset_dlen(cov, fp * FP_cost, prop * e / cov) + count_bits;
        if (uncov > 0) bits += subset_dlen(uncov, fn * FN_cost, (double)fn / uncov);
    } else {
        bits = subset_dlen(uncov, fn * FN_cost, (1 - prop) * e / uncov) + count_bits;
        if (cov > 0) bits += subset_dlen(cov, fp * FP_cost, (double)fp / cov);
    }
    return bits;
}

// Bits of the exceptions of a count that may be empty: no example, nothing to send.
static double exceptions_dlen(symbol_t *cl, ex_count_t cov, ex_count_t uncov, ex_count_t fp,
                              ex_count_t fn) {
    if (!(cov > 0 || uncov > 0)) return 0;
    return data_dlen(cl, cov, uncov, fp, fn);
}

// Bits of a rule body: its number of conditions, then which conditions of the N_eff_terms
// the grammar can produce. Nonterminals are not counted.
double form_dlen(vec_t *form) {
    int k = form_size(form);
    double d = k > 0 ? log2_of((float)k) : 0;
    if (d > 1) d = d + 2 * log2_of((float)d);
    d = d + subset_dlen((ex_count_t)N_eff_terms, k, (double)k / N_eff_terms);
    return MDL_theory_factor * 0.5 * d;
}

void count_ruleset(symbol_t *cl, vec_t *rules, DATA *data, ex_count_t *cov, ex_count_t *uncov,
                   ex_count_t *fp, ex_count_t *fn) {
    count_replaced_ruleset(nullptr, -1, cl, rules, data, cov, uncov, fp, fn);
}

double combined_dlen(vec_t *rules, symbol_t *cl, DATA *data) {
    ex_count_t cov, uncov, fp, fn;
    count_ruleset(cl, rules, data, &cov, &uncov, &fp, &fn);
    double theory = 0;
    for (int i = 0; i < vmax(rules); i++) theory += form_dlen(vref(rule_t, rules, i)->antec);
    return exceptions_dlen(cl, cov, uncov, fp, fn) + theory;
}

// Judges deleting r, assuming the examples it received become uncovered. On deletion the
// counts become those after it; the compression is stored either way.
int delete_and_update(rule_t *r, double *compression, ex_count_t *cov, ex_count_t *uncov,
                      ex_count_t *fp, ex_count_t *fn) {
    ex_count_t both = r->nnegx + r->nposx;
    ex_count_t cov1 = *cov - both, uncov1 = *uncov + both;
    ex_count_t fp1 = *fp - r->nnegx, fn1 = *fn + r->nposx;
    double c = form_dlen(r->antec) + exceptions_dlen(r->conseq, *cov, *uncov, *fp, *fn) -
               exceptions_dlen(r->conseq, cov1, uncov1, fp1, fn1);
    *compression = c;
    double errors = r->nnegx * FP_cost;
    double weighted = r->nposx * FN_cost + errors;
    int del = c >= 0 || (weighted > 0 && errors / weighted >= 0.5); // no example: no rate
    if (del) {
        *cov = cov1;
        *uncov = uncov1;
        *fp = fp1;
        *fn = fn1;
    }
    return del;
}

double replaced_ruleset_compression(vec_t *replace, symbol_t *cl, vec_t *rules, int index,
                                    DATA *data, ex_count_t *cov, ex_count_t *uncov, ex_count_t *fp,
                                    ex_count_t *fn) {
    count_replaced_ruleset(replace, index, cl, rules, data, cov, uncov, fp, fn);
    double saved = 0;
    for (int k = index + 1; k < vmax(rules); k++) {
        double c;
        if (delete_and_update(vref(rule_t, rules, k), &c, cov, uncov, fp, fn)) saved += c;
    }
    return saved;
}

// Bits saved by having form as rule index, against leaving that rule out; the body costs of
// the other rules are the same on both sides and are left out.
double relative_compression(vec_t *form, symbol_t *cl, vec_t *rules, int index, DATA *data) {
    ex_count_t cov, uncov, fp, fn;
    double c0 =
        replaced_ruleset_compression(nullptr, cl, rules, index, data, &cov, &uncov, &fp, &fn);
    double without = exceptions_dlen(cl, cov, uncov, fp, fn) - c0;
    double c1 = replaced_ruleset_compression(form, cl, rules, index, data, &cov, &uncov, &fp, &fn);
    double with = form_dlen(form) + exceptions_dlen(cl, cov, uncov, fp, fn) - c1;
    return without - with;
}

// Releases rule i and closes the gap it leaves.
static void remove_rule(vec_t *rules, int i) {
    rule_t *r = vbase<rule_t>(rules);
    free_rule(&r[i]);
    memmove(&r[i], &r[i + 1], (size_t)(vmax(rules) - i - 1) * sizeof(rule_t));
    shorten_vecn(rule_t, rules, 1);
}

// Deletes, from the last rule to the first, every rule whose deletion does not lengthen the
// description. The counts follow the deletions by estimate only; the rules' stored counts are
// recounted at the end when a rule that had rules after it went.
void reduce_dlen(vec_t *rules, symbol_t *cl, DATA *data) {
    TRACE(SUMM, printf("// reduce_dlen: %d examples, %d rules\n", vmax(data), vmax(rules)));
    ex_count_t cov, uncov, fp, fn;
    count_ruleset(cl, rules, data, &cov, &uncov, &fp, &fn);
    int recount = 0;
    for (int i = vmax(rules) - 1; i >= 0; i--) {
        rule_t *r = vref(rule_t, rules, i);
        double c;
        if (!delete_and_update(r, &c, &cov, &uncov, &fp, &fn)) continue;
        TRACE(SUMM, printf("// deleting r%d of %d [saving %g bits]: ", i + 1, vmax(rules), c),
              fprint_rule(stdout, r), printf("\n"));
        if (i < vmax(rules) - 1) recount = 1;
        remove_rule(rules, i);
    }
    if (recount) count_ruleset(cl, rules, data, &cov, &uncov, &fp, &fn);
}
