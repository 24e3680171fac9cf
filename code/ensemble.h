// Boosted rulesets: an ensemble of rulesets, each with a vote weight, learned one after the
// other on the training data reweighted after the previous ones; the ensemble file stem.ens
// that holds them; and prediction by the largest summed vote.
#ifndef ENSEMBLE_H
#define ENSEMBLE_H

#include <stdio.h>
#include <vector>
#include "mdb.h"
#include "settings.h"

struct member_t {
    double weight; // the member's vote weight, 0 or more
    concept_t *c;
};

struct ensemble_t {
    std::vector<member_t> members;
};

// Learns up to rounds members on data (rounds at least 1), each a fresh run from start: the
// first on data itself, every later one on a sample of data drawn by the boosting weights at
// evenly spaced points from a random offset (each example drawn k times takes k times the mean
// weight, so that unit weights stay whole numbers).
// A member's weighted error e on data gives it the vote weight log((1 - e) / e) + log(K - 1),
// K the number of classes present, and multiplies the weights of the examples it misclassifies
// by the exponential of that weight. Boosting stops at a member no better than chance
// (e >= 1 - 1/K; dropped, unless it is the first, which then stays alone with weight 1) and
// after a member that makes no error (its weight taken at e = 1/(2n)). Leaves the run start
// restored (class list in its order). The caller owns the result.
ensemble_t *boost(DATA *data, int rounds, const run_start_t &start);
void release_ensemble(ensemble_t *e);

// The ensemble file: the line "ensemble N", then for each member the line
// "member I weight W" (I from 1, W with 17 significant digits) followed by the member's ruleset
// in the hypothesis-file form.
void fshow_ensemble(FILE *fp, const ensemble_t *e);
// Reads an ensemble file; name is the file's name in the reports. Every fault is a counted
// error "name:line: ...": a first line that is not "ensemble N" (N at least 1), a member line
// out of order or without a weight, a weight that is not a finite number of 0 or more, a member
// whose ruleset does not read (its own reports come first) or has no default rule, a rule of a
// class that is not in the class list, and fewer or more members than announced. Returns null
// when there was any.
ensemble_t *ld_ensemble(FILE *fp, const char *name);
// The schema of stem.names, then the ensemble of stem.ens; fatal when the file cannot be
// opened or holds errors.
ensemble_t *load_stem_ensemble(const char *stem);

// The class of the largest summed vote for inst (ties: the class first in Classes); votes, when
// given, receives the summed vote of every class, by position in Classes.
symbol_t *ensemble_classify(const ensemble_t *e, vec_t *inst, std::vector<double> *votes);
// The weighted error rate of the ensemble on data, summed in double precision in dataset order
// (0 for no weight), as error_rate is for one ruleset.
double ensemble_error_rate(const ensemble_t *e, DATA *data);

// The confusion matrix of the ensemble on data: n_classes() rows of predicted classes by as many
// columns of true classes, in the order of Classes, each example counting 1 (m[row * nc + col]).
// Examples whose label is no class are left out; *left_out gets their number.
std::vector<double> ensemble_matrix(const ensemble_t *e, DATA *data, int *left_out);
// To fp: the ensemble's members, then the matrix m of ensemble_matrix with each row's total and
// the error rate.
void fprint_ensemble_matrix(FILE *fp, const ensemble_t *e, const std::vector<double> &m);

#endif
