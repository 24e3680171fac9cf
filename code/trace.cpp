// The process-wide verbosity level and the trace printer: a message is printed on standard
// output, and flushed, when its level is at most the current level.
#include <stdarg.h>
#include <stdio.h>
#include "trace.h"

int Trace_level = 1;

void set_trace_level(int n) {
    Trace_level = n;
}

int trace_level() {
    return Trace_level;
}

void trace(int lev, const char *fmt, ...) {
    if (lev > Trace_level) return;
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
    fflush(stdout);
}
