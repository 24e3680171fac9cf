// Matching of forms against examples and the weighted coverage counts built on it; the first
// body of a decision list that covers each example, for the recount of a ruleset.
#ifndef MDB_COUNT_H
#define MDB_COUNT_H

#include "mdb.h"
#include "mdb_holds.h"

int form_covers(vec_t *sform, vec_t *inst);
void count_rule(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pcov, ex_count_t *puncov,
                ex_count_t *pfp, ex_count_t *pfn);
void count_examples(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pos, ex_count_t *neg);
// Sets marks[i] (vmax(data) entries) to whether form covers example i of data: from the
// columns while the learner keeps them (only_kept: only when data's are kept already), else
// instance by instance.
void mark_covered(vec_t *form, DATA *data, unsigned char *marks, int only_kept);
// count_examples, leaving in marks whether form covers each example (as mark_covered).
void count_examples_marking(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pos, ex_count_t *neg,
                            unsigned char *marks);
void count_class_freq(symbol_t *cl, DATA *data, ex_count_t *p, ex_count_t *n);
// The first rule from position from on (of class cl, when cl is not null) whose body covers
// inst, -1 for none: the decision-list reading of a rule vector.
int first_covering_rule(vec_t *rules, int from, vec_t *inst, symbol_t *cl);
// What covers each example of data first, when the form replace (if given) is tried before the
// rules from position from on: COVERED_BY_REPLACEMENT, the position of the first rule whose
// body covers the example, or -1 for none. A pass made ready by start_first_forms answers a
// block of at most FIRST_FORMS_BLOCK examples at a time, so that the caller sums each block's
// examples while they are at hand: first_forms_block's entry j is the answer for example
// i0 + j, for i0 + j below i1, valid until the next call. The pass holds until the next
// counting call.
const int COVERED_BY_REPLACEMENT = -3, FIRST_FORMS_BLOCK = 1024;
struct first_forms_t {
    vec_t *replace, *rules;
    int from;
    DATA *data;
    int rest, by_columns;         // how the pass matches (internal)
    const unsigned char *covered; // the examples replace covers, when matched from the columns
};
first_forms_t start_first_forms(vec_t *replace, vec_t *rules, int from, DATA *data);
const int *first_forms_block(const first_forms_t *f, int i0, int i1);

#endif
