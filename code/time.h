// A user-CPU-time stopwatch with a resolution of a hundredth of a second, and seeding
// of the random generator from the calendar time.
#ifndef TIME_H
#define TIME_H

void start_clock();
double elapsed_time();
void randomize();

#endif
