// Dataset views: removal by coverage, sampling, the stratified shuffle, folds and the
// two-way split. A view shares the storage of its dataset; removal only reorders it.
#include <assert.h>
#include <stdlib.h>
#include <string.h>
#include <atomic>
#include <vector>
#include "mdb_util.h"
#include "draws.h"
#include "mdb_cols.h"
#include "mdb_count.h"
#include "mdb_names.h"
#include "memory.h"
#include "vector.h"
#include "workers.h"

DATA *new_data(int m) {
    return new_vecn(example_t, m > 0 ? m : 0);
}

// A view cannot grow: its capacity is its count, so it never reallocates shared storage.
static void make_view(DATA *view, DATA *data, int start, int count) {
    view->item_sz = sizeof(example_t);
    view->space = vbase<example_t>(data) + start;
    view->max = count;
    view->space_sz = count;
}

void copy_data(DATA *copy, DATA *data) {
    make_view(copy, data, 0, vmax(data));
}

void swap_out_example(DATA *data, int i) {
    example_t *ex = vbase<example_t>(data);
    int last = vmax(data) - 1;
    assert(i >= 0 && i <= last);
    example_t t = ex[i];
    ex[i] = ex[last];
    ex[last] = t;
    data->max = last;
    Example_changes++;
}

unsigned char *room_for_marks(unsigned char **buf, int *room, int n) {
    if (n < 1) n = 1;
    if (!*buf || n > *room) {
        safe_free(*buf);
        *buf = static_cast<unsigned char *>(safe_calloc((size_t)n, 1));
        *room = n;
    }
    return *buf;
}

// Scratch of the removal and of the stratified arrangement, kept across calls and only ever
// enlarged, n entries each. The shuffle: the example indices in their new order, the place each
// swap takes from (first the draw it is made from), and the examples' copy that they are gathered
// back from (until they are copied, the block of each example). The removal: the holes, the backs,
// and the example of each hole.
static int *order = nullptr, *draws = nullptr;
static example_t *tmp = nullptr;
static int tmpsize = 0;

static void grow_scratch(int n) {
    if (n <= tmpsize) return;
    safe_free(tmp);
    safe_free(order);
    safe_free(draws);
    tmp = static_cast<example_t *>(safe_calloc(n, sizeof(example_t)));
    order = static_cast<int *>(safe_calloc(n, sizeof(int)));
    draws = static_cast<int *>(safe_calloc(n, sizeof(int)));
    tmpsize = n;
}

// Removal as a pass of swaps makes it: each removed example swapped with the last of the view,
// whose mark goes with it, and the example swapped in looked at next. That pass ends in an
// arrangement stated by places alone, which is made here in parts side by side. With K
// examples kept: of the first K places, those of kept examples keep them, and the others (the
// holes, in increasing order) take the kept examples of places K on (the backs, from the last
// down), hole t taking back t. Behind place K every removed example moves one place down,
// except that the example of hole t goes below back t - 1 (the first hole's to the last place)
// and the example of place K, when removed, below the lowest back. The examples and marks of
// the holes and backs are kept aside as they are listed, so that the holes are filled and the
// places from K on shifted in one piece, neither reading what the other writes.
struct removal_t {
    const unsigned char *marks;
    int covered, n, kept, parts, holes_n;
    int fill_parts, shift_parts; // the parts of fill_holes and of shift_part
    example_t *ex;
    unsigned char *mk;
    std::vector<int> kept_in, front_kept; // per part: examples kept, those of them before K
    int *holes, *backs;
    example_t *hole_ex; // the example and mark of each hole, then of place K
    unsigned char *hole_mk;
    example_t *back_ex; // the example and mark of each back
    unsigned char *back_mk;
};
static removal_t Removal;
static unsigned char *Hole_mk = nullptr, *Back_mk = nullptr;
static example_t *Back_ex = nullptr;
static int Hole_room = 0;

static inline int kept_at(const removal_t &r, long i) {
    return (r.marks[i] != 0) != r.covered;
}

static void count_kept(void *ctx, int t) {
    removal_t &r = *static_cast<removal_t *>(ctx);
    const unsigned char *m = r.marks;
    int s = (int)part_start(r.n, r.parts, t), e = (int)part_start(r.n, r.parts, t + 1), k = 0;
    unsigned char covered = (unsigned char)r.covered;
    for (int i = s; i < e; i++) k += (m[i] != 0) ^ covered;
    r.kept_in[t] = k;
}

