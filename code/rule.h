// Rules: their sizes, release, and the hypothesis-file and readable forms of one rule.

#ifndef RULE_H
#define RULE_H

#include <stdio.h>
#include "vintrel.h"

int form_size(vec_t *form);
int rule_size(rule_t *r);
void free_rule(rule_t *r);
void fshow_rule(FILE *fp, rule_t *r);
void fprint_rule(FILE *fp, rule_t *r);

#endif
