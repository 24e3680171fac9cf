// The user-CPU-time stopwatch (hundredths of a second) and seeding of random() from the
// calendar time.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>
#include "time.h"

static struct timeval Clock_start;

static struct timeval user_time() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime;
}

void start_clock() {
    Clock_start = user_time();
}

double elapsed_time() {
    struct timeval now = user_time();
    long secs = (long)(now.tv_sec - Clock_start.tv_sec);
    long hundredths = (long)(now.tv_usec - Clock_start.tv_usec) / 10000;
    return (double)secs + (double)hundredths / 100.0;
}

void randomize() {
    srandom((unsigned)::time(nullptr));
}
