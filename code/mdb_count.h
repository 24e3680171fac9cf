// Matching of forms against examples and the weighted coverage counts built on it; the first
// body of a decision list that covers each example, for the recount of a ruleset.
#ifndef MDB_COUNT_H
#define MDB_COUNT_H

#include "mdb.h"
#include "mdb_holds.h"
#include "mdb_rows.h"

int form_covers(vec_t *sform, vec_t *inst);
void count_rule(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pcov, ex_count_t *puncov,
                ex_count_t *pfp, ex_count_t *pfn);
void count_examples(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pos, ex_count_t *neg);
// Sets marks[i] (vmax(data) entries) to whether form covers example i of data: from the
// columns while the learner keeps them (only_kept: only when data's are kept already), else
// instance by instance.
void mark_covered(vec_t *form, DATA *data, unsigned char *marks, int only_kept);
// How many examples are marked in each of parts parts of data (part_start), into counts, when
// the pass that set marks last for data counted them in those parts and neither has changed
// since: 1, else 0.
int marked_in_parts(const unsigned char *marks, DATA *data, int parts, int *counts);
// count_examples, leaving in marks whether form covers each example (as mark_covered).
void count_examples_marking(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pos, ex_count_t *neg,
                            unsigned char *marks);
void count_class_freq(symbol_t *cl, DATA *data, ex_count_t *p, ex_count_t *n);
// The first rule from position from on (of class cl, when cl is not null) whose body covers
// inst, -1 for none: the decision-list reading of a rule vector.
int first_covering_rule(vec_t *rules, int from, vec_t *inst, symbol_t *cl);
// The sums of a ruleset recount (count_replaced_ruleset) on data from bitmaps of the rows, when
// they give them exactly: the replacing form (if given) judged against cl, each rule from
// position from on against its own class; the covered and error sums going on from cov and fp,
// the rules' counts set. 0 else, with nothing changed.
int ruleset_sums_by_rows(vec_t *replace, int from, symbol_t *cl, vec_t *rules, DATA *data,
                         ex_count_t cov, ex_count_t fp, ex_count_t *pcov, ex_count_t *puncov,
                         ex_count_t *pfp, ex_count_t *pfn);
// What covers each example of data first, when the form replace (if given) is tried before the
// rules from position from on: COVERED_BY_REPLACEMENT, the position of the first rule whose
// body covers the example, or -1 for none. start_first_forms makes the pass ready (from the
// rules' row marks, else from the columns, else instance by instance) and first_form answers
// for example i of data, ex being data's examples, until the next counting call: inline where
// the row marks answer, so that the caller's sums take the answers in the same loop.
const int COVERED_BY_REPLACEMENT = Replaced;
struct first_forms_t {
    vec_t *replace, *rules;
    int from;
    DATA *data;
    int rest, rows; // the row marks' answer for a row no form takes (No_rows: no row marks)
    int by_columns; // the rules' answers are in the columns' pass
    const unsigned char *covered; // the examples replace covers, from the columns (or null)
};
first_forms_t start_first_forms(vec_t *replace, vec_t *rules, int from, DATA *data);
// first_form where the row marks do not answer (or are checked against the instances).
int first_form_matched(const first_forms_t *f, int i);
inline int first_form(const first_forms_t *f, [[maybe_unused]] const example_t *ex, int i) {
#ifndef CHECK_COLUMNS
    int r = ex[i].row;
    if (f->rest != No_rows && r >= 0 && r < f->rows) return first_rule_of_row(r, f->rest);
#endif
    return first_form_matched(f, i);
}

#endif
