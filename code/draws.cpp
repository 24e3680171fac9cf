// Draws of random() made ahead on a drawing thread, taken in order by the one consumer that may
// call random() meanwhile, and the settling that gives back the draws not taken. Invariant:
// while a drawer runs, it alone calls random(); draw p of the drawer (counted from its start)
// is the p-th call the consumer would have made, and glibc's state before every draw p that is
// a multiple of Snap_every is kept, so that settling restores the last such state at or below
// the draws taken and redraws the few after it.
// glibc's default generator (the kind srandom sets up) keeps its state in 32 words; setstate
// writes the kind and the position of the generator in use into that array's first word and
// returns the array, so that the array alone is the whole state. Another kind (after initstate
// with another size) is not drawn ahead.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <atomic>
#include <system_error>
#include <thread>
#include "draws.h"
#include "error.h"
#include "memory.h"

static const int State_words = 32, Kinds = 5, Default_kind = 3;
// A snapshot every this many draws: settling redraws fewer than this many.
static const long Snap_every = 4096;

typedef int32_t state_t[State_words];

// The drawer and what it shares with the consumer. The ring and the snapshots are kept across
// drawers (only ever enlarged) and never released, so that a process ending while a drawer
// runs (a fatal error) leaves it nothing freed to touch.
struct drawer_t {
    int32_t *state = nullptr; // glibc's state array
    int *ring = nullptr;      // draw p at ring[p % room]
    long room = 0, ring_room = 0;
    state_t *snaps = nullptr; // the state before draw p at snaps[(p / Snap_every) % n_snaps]
    long n_snaps = 0, snaps_room = 0;
    std::atomic<long> made{0}, taken{0}, most{0};
    std::atomic<int> stop{0};
    // Changed by every take, new limit and stop: the drawer waits on it.
    std::atomic<unsigned> wake{0};
    std::thread *thread = nullptr;
};
static drawer_t D;
static int Running = 0;
// Tests: 0 starts no drawer, as when none can be started.
int Draw_ahead = 1;

// glibc's state array in use when it holds the default generator, else null. Switching to a
// state of our own and back changes nothing but writes the position into the array.
static int32_t *default_state() {
    static state_t probe = {Default_kind}; // the default kind at position 0
    char *in_use = setstate(reinterpret_cast<char *>(probe));
    if (!in_use) return nullptr;
    setstate(in_use);
    int32_t *s = reinterpret_cast<int32_t *>(in_use);
    return s[0] % Kinds == Default_kind ? s : nullptr;
}

static void snapshot(long p) {
    setstate(reinterpret_cast<char *>(D.state)); // the same state: its position is written
    memcpy(D.snaps[(p / Snap_every) % D.n_snaps], D.state, sizeof(state_t));
}

// Draws while fewer than most are made ahead of those taken, up to the next snapshot at a
// time, and waits for the consumer otherwise.
static void draw_ahead() {
    long p = 0, at = 0;
    for (;;) {
        unsigned w = D.wake.load(std::memory_order_acquire);
        if (D.stop.load(std::memory_order_acquire)) return;
        long end = D.taken.load(std::memory_order_acquire) + D.most.load(std::memory_order_relaxed);
        if (p >= end) {
            D.wake.wait(w, std::memory_order_acquire);
            continue;
        }
        long next_snap = p - p % Snap_every + Snap_every;
        if (end > next_snap) end = next_snap;
        if (p % Snap_every == 0) snapshot(p);
        for (; p < end; p++) {
            D.ring[at] = (int)random();
            if (++at == D.room) at = 0;
        }
        D.made.store(p, std::memory_order_release);
        D.made.notify_all();
    }
}

static void wake_drawer() {
    D.wake.fetch_add(1, std::memory_order_release);
    D.wake.notify_all();
}

static void grow_storage(long room) {
    if (room > D.ring_room) {
        safe_free(D.ring);
        D.ring = static_cast<int *>(safe_calloc((size_t)room, sizeof(int)));
        D.ring_room = room;
    }
    long snaps = room / Snap_every + 3; // those from the last taken one to the last made one
    if (snaps > D.snaps_room) {
        safe_free(D.snaps);
        D.snaps = static_cast<state_t *>(safe_calloc((size_t)snaps, sizeof(state_t)));
        D.snaps_room = snaps;
    }
    D.room = room;
    D.n_snaps = snaps;
}

int start_drawing_ahead(long room) {
    if (Running || room < 1 || !Draw_ahead) return 0;
    int32_t *state = default_state();
    if (!state) return 0;
    grow_storage(room);
    D.state = state;
    D.made = 0;
    D.taken = 0;
    D.most = room;
    D.stop = 0;
    try {
        D.thread = new std::thread(draw_ahead);
    } catch (const std::system_error &e) {
        static int warned = 0;
        if (!warned) warning("cannot start the drawing thread (%s): drawing in place", e.what());
        warned = 1;
        return 0;
    }
    Running = 1;
    return 1;
}

int drawing_ahead() {
    return Running;
}

void limit_drawing_ahead(long most) {
    if (!Running) return;
    D.most.store(most < 1 ? 1 : most > D.room ? D.room : most, std::memory_order_relaxed);
    wake_drawer();
}

void take_draws(int *out, long k) {
    long t = D.taken.load(std::memory_order_relaxed);
    while (k > 0) {
        long m = D.made.load(std::memory_order_acquire);
        if (m == t) {
            D.made.wait(m, std::memory_order_acquire);
            continue;
        }
        long c = m - t < k ? m - t : k, at = t % D.room, first = D.room - at < c ? D.room - at : c;
        memcpy(out, D.ring + at, (size_t)first * sizeof(int));
        memcpy(out + first, D.ring, (size_t)(c - first) * sizeof(int));
        out += c;
        k -= c;
        t += c;
        D.taken.store(t, std::memory_order_release);
        wake_drawer();
    }
}

// With the drawer stopped: the state of the last snapshot at or below the draws taken, put
// back through a copy of our own (setstate first writes the position of the array in use, which
// would overwrite a snapshot copied into that array), then the draws from it to those taken.
static void give_back() {
    long used = D.taken.load(), q = used - used % Snap_every;
    if (D.made.load() == used) return;
    static state_t stage;
    memcpy(stage, D.snaps[(q / Snap_every) % D.n_snaps], sizeof stage);
    setstate(reinterpret_cast<char *>(stage));
    memcpy(D.state, stage, sizeof stage);
    setstate(reinterpret_cast<char *>(D.state));
    for (long p = q; p < used; p++) random();
}

void settle_draws() {
    if (!Running) return;
    D.stop.store(1, std::memory_order_release);
    wake_drawer();
    D.thread->join();
    delete D.thread;
    D.thread = nullptr;
    Running = 0;
    give_back();
}
