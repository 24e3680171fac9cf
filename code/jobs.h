// Independent tasks that each compute one number, run in this process or in worker processes,
// with the same output either way.
#ifndef JOBS_H
#define JOBS_H

typedef double (*task_f)(int i, void *context);

// result[i] = task(i, context) for i = 0 .. n-1. With jobs 1 or less the tasks run here, in
// order. With more, each task runs in a worker process forked from the caller's state, at most
// jobs at a time; a worker's standard output and standard error are kept and replayed in task
// order, and the errors it counted are added to the caller's, so that what appears is the same
// for every jobs. A task must therefore depend on nothing that earlier tasks leave behind. A
// worker that does not end normally with its number is a fatal error naming what (the tasks'
// name) and the task.
void run_tasks(int n, int jobs, task_f task, void *context, double *result, const char *what);

#endif
