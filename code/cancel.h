// A request from outside to stop the learning or classification in progress: a front end
// that runs the library on a thread of its own (the Python binding, on Ctrl-C) raises the flag,
// and the driver loops of the learner (the classes of the model, the optimization passes and
// rule steps of fit, the runs of a cross-validation) poll it between their steps.
#ifndef CANCEL_H
#define CANCEL_H

#include <signal.h>

// Raised by the front end from any thread or a signal handler; cleared by clear_cancel.
extern volatile sig_atomic_t Cancel_requested;
void clear_cancel();
// Ends the work in progress with the fatal error "interrupted" when a stop was requested
// (through the exit hook, a front end returns to its caller); does nothing otherwise.
void check_cancel();

#endif
