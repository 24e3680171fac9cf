// The model driver and the class order it learns in: the class-ordering setting and the
// classes' ordering keys (the class weights, which it also uses, are beside the class list).
#ifndef MODEL_H
#define MODEL_H

#include "mdb.h"
#include "class_weights.h"

extern order_t Class_ordering;
extern double *Class_val; // the key classes are ordered by, by class index

concept_t *model(DATA *data); // learns a complete concept; the caller owns it
concept_t *model1(DATA *data);
void reorder_classes(DATA *data);
// Comparators of two entries of Classes by their Class_val, for the library sort.
int inc_class_val(const void *a, const void *b);
int dec_class_val(const void *a, const void *b);

// Releases the class keys and puts the class ordering back at its default (one
// step of reset_library).
void reset_model();

#endif