// Lists the holes and backs of part t at their places in the lists. The list entries of the next
// part follow right after this part's last, so each list is written without a branch only up to
// the part's last entry of it: a place that is none is written at the entry the next one takes.
static void list_part(void *ctx, int t) {
    removal_t &r = *static_cast<removal_t *>(ctx);
    long s = part_start(r.n, r.parts, t), e = part_start(r.n, r.parts, t + 1);
    long mid = s > r.kept ? s : e < r.kept ? e : r.kept;
    int h = 0, b = 0;
    for (int u = 0; u < t; u++) {
        long us = part_start(r.n, r.parts, u), ue = part_start(r.n, r.parts, u + 1);
        long front = (ue < r.kept ? ue : r.kept) - us;
        if (front > 0) h += (int)front - r.front_kept[u];
    }
    for (int u = t + 1; u < r.parts; u++) b += r.kept_in[u] - r.front_kept[u];
    long last_hole = mid - 1, last_back = mid;
    while (last_hole >= s && kept_at(r, last_hole)) last_hole--;
    while (last_back < e && !kept_at(r, last_back)) last_back++;
    for (long i = s; i <= last_hole; i++) {
        int hole = !kept_at(r, i);
        r.holes[h] = (int)i;
        if (hole) {
            r.hole_ex[h] = r.ex[i];
            r.hole_mk[h] = r.mk[i];
        }
        h += hole;
    }
    for (long i = e - 1; i >= last_back; i--) {
        int back = kept_at(r, i);
        r.backs[b] = (int)i;
        if (back) {
            r.back_ex[b] = r.ex[i];
            r.back_mk[b] = r.mk[i];
        }
        b += back;
    }
}

// Each hole takes its back.
static void fill_holes(removal_t &r, int t) {
    for (long j = part_start(r.holes_n, r.fill_parts, t),
              e = part_start(r.holes_n, r.fill_parts, t + 1);
         j < e; j++) {
        int h = r.holes[j];
        r.ex[h] = r.back_ex[j];
        r.mk[h] = r.back_mk[j];
    }
}

// The run of removed examples below back j - 1 (the last place for j = 0) and above back j
// (place K, itself removed, for j = holes_n) moves one place down, and the example that the
// run's top place takes comes after it.
static void shift_run(removal_t &r, int j) {
    long top = j == 0 ? r.n : r.backs[j - 1];
    long bottom = j < r.holes_n ? r.backs[j] : r.kept;
    if (top <= bottom) return; // no run above place K
    long len = top - 1 - bottom;
    if (len > 16) { // most runs are short: a call costs more than their moves
        memmove(&r.ex[bottom], &r.ex[bottom + 1], (size_t)len * sizeof(example_t));
        memmove(&r.mk[bottom], &r.mk[bottom + 1], (size_t)len);
    } else {
        for (long p = bottom; p < top - 1; p++) {
            r.ex[p] = r.ex[p + 1];
            r.mk[p] = r.mk[p + 1];
        }
    }
    r.ex[top - 1] = r.hole_ex[j];
    r.mk[top - 1] = r.hole_mk[j];
}

// The first run whose top place is at most place x.
static int first_run_below(const removal_t &r, long x) {
    if (r.n <= x) return 0;
    int lo = 0, hi = r.holes_n; // backs[lo..hi) descending: the first at most x
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (r.backs[mid] <= x)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo + 1;
}

// Part t moves the runs whose top place is in its share of the places from K on.
static void shift_part(removal_t &r, int t) {
    long span = r.n - r.kept;
    int parts = r.shift_parts;
    long hi = r.kept + part_start(span, parts, parts - t),
         lo = r.kept + part_start(span, parts, parts - t - 1);
    int j0 = t == 0 ? 0 : first_run_below(r, hi),
        j1 = t == parts - 1 ? r.holes_n + 1 : first_run_below(r, lo);
    for (int j = j0; j < j1; j++) shift_run(r, j);
}

// The holes filled in the first tasks, the places from K on shifted in the others.
static void settle_part(void *ctx, int t) {
    removal_t &r = *static_cast<removal_t *>(ctx);
    if (t < r.fill_parts) return fill_holes(r, t);
    shift_part(r, t - r.fill_parts);
}

