// Redundant conditions: every rule made more specific without losing a covered positive.
#include "add-redundancy.h"

int Add_redundancy = 0;
int Force_independent_rules = 0;
