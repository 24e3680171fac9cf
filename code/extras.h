// Small helpers shared across the library: base-2 logarithms as the system computes them
// and the version text of the programs.
#ifndef EXTRAS_H
#define EXTRAS_H

#include <math.h>

constexpr double LN2 = 0.6931471805599453;

// Base-2 logarithm, always as the natural logarithm divided by ln 2.
inline double log2_of(double x) {
    return log(x) / LN2;
}

constexpr const char *Version = "V1 Release 2.5 (patch 1)";

#endif
