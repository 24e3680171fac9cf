// The process-wide verbosity level and the trace macro that honours it.
// Levels are those of trace_lev_t (vintrel.h).
#ifndef TRACE_H
#define TRACE_H

#include <stdio.h>
#include "vintrel.h" // the levels of trace_lev_t

extern int Trace_level;

void set_trace_level(int n);
int trace_level();

// Called around every trace line that TRACE prints (TRACE_BEFORE, TRACE_AFTER) and before
// every diagnostic on standard error (TRACE_DIAGNOSTIC); null (the default) for none. A status
// line on the terminal steps aside through it.
enum { TRACE_BEFORE, TRACE_AFTER, TRACE_DIAGNOSTIC };
extern void (*Trace_aside)(int phase);

// TRACE(lev, statements...): when lev is at most Trace_level, runs the statements (printf
// calls, form and rule printers, joined by commas) and flushes standard output. Every trace
// line of the library and the programs goes through it.
#define TRACE(lev, ...)                                                                            \
    do {                                                                                           \
        if (Trace_level >= (lev)) {                                                                \
            if (Trace_aside) Trace_aside(TRACE_BEFORE);                                            \
            __VA_ARGS__;                                                                           \
            fflush(stdout);                                                                        \
            if (Trace_aside) Trace_aside(TRACE_AFTER);                                             \
        }                                                                                          \
    } while (0)

#endif
