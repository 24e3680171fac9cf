// Extended rules: every rule of a concept grown further on the data it applies to, written
// in the hypothesis-file form.
#ifndef EXTEND_RULES_H
#define EXTEND_RULES_H

#include <stdio.h>
#include "mdb.h"

void extend_rules(FILE *fp, concept_t *c, DATA *data);

#endif
