// Bitmaps of the rows of the run's table: the rows of each class, of each value symbol and of a
// dataset, the row marks of conditions and forms, and the first rule of each row; the counts
// made from them a word of rows at a time.
#ifndef MDB_ROWS_H
#define MDB_ROWS_H

#include <stdint.h>
#include <vector>
#include "mdb.h"

// One value symbol of a symbolic attribute and the weights of the examples that have it: of
// the class (p) and of others (n).
struct symbol_count_t {
    symbol_t *sym;
    float p, n;
};
// The counts of the value symbols of symbolic attribute a among the examples of data, for the
// class of index want, in the order of the symbols' indexes, those no example has left out:
// counted in bitmaps of the table's rows, when sorted_column would give the values of a,
// every weight is 1 and data is large enough for the bitmaps to pay. 0 else. *version gets a
// number that changes whenever the examples counted do; when it is have, out is left as it is.
int symbol_counts(DATA *data, int a, int want, unsigned long have, std::vector<symbol_count_t> *out,
                  unsigned long *version);
// The counts of count_rule for the form whose row marks are form_rows (a bitmap of the table's
// rows, as the counting passes make them) on data, counted in bitmaps: when every weight of
// the table and of data is 1, every example of data has its own row and cl is a class (so that
// each sum is a whole number of examples, the same in any order). 0 else.
int rule_counts_by_rows(const uint64_t *form_rows, DATA *data, symbol_t *cl, int64_t *cov,
                        int64_t *uncov, int64_t *fp, int64_t *fn);
// Makes ready what the searches of a refinement step on data for the class cl share: the
// searches' set of columns holding data's sequence, the class order of the rows and the rows
// of the class. Afterwards, until data or the table changes, searches on different attributes
// of data may run at the same time on different threads.
void prepare_searches(DATA *data, symbol_t *cl);

// Row marks: while the learner keeps its table, a condition's marks hold one bit per row of
// the table, set where the condition holds on the row's value. They are made in one pass over
// the table's column, in row order, and kept for the run (the conditions used most recently);
// a form's marks are the conditions' ones joined. An example with a row in range has that
// row's instance (the table's invariant), so its bit says whether the form covers it; an
// example without one is matched on its instance.

// The marks of the rows form covers, for a pass over n examples, valid until the next call;
// null when no table is kept, form has no condition, a condition names no attribute of the
// table, or the marks would cost more than the columns.
const uint64_t *form_rows(vec_t *form, int n);

// What first_rules_by_rows and first_rule_of_row give for an example that the replacing form
// covers, and first_rules_by_rows when some form has no row marks.
const int Replaced = -3, No_rows = -2;
// Finds the first of the replacing form (if given, as Replaced) and the rules from from on, in
// order, that covers each row of the table, from their row marks: the rows a form covers that
// no earlier one has taken are its own. Returns the first of them without conditions, which
// takes every row left (-1 when there is none), or No_rows when some form has no row marks for
// a pass over n examples.
int first_rules_by_rows(vec_t *replace, vec_t *rules, int from, int n);

// The first rule of each row that first_rules_by_rows found: taken marks the rows some form
// covers and rule[r] is the first rule of a marked row r (other entries are stale); replaced
// marks the rows of the replacing form, whose examples then need no look-up in rule, a table of
// a word per row read at random.
struct row_rules_t {
    uint64_t *taken, *replaced;
    int *rule;
};
extern row_rules_t Row_rules;

// What covers row r of the table first, after first_rules_by_rows returned rest.
inline int first_rule_of_row(int r, int rest) {
    return Row_rules.replaced[r >> 6] >> (r & 63) & 1 ? Replaced
           : Row_rules.taken[r >> 6] >> (r & 63) & 1  ? Row_rules.rule[r]
                                                      : rest;
}

// The counts of count_replaced_ruleset's pass over data for the replacing form (if given) and
// the rules from from on, counted in bitmaps, in the same cases as rule_counts_by_rows (and
// every rule's class a class): cov, fp, uncov and fn of the examples the pass counts, and each
// rule's positives and negatives (pos[k - from], neg[k - from]). 0 (out then holds nothing of
// use) when some form has no row marks for a pass over data or the bitmaps cannot count data.
struct ruleset_counts_t {
    int64_t cov = 0, fp = 0, uncov = 0, fn = 0;
    std::vector<int64_t> pos, neg;
};
int ruleset_counts_by_rows(vec_t *replace, vec_t *rules, int from, symbol_t *cl, DATA *data,
                           ruleset_counts_t *out);

#endif