// Room for the lists of a removal from n examples; a removal leaves no more holes than half
// of them, and its K-th example comes after its holes.
static void removal_room(int n) {
    grow_scratch(n);
    if (n + 1 <= Hole_room) return;
    safe_free(Hole_mk);
    safe_free(Back_mk);
    safe_free(Back_ex);
    Hole_room = n + 1;
    Hole_mk = static_cast<unsigned char *>(safe_calloc((size_t)Hole_room, 1));
    Back_mk = static_cast<unsigned char *>(safe_calloc((size_t)n / 2 + 1, 1));
    Back_ex = static_cast<example_t *>(safe_calloc((size_t)n / 2 + 1, sizeof(example_t)));
}

// The end of a removal from data that left its kept examples in its first kept places: its
// count, the count of changes and the column sets that follow it.
static void removal_done(DATA *data, unsigned sets, int kept) {
    data->max = kept;
    Example_changes++;
    if (sets) columns_followed(sets, data);
}

// On one thread: the pass of swaps itself, which finds the holes and backs as it goes (a
// back swapped into a hole stays there).
static void swap_out_marked(DATA *data, unsigned char *marks, int covered, unsigned sets) {
    example_t *ex = vbase<example_t>(data);
    int n = vmax(data), m = 0, *holes = order, *backs = draws;
    for (int i = 0; i < n;) {
        if ((marks[i] != 0) != covered) {
            i++;
            continue;
        }
        int last = --n;
        example_t e = ex[i];
        ex[i] = ex[last];
        ex[last] = e;
        unsigned char t = marks[i];
        marks[i] = marks[last];
        marks[last] = t;
        if ((marks[i] != 0) != covered) {
            holes[m] = i;
            backs[m++] = last;
        }
    }
    if (n == vmax(data)) return;
    if (sets) columns_remove(sets, n, holes, backs, m);
    removal_done(data, sets, n);
}

void remove_marked_examples(DATA *data, unsigned char *marks, int covered) {
    int n = vmax(data);
    if (n == 0) return;
    unsigned sets = column_sets_of(data);
    removal_room(n);
    if (parts_for(n) == 1) return swap_out_marked(data, marks, covered != 0, sets);
    removal_t &r = Removal;
    r.marks = marks;
    r.covered = covered != 0;
    r.n = n;
    r.ex = vbase<example_t>(data);
    r.mk = marks;
    r.parts = parts_for(n);
    r.kept_in.assign(r.parts, 0);
    r.front_kept.assign(r.parts, 0);
    r.holes = order;
    r.backs = draws;
    r.hole_ex = tmp;
    r.hole_mk = Hole_mk;
    r.back_ex = Back_ex;
    r.back_mk = Back_mk;
    // The pass that marked the examples may have counted them in the same parts already.
    if (marked_in_parts(marks, data, r.parts, r.kept_in.data())) {
        for (int t = 0; t < r.parts; t++)
            if (r.covered)
                r.kept_in[t] =
                    (int)(part_start(n, r.parts, t + 1) - part_start(n, r.parts, t)) - r.kept_in[t];
#ifdef CHECK_COLUMNS
        std::vector<int> noted = r.kept_in;
        run_side_by_side(r.parts, count_kept, &r);
        assert(noted == r.kept_in);
#endif
    } else {
        run_side_by_side(r.parts, count_kept, &r);
    }
    long kept = 0;
    for (int k : r.kept_in) kept += k;
    if (kept == n) return;
    r.kept = (int)kept;
    // The kept examples of each part before place K: all of those of a part before it, those
    // of the part that holds it counted here.
    for (int t = 0; t < r.parts; t++) {
        long s = part_start(n, r.parts, t), e = part_start(n, r.parts, t + 1);
        if (e <= kept) {
            r.front_kept[t] = r.kept_in[t];
        } else if (s < kept) {
            int k = 0;
            for (long i = s; i < kept; i++) k += kept_at(r, i);
            r.front_kept[t] = k;
        }
    }
    r.holes_n = 0;
    for (int t = 0; t < r.parts; t++) r.holes_n += r.kept_in[t] - r.front_kept[t];
    run_side_by_side(r.parts, list_part, &r);
    r.hole_ex[r.holes_n] = r.ex[kept];
    r.hole_mk[r.holes_n] = r.mk[kept];
    int m = r.holes_n;
    // A hole's move reads and writes places anywhere: its cost is counted as that of several
    // examples' marks. The holes are filled and the runs shifted in the first piece of the
    // removal from the column sets, beside its steps.
    r.fill_parts = parts_for((long)m * 8);
    r.shift_parts = parts_for(n - kept);
    beside_t settle = {r.fill_parts + r.shift_parts, settle_part, &r};
    if (settle.n == 2) { // each step in one part: here, rather than waking the threads for them
        settle_part(&r, 0);
        settle_part(&r, 1);
        settle.n = 0;
    }
    if (sets)
        columns_remove(sets, r.kept, r.holes, r.backs, m, settle);
    else
        run_side_by_side(settle.n, settle_part, &r);
    removal_done(data, sets, r.kept);
}

