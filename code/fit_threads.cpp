// The threads that score the candidates of one refinement step side by side. Candidates whose
// scoring is the search of one attribute's wildcard condition are grouped by attribute, and
// each group is scored on one thread, in pool order: the searches keep their tables per thread
// and share only what prepare_searches made ready, so a search gives the same constant and
// counts on any thread. The caller reduces the scores in pool order with its own tie rule,
// so the step chooses what the serial loop would. Workers are started once, when first needed
// (again after a fork, whose child has none), and wait for the next step between steps.
#include <sched.h>
#include <unistd.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#include "fit_threads.h"
#include "desref.h"
#include "error.h"
#include "mdb_rows.h"
#include "mdb_names.h"
#include "trace.h"
#include "value.h"
#include "vector.h"

int N_threads = 1;
// Tests: starts beyond this many workers fail as if the system refused them (-1: no limit).
int Thread_start_limit = -1;

int available_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? (int)n : 1;
}

// One step's work: the candidates of each task (an attribute's, in pool order) and where
// their scores go.
struct step_t {
    std::vector<std::vector<int>> tasks;
    int n_tasks = 0;
    std::atomic<int> next{0};
    vec_t *ref = nullptr;
    symbol_t *cl = nullptr;
    DATA *data = nullptr;
    double info = 0;
    ex_count_t p = 0, n = 0;
    double *vals = nullptr;
};
static step_t Step;

struct pool_t {
    std::mutex m;
    std::condition_variable start, finished;
    unsigned long round = 0; // steps posted
    int busy = 0;            // workers still on the current step
    int workers = 0;
    pid_t pid = 0;
};
static pool_t *Pool = nullptr; // never released: workers wait on it until the process ends

static void run_tasks() {
    for (int t; (t = Step.next.fetch_add(1)) < Step.n_tasks;)
        for (int i : Step.tasks[t])
            Step.vals[i] =
                value(refinement(i), Step.cl, Step.data, Step.ref, Step.info, Step.p, Step.n);
}

static void worker(pool_t *pool) {
    unsigned long seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(pool->m);
            pool->start.wait(lock, [&] { return pool->round != seen; });
            seen = pool->round;
        }
        run_tasks();
        std::lock_guard<std::mutex> lock(pool->m);
        if (--pool->busy == 0) pool->finished.notify_one();
    }
}

// The pool with up to want workers besides the calling thread; a worker that cannot be started
// leaves the pool smaller, with a warning (once).
static pool_t *pool_of(int want) {
    if (Pool && Pool->pid != getpid()) Pool = nullptr; // a forked child: the workers are gone
    if (!Pool) {
        Pool = new pool_t;
        Pool->pid = getpid();
    }
    static int warned = 0;
    while (Pool->workers < want) {
        try {
            if (Thread_start_limit >= 0 && Pool->workers >= Thread_start_limit)
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            std::thread(worker, Pool).detach();
            Pool->workers++;
        } catch (const std::system_error &e) {
            if (!warned)
                warning("cannot start search thread %d of %d (%s): going on with %d",
                        Pool->workers + 2, want + 1, e.what(), Pool->workers + 1);
            warned = 1;
            want = Pool->workers;
        }
    }
    return Pool;
}

// Whether the candidates' scoring may run on several threads: the value functions of the
// library (pure functions of the counts) and no trace of single candidates.
static int threads_apply(DATA *data) {
    return N_threads > 1 && Trace_level < DBUG && vmax(data) >= 4096 &&
           (Value_function == info_gain || Value_function == pos_cvg ||
            Value_function == entropy_reduction1);
}

// Groups the candidates that only search into tasks by attribute (scoring the others at once,
// in pool order); the number of tasks. -1 when a candidate's scoring reorders the examples,
// which the searches of later candidates see in their new order: nothing is scored then.
static int group_candidates(int n, double *vals) {
    static std::vector<int> task_of; // per attribute: its task, or -1
    for (int i = 0; i < n; i++)
        if (value_searches_only(refinement(i), Step.ref) == -2) return -1;
    task_of.assign(n_fields(), -1);
    int nt = 0;
    for (int i = 0; i < n; i++) {
        int a = value_searches_only(refinement(i), Step.ref);
        if (a < 0) {
            vals[i] = value(refinement(i), Step.cl, Step.data, Step.ref, Step.info, Step.p, Step.n);
            continue;
        }
        if (task_of[a] < 0) {
            task_of[a] = nt++;
            if ((int)Step.tasks.size() < nt) Step.tasks.resize(nt);
            Step.tasks[nt - 1].clear();
        }
        Step.tasks[task_of[a]].push_back(i);
    }
    return nt;
}

void score_refinements(int n, vec_t *ref, symbol_t *cl, DATA *data, double info, ex_count_t p,
                       ex_count_t n_neg, double *vals) {
    Step.ref = ref;
    Step.cl = cl;
    Step.data = data;
    Step.info = info;
    Step.p = p;
    Step.n = n_neg;
    Step.vals = vals;
    int nt = threads_apply(data) ? group_candidates(n, vals) : -1;
    if (nt < 0) {
        for (int i = 0; i < n; i++) vals[i] = value(refinement(i), cl, data, ref, info, p, n_neg);
        return;
    }
    if (nt == 0) return;
    prepare_searches(data, cl);
    Step.n_tasks = nt;
    Step.next = 0;
    pool_t *pool = nt > 1 ? pool_of(N_threads - 1) : nullptr;
    if (!pool || pool->workers == 0) {
        run_tasks();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(pool->m);
        pool->busy = pool->workers;
        pool->round++;
    }
    pool->start.notify_all();
    run_tasks();
    std::unique_lock<std::mutex> lock(pool->m);
    pool->finished.wait(lock, [&] { return pool->busy == 0; });
}
