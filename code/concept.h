// Concepts: the hypothesis-file reader and writers, sizes and release, classification
// under both strategies and the recount of a concept on a dataset.
#ifndef CONCEPT_H
#define CONCEPT_H

#include <stdio.h>
#include "mdb.h"

concept_t *ld_concept(FILE *fp);
void fshow_concept(FILE *fp, concept_t *c);
void fprint_concept(FILE *fp, concept_t *c);
int concept_size(concept_t *c);
void free_concept(concept_t *c);

symbol_t *classify(concept_t *c, vec_t *inst);
symbol_t *classify_counts(concept_t *c, vec_t *inst, ex_count_t *p, ex_count_t *n);
int class_counts(concept_t *c, vec_t *inst, symbol_t *cl, ex_count_t *p, ex_count_t *n);
void count_concept(concept_t *hyp, DATA *data);

#endif
