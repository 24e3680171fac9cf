// Redundant conditions: every rule made more specific without losing a covered positive.
#ifndef ADD_REDUNDANCY_H
#define ADD_REDUNDANCY_H

#include "mdb.h"

extern int Add_redundancy;          // the model driver adds redundant conditions
extern int Force_independent_rules; // every rule gets its conditions on all the data

void add_redundancy(concept_t *c, DATA *data);
void add_rule_redundancy(rule_t *r, DATA *data);
// Gives every symbolic wildcard condition of the form the value of best positive coverage;
// false when some condition got no value.
int choose_wildcards(vec_t *form, symbol_t *cl, DATA *data);
// The value for one wildcard condition that keeps the most positive weight, skipping values
// already used in the form; null when there is none.
symbol_t *choose_wildcard(gsym_t *gsym, symbol_t *cl, DATA *data, vec_t *form);

#endif
