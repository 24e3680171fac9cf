// The process-wide verbosity level and the trace printer that honours it.
// Levels are those of trace_lev_t (vintrel.h).
#ifndef TRACE_H
#define TRACE_H

extern int Trace_level;

void set_trace_level(int n);
int trace_level();
void trace(int lev, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

#endif
