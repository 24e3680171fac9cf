// The process-wide verbosity level, read by the TRACE macro (trace.h): a message is printed on
// standard output, and flushed, when its level is at most the current level.
#include <stdio.h>
#include "trace.h"

int Trace_level = 1;
void (*Trace_aside)(int phase) = nullptr;

void set_trace_level(int n) {
    Trace_level = n;
}

int trace_level() {
    return Trace_level;
}
