// A ruleset as one SQL query over a table of examples.
#ifndef CONCEPT_SQL_H
#define CONCEPT_SQL_H

#include <stdio.h>
#include "mdb.h"

// Writes to fp the query
//   SELECT *, CASE WHEN <body> THEN '<class>' ... ELSE '<default>' END AS predicted FROM <table>;
// which gives every row of table the class that classify gives the example it holds. The table
// holds one column per attribute of the schema, named as the attribute, NULL for a missing
// value: a number for a continuous attribute (the single-precision value the data reader
// makes of it), the value's name for a symbolic one, and for a set-valued one its members'
// names separated by single blanks (the empty text for the empty set). A decision list tries its
// rules in order; a ruleset under use_best_rule tries them by falling confidence (the earlier of
// two equally confident rules first), so the first that holds is the most confident covering rule.
// Identifiers are written in double quotes and strings in single quotes, each with its quote
// doubled, so no name can change what the query does. A ruleset without a default rule
// predicts NULL for a row no rule covers.
void fshow_concept_sql(FILE *fp, concept_t *c, const char *table);

#endif
