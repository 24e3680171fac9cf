// The refinement operator: designated refinements and generalizations of a body along
// its derivation, computed into a reused pool of candidate records.
#ifndef DESREF_H
#define DESREF_H

#include "vintrel.h"

void make_the_universe(symbol_t *cl, vec_t *u);
void compute_designated_refinements(vec_t *form, vec_t *deriv, int max_priority);
void compute_designated_generalizations(symbol_t *cl, vec_t *form, vec_t *deriv);
int n_designated_refinements();
int n_designated_generalizations();
vec_t *refinement(int i);
vec_t *generalization(int i);
vec_t *derivation(int i);
void print_form(vec_t *cs);
void print_deriv(vec_t *der);
void print_designated_refinements();
// Releases the candidate pool and the rule flags.
void reset_refinement_pool();

#endif
