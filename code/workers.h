// The worker threads that run the independent parts of one piece of work side by side.
#ifndef WORKERS_H
#define WORKERS_H

// How many threads may run the parts of one piece of work: 1 (the default) runs them all on
// the calling thread, in order; more lets them run at the same time. Every caller gives each
// part outputs of its own, so that the result is the same for every number.
extern int N_threads;
// N_threads in a worker process forked to run one task of many (a fold, an inner run): 1 unless
// the user asked for more, since the processes already share the cores.
extern int Worker_threads;

// The number of processors the process may run on (at least 1).
int available_cores();

// Runs task(ctx, t) for every t from 0 to n - 1, each once, on up to N_threads threads (the
// calling thread among them), and returns when all have run. The tasks must write disjoint
// outputs. Called from inside a task, or with one thread, it runs them in order on the calling
// thread. A worker that cannot be started leaves fewer threads, with a warning (once).
void run_side_by_side(int n, void (*task)(void *ctx, int t), void *ctx);

// Whether run_side_by_side may spread its tasks over threads now (more than one thread is
// asked for and no task of it is running).
int side_by_side_possible();

// The number of parts a pass over n items (examples, rows) is split into to run side by side:
// one per Part_items items, at most four per thread (for balance), 1 when the pass cannot run
// side by side. Part t of parts begins with item part_start(n, parts, t).
extern long Part_items;
int parts_for(long n);
inline long part_start(long n, int parts, int t) {
    return n * t / parts;
}

#endif
