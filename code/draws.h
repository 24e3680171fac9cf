// Draws of random() made ahead on a thread of their own, for a consumer that is the only one to
// call random() until it settles: the raw values random() returns do not depend on what they
// are used for, so a drawer can make them while the consumer does other work, and the consumer
// takes them in order. Settling gives back the draws made but not taken: glibc's state is then
// exactly what it would be had the consumer called random() for each draw it took, and nothing
// else.
#ifndef DRAWS_H
#define DRAWS_H

// Starts a drawer that keeps up to room draws ahead of those taken. Returns 1 when it runs; 0
// when it cannot (a drawer runs already, the generator is not glibc's default kind, the thread
// cannot be started), and the caller then draws with random() itself.
int start_drawing_ahead(long room);
// Whether a drawer runs (between a start that returned 1 and its settling).
int drawing_ahead();
// Lowers the number of draws the drawer keeps ahead of those taken (never above its room):
// what the consumer may still take, when it knows less is needed.
void limit_drawing_ahead(long most);
// The next k draws of the drawer, in the order random() gave them, into out (waiting for the
// drawer when it is not far enough yet).
void take_draws(int *out, long k);
// Stops the drawer and gives back its draws not taken. Does nothing when none runs.
void settle_draws();

#endif