static unsigned char *Removal_marks = nullptr;
static int Removal_room = 0;

static void remove_examples(vec_t *form, DATA *data, int covered) {
    unsigned char *marks = room_for_marks(&Removal_marks, &Removal_room, vmax(data));
    mark_covered(form, data, marks, 1);
    remove_marked_examples(data, marks, covered);
}

void remove_covered_examples(vec_t *form, DATA *data) {
    remove_examples(form, data, 1);
}

void remove_uncovered_examples(vec_t *form, DATA *data) {
    remove_examples(form, data, 0);
}

// The removals of remove_covered_by_rules, step by step. Example e of data (its place when the
// removals start) is first covered by rule first[e] (-1: by none); the examples each rule covers
// first are listed by rule in firsts, from firsts_at[k - from] on, in their starting order. At
// every step id[p] is the example at place p and place[e] the place of example e. All but
// firsts_at lie in the arrangement's scratch (id in order, place in draws, the five others in
// tmp, which has room for them), free while no arrangement or removal runs.
struct rule_removal_t {
    int *first, *firsts, *id, *place, *step, *holes, *backs;
    std::vector<int> firsts_at;
};
static rule_removal_t Rule_removal;

static int by_place(const void *a, const void *b) {
    int x = *static_cast<const int *>(a), y = *static_cast<const int *>(b);
    return (x > y) - (x < y);
}

// One step of remove_covered_by_rules: the examples at the places s[0 .. c - 1] (ascending, all
// below *n) leave the first *n places, as the scan of a removal takes them: from the front, each
// swapped with the last example kept so far, which is looked at in its place again when it is one
// of them too. The places where an example kept comes to stay are listed in holes, with the places
// it came from in backs, for the columns that follow data; returns how many.
static int remove_at_places(rule_removal_t &r, example_t *ex, const int *s, int c, int *n) {
    int f = 0, b = c - 1, m = 0;
    while (f <= b) {
        int i = s[f];
        for (;;) {
            int last = --*n, back_leaves = b >= f && s[b] == last;
            if (back_leaves) b--;
            example_t e = ex[i];
            ex[i] = ex[last];
            ex[last] = e;
            int id = r.id[i];
            r.id[i] = r.id[last];
            r.id[last] = id;
            r.place[r.id[i]] = i;
            r.place[id] = last;
            if (last == i) break; // every place from i on has been taken
            if (!back_leaves) {
                r.holes[m] = i;
                r.backs[m++] = last;
                f++;
                break;
            }
        }
    }
    return m;
}

