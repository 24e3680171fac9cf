// The cancel flag of the library: raised from outside, polled by the driver loops. Nothing in
// the library raises it, so a program that never does runs exactly as without it.
#include "cancel.h"
#include "error.h"

volatile sig_atomic_t Cancel_requested = 0;

void clear_cancel() {
    Cancel_requested = 0;
}

void check_cancel() {
    if (Cancel_requested) fatal("interrupted");
}
