// The HTML report of a ruleset: one self-contained page (an inline style sheet and inline SVG;
// nothing is fetched, nothing runs) describing a concept against its training data and, when
// given, its test data; and the rules table alone, as a notebook shows a fitted ruleset. The
// same inputs give the same bytes, and every name on the page is HTML-escaped.
#ifndef REPORT_H
#define REPORT_H

#include <string>
#include <vector>
#include "mdb.h"

// The counts of each rule, and last of the default rule, in one column group of the rules
// table: the label of the group and, per row, the positive and the negative count.
struct rule_counts_t {
    std::string label;
    std::vector<double> pos, neg;
};

// The counts of hyp-eval on data: every example counts 1 in the row of the first rule that
// covers it (the default row when none does), positive when its class is the row's class.
rule_counts_t data_rule_counts(concept_t *c, DATA *data, const char *label);
// The counts the concept itself holds (those of its hypothesis file).
rule_counts_t stored_rule_counts(concept_t *c, const char *label);

// The class by class confusion matrix of a concept on a dataset: rows the examples' classes,
// columns the classes the concept gives them, both over `classes` (the class list, then any
// class a rule names that is not in it). Each example counts 1 in the cell of the class that
// decides it under the concept's own strategy (its first covering rule for a decision list, its
// most confident covering rule for use_best_rule, else the default). Examples whose label is not
// in the class list are left out, as hyp-eval leaves them out.
struct class_confusion_t {
    std::vector<symbol_t *> classes;
    std::vector<double> cell; // classes.size() squared, row by row
    double at(size_t actual, size_t predicted) const {
        return cell[actual * classes.size() + predicted];
    }
};
void class_confusion(concept_t *c, DATA *data, class_confusion_t *m);

// The rules table with its style sheet, in an element of its own: one row per rule in order
// (number, class and conditions as hyp-show prints them), a row for the default rule, and for
// each group of counts the positive and negative counts drawn as stacked bars.
std::string rules_table_html(concept_t *c, const std::vector<rule_counts_t> &groups);

// The whole page: the data (examples, attributes by kind, examples of each class), the
// strategy, the rules table with the counts on the training and the test data, and the
// confusion matrix on the test data (or, without test data, the training data) with the
// accuracy and each class's precision, recall and F1. Title names the ruleset (the stem). The
// concept must have a default rule; test may be null.
std::string report_page(const char *title, concept_t *c, DATA *train, DATA *test);

#endif