void remove_covered_by_rules(vec_t *rules, int from, DATA *data) {
    int n = vmax(data), nr = vmax(rules);
    if (from >= nr || n == 0) return;
    rule_removal_t &r = Rule_removal;
    example_t *ex = vbase<example_t>(data);
    int steps = nr - from;
    grow_scratch(n);
    static_assert(sizeof(example_t) >= 5 * sizeof(int), "tmp holds five ints per example");
    int *ints = reinterpret_cast<int *>(tmp);
    r.first = ints;
    r.firsts = ints + n;
    r.step = ints + 2 * (size_t)n;
    r.holes = ints + 3 * (size_t)n;
    r.backs = ints + 4 * (size_t)n;
    r.id = order;
    r.place = draws;
    r.firsts_at.assign(steps + 1, 0);
    first_forms_t f = start_first_forms(nullptr, rules, from, data);
    for (int i = 0; i < n; i++) {
        int k = first_form(&f, ex, i);
        r.first[i] = k;
        if (k >= 0) r.firsts_at[k - from + 1]++;
    }
    for (int k = 0; k < steps; k++) r.firsts_at[k + 1] += r.firsts_at[k];
    if (r.firsts_at[steps] == 0) return;
    for (int i = 0; i < n; i++) {
        r.id[i] = r.place[i] = i;
        if (r.first[i] >= 0) r.firsts[r.firsts_at[r.first[i] - from]++] = i;
    }
    for (int k = steps; k > 0; k--) r.firsts_at[k] = r.firsts_at[k - 1];
    r.firsts_at[0] = 0;
    unsigned sets = column_sets_of(data);
    for (int k = 0; k < steps; k++) {
        int c = r.firsts_at[k + 1] - r.firsts_at[k], sorted = 1;
        if (c == 0) continue;
        int *s = r.step;
        for (int j = 0; j < c; j++) {
            s[j] = r.place[r.firsts[r.firsts_at[k] + j]];
            sorted &= j == 0 || s[j - 1] < s[j];
        }
        if (!sorted) qsort(s, (size_t)c, sizeof(int), by_place);
        int m = remove_at_places(r, ex, s, c, &n);
        if (sets) columns_remove(sets, n, r.holes, r.backs, m);
        removal_done(data, sets, n);
    }
}

static inline int is_class(const example_t *ex, const symbol_t *cl) {
    return cl && ex->lab.nom == cl;
}

// Entry i of the sample: the instance and label symbol of ex, its weight scaled. The entry
// keeps the example's row in the learner's table while its weight is the example's own.
static void set_entry(DATA *sample, int i, const example_t *ex, ex_count_t factor) {
    example_t *e = vbase<example_t>(sample) + i;
    e->inst = ex->inst;
    e->lab.nom = ex->lab.nom;
    e->lab.num = 0;
    e->wt = ex->wt * factor;
    e->row = e->wt == ex->wt ? ex->row : -1;
    Example_changes++;
}

// Draws k examples without replacement from the view src into sample entries from..from+k-1.
static void draw(DATA *sample, int from, int k, DATA *src, ex_count_t factor) {
    for (int i = 0; i < k; i++) {
        int r = (int)(random() % vmax(src));
        set_entry(sample, from + i, vbase<example_t>(src) + r, factor);
        swap_out_example(src, r);
    }
}

void sample_data(symbol_t *cl, int m, DATA *data, DATA **space) {
    int n = vmax(data), asked = m;
    if (m > n) m = n; // without replacement there are no more than n to draw
    if (m < 0) m = 0;
    if (!*space) {
        int entries = asked > m ? asked : m;
        *space = new_data(entries);
        (*space)->max = entries;
    }
    DATA *sample = *space;
    while (vmax(sample) < m) { // a buffer smaller than the sample grows to fit it
        example_t none = {};
        ext_vec(example_t, sample, &none);
        Example_changes++;
    }
    int npos = 0;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0; i < n; i++) npos += is_class(&ex[i], cl);

    DATA data1;
    copy_data(&data1, data);
    if (m == 0) {
        // nothing to draw
    } else if ((double)npos / (double)n >= 0.2) {
        ex_count_t factor = (ex_count_t)n / (ex_count_t)m;
        draw(sample, 0, m, &data1, factor);
    } else {
        // Rare positives: a fifth of the sample (rounded up) are positives, or all of them
        // when there are fewer; the rest are negatives. The weights of each part are scaled by
        // the number of examples of its kind over the number drawn. The positives are first
        // moved behind the negatives, so each part is drawn from a view of its own and no
        // example is drawn twice.
        for (int i = 0; i < vmax(&data1);) {
            if (is_class(vbase<example_t>(&data1) + i, cl))
                swap_out_example(&data1, i);
            else
                i++;
        }
        int nneg = vmax(&data1);
        DATA pos;
        make_view(&pos, data, nneg, npos);
        int kpos = (m + 4) / 5;
        if (kpos > npos) kpos = npos;
        int kneg = m - kpos;
        if (kneg > nneg) kneg = nneg;
        if (kpos > 0) draw(sample, 0, kpos, &pos, (ex_count_t)npos / (ex_count_t)kpos);
        if (kneg > 0) draw(sample, kpos, kneg, &data1, (ex_count_t)nneg / (ex_count_t)kneg);
        m = kpos + kneg;
    }
    sample->max = m;
}

