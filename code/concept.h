// Concepts: the hypothesis-file reader and writers, sizes and release, classification
// under both strategies (with the rule that decides an instance), the recount of a concept or
// of a ruleset with one rule replaced on a dataset, the error rate and the confusion matrix.
#ifndef CONCEPT_H
#define CONCEPT_H

#include <stdio.h>
#include <vector>
#include "mdb.h"

concept_t *ld_concept(FILE *fp);
// ld_concept on the hypothesis file called name: its errors and warnings are located at the
// file's name and line, and counted against that file.
concept_t *ld_named_concept(FILE *fp, const char *name);
void fshow_concept(FILE *fp, concept_t *c);
void fprint_concept(FILE *fp, concept_t *c);
int concept_size(concept_t *c);
void free_concept(concept_t *c);
// free_concept, then the default atom and the concept record itself: for a concept made by
// ld_concept or model that its owner is done with.
void release_concept(concept_t *c);

// Which rule decides an instance. Each answers a position in the rule vector, or -1 when no
// rule qualifies (the default rule decides); with cl non-null only rules of class cl qualify.
// The decision-list reading is first_covering_rule (mdb_count.h). best_covering_rule: the
// covering rule of highest confidence, the Laplace estimate (p + 1) / (p + n + 2) of its
// counts; the earliest wins a tie. deciding_rule: the one of the two that the concept's
// strategy names (FIRST or BEST).
int best_covering_rule(vec_t *rules, vec_t *inst, symbol_t *cl);
int deciding_rule(concept_t *c, vec_t *inst, symbol_t *cl);

// Laplace estimate of the accuracy of a rule with counts p and n: (p + 1) / (p + n + 2), in
// extended precision rounded to double.
double laplace_confidence(ex_count_t p, ex_count_t n);
symbol_t *classify(concept_t *c, vec_t *inst);
symbol_t *classify_counts(concept_t *c, vec_t *inst, ex_count_t *p, ex_count_t *n);
int class_counts(concept_t *c, vec_t *inst, symbol_t *cl, ex_count_t *p, ex_count_t *n);
void count_concept(concept_t *hyp, DATA *data);
// The coverage counts of an ordered ruleset for class cl (a decision list: the first covering
// rule decides) with the rule at position index replaced by the form replace, or dropped when
// replace is null; index -1 without replace counts the whole ruleset. The rules before index
// count by their stored counts (data holds only the examples they leave); every rule after it
// gets the counts of the examples it decides in data. Sums in data order.
void count_replaced_ruleset(vec_t *replace, int index, symbol_t *cl, vec_t *rules, DATA *data,
                            ex_count_t *pcov, ex_count_t *puncov, ex_count_t *pfp, ex_count_t *pfn);
// Weighted share of the examples of data whose predicted class is not their label; double sums.
double error_rate(concept_t *c, DATA *data);

// The confusion matrix of a concept on a dataset: row i (from 0) belongs to rule i, the last
// row to the default rule; column j to the class at position j of Classes. Cells are counts of
// examples in double precision (every example counts 1, whatever its weight).
struct matrix_t {
    int rows, cols;
    std::vector<double> cell;
    double &at(int i, int j) { return cell[(size_t)i * (size_t)cols + (size_t)j]; }
};
// Sizes m for the rules of c and the current class list, every cell 0.
void init_matrix(matrix_t *m, concept_t *c);
// Adds every example of data to the row of the rule that decides it under strategy res
// (FIRST: the first covering rule, whatever c's own strategy; BEST: the most confident
// covering rule), or to the default row, in the column of its class. Examples whose label has
// no column (a number, a class not in the class list) are left out, with one warning for all.
void fill_matrix(concept_t *c, DATA *data, strategy_t res, matrix_t *m);
// Prints m on standard output under a header of class names, with each row's class and
// total; every field right-aligned in seven columns. Flushes standard output.
void print_matrix(concept_t *c, matrix_t *m);
// Splits row i of m into the counts of class cl (pos) and of every other class (neg).
void matrix_row_counts(matrix_t *m, int i, symbol_t *cl, ex_count_t *pos, ex_count_t *neg);

#endif
