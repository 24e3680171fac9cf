// The process-wide verbosity level and the trace printer that honours it.
// Levels are those of trace_lev_t (vintrel.h).
#ifndef TRACE_H
#define TRACE_H

#include <stdio.h>

extern int Trace_level;

void set_trace_level(int n);
int trace_level();
void trace(int lev, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// TRACE(lev, statements...): when lev is at most Trace_level, runs the statements (printf
// calls, form and rule printers, joined by commas) and flushes standard output. Every trace
// line of the library and the programs goes through it.
#define TRACE(lev, ...)                                                                            \
    do {                                                                                           \
        if (Trace_level >= (lev)) {                                                                \
            __VA_ARGS__;                                                                           \
            fflush(stdout);                                                                        \
        }                                                                                          \
    } while (0)

#endif