// The stratified arrangement in parts side by side. The examples' blocks are found and counted
// in parts; then one task draws every swap's place, in the blocks' order (or takes the draws a
// drawer made ahead), while the others put the example indices in block order, swap within a
// group of neighbouring blocks each, a group's swaps waiting for every index to be in place and
// following the draws as they come, and copy the examples aside in parts while the swaps run;
// then the examples are gathered back from the copy in their new order in parts, each waiting for
// the whole copy and for the swaps of the blocks it reads from. Blocks are grouped to about a
// part's items each, so that many small blocks (many classes) cost a few tasks, not one each; an
// arrangement of one part runs its tasks in order on the calling thread. The draws are the same
// calls of random() in the same order on any number of threads, and the swaps of one block touch
// its places alone. The tasks of one piece wait only for tasks of lower numbers, which run before
// them (in order on one thread) or have been taken already by another thread.
struct shuffle_t {
    example_t *ex;
    int n, parts, nb, splits, groups;
    int *block;                 // the block of each example (in the copy's room, until copied)
    std::vector<int> counts;    // per part and block: its examples of the block, then their place
    std::vector<int> ends;      // the end of each block
    std::vector<int> group_end; // per group of blocks: the block after its last
    std::vector<long> base;     // the first new place of each split
    std::atomic<int> drawn;     // draws in place, in the blocks' run
    std::atomic<int> blocks_drawn;         // blocks whose draws are all in place
    std::atomic<int> placed;               // parts whose indices are in place
    std::atomic<int> copied;               // parts whose examples are copied aside
    std::vector<std::atomic<int>> swapped; // per block: its swaps are made
};
static shuffle_t Shuffle;

// The block of each example of part t: its class index, or the block after every class for a
// label that is no class (a number label); and how many of each block the part has.
static void find_blocks(void *ctx, int t) {
    shuffle_t &sh = *static_cast<shuffle_t *>(ctx);
    // The counts of neighbouring parts share cache lines: each part counts in its own first.
    thread_local static std::vector<int> count;
    count.assign(sh.nb, 0);
    for (long i = part_start(sh.n, sh.parts, t), e = part_start(sh.n, sh.parts, t + 1); i < e;
         i++) {
        int k = class_index(sh.ex[i].lab.nom);
        k = k < 0 ? sh.nb - 1 : k;
        sh.block[i] = k;
        count[k]++;
    }
    memcpy(sh.counts.data() + (size_t)t * sh.nb, count.data(), (size_t)sh.nb * sizeof(int));
}

// The draws of every block in turn, as random() gives them or from the drawer's reserve when one
// draws ahead, published a stretch of a part's items at a time so that the swaps can follow them
// as they come (shorter stretches cost more in wake-ups than the swaps gain); the end of each
// block's draws is published apart, for the swaps of the blocks after it.
static void draw_places(shuffle_t &sh) {
    const int stretch = (int)Part_items;
    int ahead = drawing_ahead();
    for (int k = 0, j = 0; k < sh.nb; k++) {
        while (j < sh.ends[k]) {
            int e = sh.ends[k] - j < stretch ? sh.ends[k] : j + stretch;
            if (ahead)
                take_draws(draws + j, e - j);
            else
                for (int i = j; i < e; i++) draws[i] = (int)random(); // below 2^31
            j = e;
            sh.drawn.store(j, std::memory_order_release);
            sh.drawn.notify_all();
        }
        sh.blocks_drawn.store(k + 1, std::memory_order_release);
        sh.blocks_drawn.notify_all();
    }
}

static void publish_swapped(shuffle_t &sh, int k) {
    sh.swapped[k].store(1, std::memory_order_release);
    sh.swapped[k].notify_all();
}

static void place_part(shuffle_t &sh, int t) {
    thread_local static std::vector<int> at;
    at.assign(sh.counts.data() + (size_t)t * sh.nb, sh.counts.data() + (size_t)(t + 1) * sh.nb);
    for (long i = part_start(sh.n, sh.parts, t), e = part_start(sh.n, sh.parts, t + 1); i < e; i++)
        order[at[sh.block[i]]++] = (int)i;
    sh.placed.fetch_add(1, std::memory_order_release);
    sh.placed.notify_all();
}

