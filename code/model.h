// Per-class state of the learner: the class weights of a dataset and the class-ordering
// setting.
#ifndef MODEL_H
#define MODEL_H

#include "mdb.h"

extern order_t Class_ordering;
extern ex_count_t *Class_counts; // one entry per class, by class index
extern int N_class_counts;       // entries in Class_counts
extern double *Class_val;        // the key classes are ordered by, by class index

void count_classes(DATA *data);

concept_t *model(DATA *data); // learns a complete concept; the caller owns it
concept_t *model1(DATA *data);
void reorder_classes(DATA *data);
// Comparators of two entries of Classes by their Class_val, for the library sort.
int inc_class_val(const void *a, const void *b);
int dec_class_val(const void *a, const void *b);

// Releases the class weights and keys and puts the class ordering back at its default (one
// step of reset_library).
void reset_model();

#endif
