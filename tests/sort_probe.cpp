// Linked into the probe builds of the programs (build/probe/): a run in which a sort reached
// its depth limit (and so may have put equal items in another order) ends with a line on
// standard error and status 70, which no fixture expects.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include "quivsort.h"

static void report_sort_fallbacks() {
    if (!Sort_fallbacks) return;
    fprintf(stderr, "sort depth limit reached %ld times\n", Sort_fallbacks);
    _exit(70);
}

static const int Probe_installed = atexit(report_sort_fallbacks);
