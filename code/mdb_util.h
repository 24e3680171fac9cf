// Dataset views: removal by coverage, sampling, the stratified shuffle, folds and the
// two-way split. Views share the example storage of the dataset they look into.
#ifndef MDB_UTIL_H
#define MDB_UTIL_H

#include "mdb.h"

DATA *new_data(int m);
void copy_data(DATA *copy, DATA *data);
void swap_out_example(DATA *data, int i);
void remove_covered_examples(vec_t *form, DATA *data);
void remove_uncovered_examples(vec_t *form, DATA *data);
// Removes the examples of data that the rules from position from on cover, leaving data's
// storage in just the order that remove_covered_examples with each of those rules in turn leaves
// it, in a pass that finds the first rule covering each example and moves only those removed.
void remove_covered_by_rules(vec_t *rules, int from, DATA *data);
// Removes the examples of data whose mark (marks[i] for example i) is covered, just as
// remove_covered_examples (covered 1) or remove_uncovered_examples (0) would with the form
// that made the marks; the marks follow their examples.
void remove_marked_examples(DATA *data, unsigned char *marks, int covered);
// Scratch of at least n marks in *buf (of *room entries), enlarged when needed.
unsigned char *room_for_marks(unsigned char **buf, int *room, int n);
// Draws a sample of m examples (at most those of data) into *space, a buffer made on the first
// call for m examples, the size the caller asks for, so that its later samples reuse it.
void sample_data(symbol_t *cl, int m, DATA *data, DATA **space);
void stratify_and_shuffle_data(DATA *data, int splits);
void ith_stratified_partition(DATA *data, int i, int folds, DATA *data1, DATA *data2);
void stratified_partition(DATA *data, int splits, DATA *data1, DATA *data2);

#endif
