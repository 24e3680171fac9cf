// Description length: the bits of a ruleset's bodies and of its exceptions.
#include "mdl.h"

double MDL_theory_factor = 1.0;
