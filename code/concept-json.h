// A ruleset as a JSON document, for the programs and the Python package (not part of the
// library, which needs no JSON).
#ifndef CONCEPT_JSON_H
#define CONCEPT_JSON_H

#include <string>
#include "mdb.h"

// The document of c, indented by two blanks and ended by a newline:
//   {"strategy": "first" or "best",
//    "rules": [{"class", "positives", "negatives", "confidence",
//               "conditions": [{"attribute", "operator", "value"}, ...]}, ...],
//    "default": {"class", "positives", "negatives", "confidence"} or null}
// Counts and numbers are the single-precision values widened to double, written with the
// digits that read back as that double; a value that is not finite is null. The operator is
// its hypothesis-file word; the value of a condition on a continuous attribute is a number,
// every other value the symbol's name. Fatal when a name is not UTF-8 text, which JSON cannot
// hold.
std::string concept_json(concept_t *c);

#endif
