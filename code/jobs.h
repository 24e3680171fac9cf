// Independent tasks that each compute one number, run in this process or in worker processes,
// with the same output either way.
#ifndef JOBS_H
#define JOBS_H

#include <sys/types.h>

typedef double (*task_f)(int i, void *context);

// In a worker just forked from parent (its pid, taken before the fork): asks the system to end
// the worker when its parent ends, however the parent ends (an ending signal, SIGKILL, a
// crash), so that no worker goes on alone. False when the request failed or the parent has
// ended already; the worker should then exit at once.
bool end_with_parent(pid_t parent);

// result[i] = task(i, context) for i = 0 .. n-1. With jobs 1 or less the tasks run here, in
// order. With more, each task runs in a worker process forked from the caller's state, at most
// jobs at a time; a worker's standard output and standard error are kept and replayed in task
// order, and the errors it counted are added to the caller's, so that what appears is the same
// for every jobs. A task must therefore depend on nothing that earlier tasks leave behind. A
// worker that does not end normally with its number is a fatal error naming what (the tasks'
// name) and the task. Every worker ends with the caller (end_with_parent).
void run_tasks(int n, int jobs, task_f task, void *context, double *result, const char *what);

#endif