// How many draws are in place, once there are at least want.
static int drawn_at_least(shuffle_t &sh, int want) {
    int d;
    while ((d = sh.drawn.load(std::memory_order_acquire)) < want) sh.drawn.wait(d);
    return d;
}

static void swap_block(shuffle_t &sh, int k) {
    for (int p; (p = sh.placed.load(std::memory_order_acquire)) < sh.parts;) sh.placed.wait(p);
    // Each draw becomes its place j + draw % (e - j) ahead of its swap, off the drawing task, and
    // the place is asked for, to be written: a block's indices lie beyond a core's own cache, and
    // asking fewer swaps ahead left the swaps waiting on their reads.
    const int ahead = 64;
    int s = k == 0 ? 0 : sh.ends[k - 1], e = sh.ends[k];
    if (s == e) return publish_swapped(sh, k);
    auto place = [&](int j) { draws[j] = j + (int)((uint32_t)draws[j] % (uint32_t)(e - j)); };
    // Only the block being drawn follows the draws' stretches: the later ones wait for it.
    for (int b; (b = sh.blocks_drawn.load(std::memory_order_acquire)) < k;) sh.blocks_drawn.wait(b);
    int drawn = drawn_at_least(sh, e < s + ahead ? e : s + ahead);
    for (int j = s; j < e && j < s + ahead; j++) place(j);
    for (int j = s; j < e; j++) {
        if (j + ahead < e) {
            if (j + ahead >= drawn) drawn = drawn_at_least(sh, j + ahead + 1);
            place(j + ahead);
            __builtin_prefetch(&order[draws[j + ahead]], 1);
        }
        int r = draws[j], t = order[j];
        order[j] = order[r];
        order[r] = t;
    }
    publish_swapped(sh, k);
}

// The examples of part t copied aside, once every part's blocks are read from the room the copy
// takes. An arrangement of one part gathers into that room and copies back after (on one thread
// the examples just read are still at hand for the gathering).
static void copy_part(shuffle_t &sh, int t) {
    for (int p; (p = sh.placed.load(std::memory_order_acquire)) < sh.parts;) sh.placed.wait(p);
    long o0 = part_start(sh.n, sh.parts, t), o1 = part_start(sh.n, sh.parts, t + 1);
    if (sh.parts > 1) memcpy(&tmp[o0], &sh.ex[o0], (size_t)(o1 - o0) * sizeof(example_t));
    sh.copied.fetch_add(1, std::memory_order_release);
    sh.copied.notify_all();
}

// The examples of the places [j0, j1) of the blocks' run, each from the copy to its new place
// (with one part, from the dataset into the copy's room): the run is dealt out to the splits,
// every splits-th place to a split in turn. The examples are read from anywhere: ask for a later
// one ahead.
static void gather_part(shuffle_t &sh, int t) {
    long n = sh.n, splits = sh.splits, j0 = part_start(n, sh.parts, t),
         j1 = part_start(n, sh.parts, t + 1);
    for (int c; (c = sh.copied.load(std::memory_order_acquire)) < sh.parts;) sh.copied.wait(c);
    for (int k = 0, s = 0; k < sh.nb; s = sh.ends[k], k++)
        if (s < j1 && sh.ends[k] > j0)
            while (!sh.swapped[k].load(std::memory_order_acquire)) sh.swapped[k].wait(0);
    const long ahead = 16 * splits;
    const example_t *from = sh.parts > 1 ? tmp : sh.ex;
    example_t *to = sh.parts > 1 ? sh.ex : tmp;
    for (long f = 0; f < splits; f++) {
        long j = j0 + ((f - j0 % splits) + splits) % splits, out = sh.base[f] + (j - f) / splits;
        for (; j < j1; j += splits, out++) {
            if (j + ahead < j1) __builtin_prefetch(&from[order[j + ahead]]);
            to[out] = from[order[j]];
        }
    }
}

// The swaps of each block of group g, in order.
static void swap_group(shuffle_t &sh, int g) {
    for (int k = g == 0 ? 0 : sh.group_end[g - 1]; k < sh.group_end[g]; k++) swap_block(sh, k);
}

