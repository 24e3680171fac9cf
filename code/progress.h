// Progress of the learner: while model runs, the driver and the ruleset builder report where
// learning stands (the class being learned, the rules so far, the examples still to cover, the
// pass, the time since learning began) to a hook that the program installs; and the status line
// that a program draws from those reports on a terminal. Reports come at every step of the
// builder, so they are frequent and cheap; without a hook they cost one test each.
#ifndef PROGRESS_H
#define PROGRESS_H

#include <stddef.h>
#include "mdb.h"

struct progress_t {
    int klass, n_classes;   // the class being learned (from 1) of the classes that get rules
    const char *class_name; // its name
    int rules;              // rules in the ruleset so far: earlier classes' and this class's
    double to_cover;        // weight of the class's examples no rule covers yet in this pass
    int pass, n_passes;     // 0 the covering pass, then the optimization passes 1..n_passes
    int estimating;         // 1 while classes are ordered by the description length of rules
    double elapsed;         // wall-clock seconds since learning began
    int done;               // 1 in the last report, when learning has ended
};
typedef void (*progress_f)(const progress_t *p);
// The hook that gets every report; null (the default) for none. It belongs to the program and
// survives reset_library.
extern progress_f Progress_hook;

// The reports, made by model (begin, class, end) and fit (pass, step). The hook is called at
// the begin (with class 0), at every step (the class and pass are then those set last) and at
// the end; outside a begin-end bracket (fit called on its own) nothing is reported.
void progress_begin();
// Class k (from 1) of n starts, after rules_before rules of earlier classes.
void progress_class(int k, int n, symbol_t *cl, int rules_before, int estimating);
void progress_pass(int pass, int n_passes);
// A step of the builder on class cl, with class_rules rules and the examples of data left.
void progress_step(int class_rules, symbol_t *cl, DATA *data);
void progress_end();

// The text of a report, as "class 2 of 3 (c1), pass 1 of 2: 7 rules, 1234 to cover, 3.2 s"
// (the covering pass is "covering pass").
void format_progress(char *buf, size_t size, const progress_t *p);

// Whether a report should be shown by a hook that shows at most one every interval seconds:
// the first, the last, and the first one interval after the last shown. A gate starts zeroed.
struct progress_gate_t {
    int shown;
    double shown_at;
};
int progress_due(progress_gate_t *g, const progress_t *p, double interval);

// Draws the reports as one status line on standard error, rewritten in place at most four times
// a second and erased when learning ends, if standard error is a terminal and the trace level
// is at most 1; trace lines and diagnostics written meanwhile appear above it. Returns whether
// it was installed.
int start_status_line();

#endif
