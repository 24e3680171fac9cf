// The class weights of a dataset: one entry per class of the class list, by class index, so
// the entries follow the class symbols when learning renumbers them.
#ifndef CLASS_WEIGHTS_H
#define CLASS_WEIGHTS_H

#include "mdb.h"

extern ex_count_t *Class_counts; // one entry per class, by class index
extern int N_class_counts;       // entries in Class_counts

// Sets Class_counts to the weight of each class among the examples of data.
void count_classes(DATA *data);
// Makes Class_counts hold at least n entries, keeping those it holds.
void size_class_counts(int n);
// Releases the class weights (one step of reset_library).
void reset_class_weights();

#endif
