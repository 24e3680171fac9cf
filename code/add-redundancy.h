// Redundant conditions: every rule made more specific without losing a covered positive.
#ifndef ADD_REDUNDANCY_H
#define ADD_REDUNDANCY_H

#include "mdb.h"

extern int Add_redundancy;          // the model driver adds redundant conditions
extern int Force_independent_rules; // every rule gets its conditions on all the data

void add_redundancy(concept_t *c, DATA *data);
void add_rule_redundancy(rule_t *r, DATA *data);

#endif