// Task 0 draws, tasks 1 .. parts place a part each, the next groups swap a group of blocks each,
// the next parts copy a part each aside, the rest gather a part each.
static void shuffle_task(void *ctx, int t) {
    shuffle_t &sh = *static_cast<shuffle_t *>(ctx);
    int p = sh.parts, g = sh.groups;
    if (t == 0)
        draw_places(sh);
    else if (t <= p)
        place_part(sh, t - 1);
    else if (t <= p + g)
        swap_group(sh, t - 1 - p);
    else if (t <= 2 * p + g)
        copy_part(sh, t - 1 - p - g);
    else
        gather_part(sh, t - 1 - 2 * p - g);
}

// Neighbouring blocks grouped into tasks of at least a part's items each (the last group takes
// what is left); the number of groups.
static int group_blocks(shuffle_t &sh) {
    sh.group_end.clear();
    for (int k = 0, start = 0; k < sh.nb; k++)
        if (sh.ends[k] - start >= Part_items || k == sh.nb - 1) {
            sh.group_end.push_back(k + 1);
            start = sh.ends[k];
        }
    return (int)sh.group_end.size();
}

// Groups the examples by block, in data order within a block, and shuffles every block (the
// last one too) by swaps with a later random place; then deals the blocks' run out to the
// splits, every splits-th place to a split in turn. The arrangement is made on the examples'
// indices; the examples themselves are copied aside and gathered back once, at the end.
void stratify_and_shuffle_data(DATA *data, int splits) {
    int n = vmax(data);
    Example_changes++;
    if (n == 0) return;
    grow_scratch(n);
    shuffle_t &sh = Shuffle;
    sh.ex = vbase<example_t>(data);
    sh.n = n;
    sh.splits = splits < 1 ? 1 : splits;
    sh.parts = parts_for(n);
    sh.nb = n_classes() + 1;
    static_assert(sizeof(example_t) >= sizeof(int), "the blocks lie in the gathering's room");
    sh.block = reinterpret_cast<int *>(tmp);
    sh.counts.assign((size_t)sh.parts * sh.nb, 0);
    run_side_by_side(sh.parts, find_blocks, &sh);
    // Each part's first place in each block, and the blocks' ends.
    sh.ends.assign(sh.nb, 0);
    for (int k = 0, start = 0; k < sh.nb; k++) {
        for (int t = 0; t < sh.parts; t++) {
            int c = sh.counts[(size_t)t * sh.nb + k];
            sh.counts[(size_t)t * sh.nb + k] = start;
            start += c;
        }
        sh.ends[k] = start;
    }
    sh.base.assign(sh.splits, 0);
    for (int f = 1; f < sh.splits; f++)
        sh.base[f] = sh.base[f - 1] + (n - (f - 1) + sh.splits - 1) / sh.splits;
    sh.drawn = 0;
    sh.blocks_drawn = 0;
    sh.placed = 0;
    sh.copied = 0;
    sh.swapped = std::vector<std::atomic<int>>(sh.nb);
    sh.groups = group_blocks(sh);
    int tasks = 1 + 3 * sh.parts + sh.groups;
    if (sh.parts == 1) {
        for (int t = 0; t < tasks; t++) shuffle_task(&sh, t);
        memcpy(sh.ex, tmp, (size_t)n * sizeof(example_t));
        return;
    }
    run_side_by_side(tasks, shuffle_task, &sh);
}

void ith_stratified_partition(DATA *data, int i, int folds, DATA *data1, DATA *data2) {
    int n = vmax(data);
    if (folds < 1) folds = 1;
    int m = n / folds;
    int lo = i * m, hi = i == folds - 1 ? n : (i + 1) * m;
    data1->max = 0;
    data2->max = 0;
    Example_changes++;
    example_t *ex = vbase<example_t>(data);
    for (int j = 0; j < n; j++) {
        if (j >= lo && j < hi)
            ext_vec(example_t, data2, &ex[j]);
        else
            ext_vec(example_t, data1, &ex[j]);
    }
}

void stratified_partition(DATA *data, int splits, DATA *data1, DATA *data2) {
    stratify_and_shuffle_data(data, splits);
    int n = vmax(data);
    int s = splits < 1 ? 1 : splits;
    int cut = (int)((double)n * (s - 1) / s);
    make_view(data1, data, 0, cut);
    make_view(data2, data, cut, n - cut);
}
