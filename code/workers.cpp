// The worker threads that run the independent parts of one piece of work side by side. The
// workers are started when first needed (again after a fork, whose child has none), take the
// parts of a piece in turn from a shared counter and wait for the next piece between pieces; a
// piece wakes only as many as it has parts beyond the caller's first. A piece is posted by one
// thread at a time (the one outside any task); a task that asks for a piece of its own runs it in
// order on its thread, so that no worker ever waits for another. Between pieces a worker, and
// the poster waiting for a piece's end, first spin a short while: the passes of one rule follow
// each other closely, and a thread still spinning is handed its piece without a wake-up.
#include <sched.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include "workers.h"
#include "error.h"

int N_threads = 1;
int Worker_threads = 1;
// Tests: starts beyond this many workers fail as if the system refused them (-1: no limit).
int Thread_start_limit = -1;

int available_cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? (int)n : 1;
}

// The piece being run: its tasks and the next one to take.
struct piece_t {
    void (*task)(void *, int) = nullptr;
    void *ctx = nullptr;
    int n = 0;
    std::atomic<int> next{0};
};
static piece_t Piece;

struct pool_t {
    std::mutex m;
    std::condition_variable start, finished, ready;
    std::atomic<int> seats{0}; // workers still to join the current piece (changed under m)
    std::atomic<int> busy{0};  // workers still on the current piece (changed under m)
    int workers = 0;
    int parked = 0; // workers that have started and wait for pieces
    pid_t pid = 0;
};
static pool_t *Pool = nullptr; // never released: workers wait on it until the process ends

// Set on a thread while it runs tasks of a piece.
thread_local static int In_task = 0;

static void take_tasks() {
    In_task = 1;
    for (int t; (t = Piece.next.fetch_add(1)) < Piece.n;) Piece.task(Piece.ctx, t);
    In_task = 0;
}

// How long a thread spins for a change before it sleeps on the pool's lock: about the cost of
// a wake-up and the scheduling it takes, which is what the spinning saves. Longer spins caught
// no more pieces on many small passes and cost every thread the time on large ones.
static const auto Spin_time = std::chrono::microseconds(15);

// Spins until done() or for Spin_time, whichever comes first.
template <class F>
static void spin_for(F done) {
    auto end = std::chrono::steady_clock::now() + Spin_time;
    for (int i = 0; !done(); i++) {
        __builtin_ia32_pause();
        if (i % 64 == 63 && std::chrono::steady_clock::now() >= end) return;
    }
}

// Takes one of the current piece's free seats, if any is left: the piece is then seen as its
// poster set it up.
static int take_seat(pool_t *pool) {
    int s = pool->seats.load(std::memory_order_relaxed);
    while (s > 0)
        if (pool->seats.compare_exchange_weak(s, s - 1, std::memory_order_acquire)) return 1;
    return 0;
}

static void worker(pool_t *pool) {
    {
        std::lock_guard<std::mutex> lock(pool->m);
        pool->parked++;
    }
    pool->ready.notify_all();
    for (;;) {
        int seated = 0;
        spin_for([&] { return seated = take_seat(pool); });
        if (!seated) { // no seat taken while spinning: sleep until one is free
            std::unique_lock<std::mutex> lock(pool->m);
            pool->start.wait(lock, [&] { return take_seat(pool); });
        }
        take_tasks();
        if (pool->busy.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(pool->m); // the poster checks busy under it
            pool->finished.notify_one();
        }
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
    int before = Pool->workers;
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
    // New workers are left to park before the pool is used: a thread still starting (its
    // start-up takes locks of the allocator) when the process forks would leave those locks
    // held in the child for good. A pool that started none is used at once.
    if (Pool->workers > before) {
        std::unique_lock<std::mutex> lock(Pool->m);
        Pool->ready.wait(lock, [] { return Pool->parked == Pool->workers; });
    }
    return Pool;
}

// A part's work, a pass over this many examples or rows, is well above the cost of handing it to
// a worker. Tests lower it to split small datasets.
long Part_items = 32768;

int parts_for(long n) {
    if (!side_by_side_possible()) return 1;
    long parts = n / Part_items, most = 4L * N_threads;
    return parts < 1 ? 1 : parts > most ? (int)most : (int)parts;
}

int side_by_side_possible() {
    return N_threads > 1 && !In_task;
}

void run_side_by_side(int n, void (*task)(void *ctx, int t), void *ctx) {
    if (n <= 0) return;
    if (n == 1 || !side_by_side_possible()) {
        for (int t = 0; t < n; t++) task(ctx, t);
        return;
    }
    pool_t *pool = pool_of(N_threads - 1);
    Piece.task = task;
    Piece.ctx = ctx;
    Piece.n = n;
    Piece.next = 0;
    if (pool->workers == 0) {
        take_tasks();
        return;
    }
    // Only as many workers as there are tasks besides the caller's first are woken.
    int join = n - 1 < pool->workers ? n - 1 : pool->workers;
    {
        std::lock_guard<std::mutex> lock(pool->m);
        pool->busy.store(join, std::memory_order_relaxed);
        pool->seats.store(join, std::memory_order_release); // the piece is set up before
    }
    if (join == pool->workers)
        pool->start.notify_all();
    else
        for (int k = 0; k < join; k++) pool->start.notify_one();
    take_tasks();
    spin_for([&] { return pool->busy.load(std::memory_order_relaxed) == 0; });
    std::unique_lock<std::mutex> lock(pool->m);
    pool->finished.wait(lock, [&] { return pool->busy == 0; });
}
