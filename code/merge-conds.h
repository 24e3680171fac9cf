// Merged display of a rule body: the conditions on one attribute in their tightest form. The
// merged body covers exactly the instances the original covers, so displays and queries made
// from it classify as the ruleset does; stored rulesets are never merged.
#ifndef MERGE_CONDS_H
#define MERGE_CONDS_H

#include "mdb.h"

// Whether two conditions are the same: attribute, operator and value (symbol and number).
int same_condition(const gsym_t *a, const gsym_t *b);

// Merges the conditions of form in place: of several "attr <= t" conditions on one attribute
// only the first stays, with the least threshold; of several "attr >= t" the first, with the
// greatest; a condition equal to an earlier one is dropped. Thresholds that are not numbers
// (NaN) are never merged. The other elements keep their order.
void merge_conditions(vec_t *form);
// merge_conditions on the body of every rule of c.
void merge_concept_conditions(concept_t *c);

#endif
