// Rule growing and pruning, and the ruleset builder of one class, with their settings.
#include "fit.h"

double FP_cost = 1.0;
double FN_cost = 1.0;
int Max_sample = 0;
int Min_coverage = 1;
int Simplify = 1;
int Optimizations = 2;
double Max_decompression = 64.0;
