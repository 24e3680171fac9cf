// The sorted orders of the run's table (mdb_cols), for the threshold and symbol searches: per
// attribute, the table's values in sorted order (numbers by value, symbols grouped by symbol,
// each entry with its row and its row's class), made once for the run when first asked for, as
// entries, or as runs of one number each for numbers that repeat; and, per attribute, the
// values of the searches' sequence in that order: counted run by run over the table's order
// through the members (the rows of the searches' set) while the sequence is large, else picked
// out of the table's order by the members into a copy, or sorted afresh for a small sequence,
// and only filtered when examples leave the sequence. Invariant: the entries kept for an
// attribute are, in sorted order, those of the members' rows at the stamp and removals they
// record; an order made with another order of the classes is dropped (follow_class_order).
// They are kept only where every sum over them is exact in any order (Search_plain and plain
// values), so that a search over them gives what the search in data order gives. The runs of a
// large sequence may be counted ahead in parts of the order side by side (runs_in_parts), then
// joined in order: the runs and their sums are those of one pass.
#include <stdint.h>
#include <string.h>
#include <atomic>
#include <vector>
#include "mdb_sorted.h"
#include "exact.h"
#include "mdb_cols.h"
#include "mdb_names.h"
#include "mdb_table.h"
#include "memory.h"
#include "radix.h"
#include "workers.h"

const float *Sorted_weights = nullptr; // Table_wt, or null when every weight is 1

// Per attribute: its numbers in the table sorted by value with the weight and class of their
// row, Order_n[a] of them, made when first asked for; Order_state[a] 0 before, 1 when made, 2
// when a number is a NaN (whose order among equal values could matter). They are entries in
// Order[a], or for an attribute whose numbers repeat (Run_length entries to a number or more)
// runs of the same number (of the same bits: the negative zeros a run of their own): the keys
// of the entries in Order_keys[a], and of each of the Order_runs[a] runs its number and where
// it begins in the keys (and where the last ends: Order_runs[a] + 1 places).
static sorted_entry_t **Order = nullptr;
static int *Order_n = nullptr;
static char *Order_state = nullptr;
static uint32_t **Order_keys = nullptr;
static float **Order_vals = nullptr;
static int **Order_starts = nullptr;
static int *Order_runs = nullptr;

// Per attribute, the sorted numbers of the searches' set's sequence: Sorted_n[a] of them, for
// the sequence recorded at Sorted_stamp[a] after Sorted_removals[a] removals; copied out into
// Sorted[a] (of Sorted_room[a]) when Sorted_copied[a], else the members' entries among the
// table's order, which order_runs counts.
static sorted_entry_t **Sorted = nullptr;
static int *Sorted_n = nullptr, *Sorted_room = nullptr;
static char *Sorted_copied = nullptr;
static unsigned *Sorted_stamp = nullptr;
// Per attribute, the value of Sorted_changes when its sorted numbers last changed; the count
// goes on across runs (and threads), so a version is never that of other numbers.
static unsigned long *Sorted_version = nullptr;
static std::atomic<unsigned long> Sorted_changes{0};
static unsigned long *Sorted_removals = nullptr;
// The scratch space of the sorts of each thread, and its runs of order_runs.
thread_local static sorted_entry_t *Sort_scratch = nullptr;
thread_local static int Scratch_room = 0;
thread_local static sorted_run_t *Runs = nullptr;
thread_local static int Run_room = 0;

// Per numeric attribute, the runs counted ahead in parts for the members at version (the
// Member_version they were counted at) and the class of index want, when valid: part k covered
// the runs of numbers from g0[k] up to g0[k + 1] of the order and wrote its nr[k] runs, whose
// sums begin at 0, into run from place g0[k]; n[k] entries were members, zeros[k] tells its
// zeros (1: a negative one, 2: a positive one). Once joined, run holds the runs of all the
// parts in order (nr of them), with n members and mixed zeros. Left counts the parts still to
// run.
static const int Max_parts = 64;
struct parted_t {
    sorted_run_t *run;
    int room;
    int valid, want, joined, parts;
    unsigned long version;
    int all_nr, all_n, mixed;
    int g0[Max_parts + 1], nr[Max_parts], n[Max_parts], zeros[Max_parts];
    int left;
};
static parted_t *Parted = nullptr;

void sorted_made(int unit) {
    Parted = zeroed<parted_t>(Fields);
    Order = zeroed<sorted_entry_t *>(Fields);
    Order_n = zeroed<int>(Fields);
    Order_state = zeroed<char>(Fields);
    Order_keys = zeroed<uint32_t *>(Fields);
    Order_vals = zeroed<float *>(Fields);
    Order_starts = zeroed<int *>(Fields);
    Order_runs = zeroed<int>(Fields);
    Sorted = zeroed<sorted_entry_t *>(Fields);
    Sorted_n = zeroed<int>(Fields);
    Sorted_room = zeroed<int>(Fields);
    Sorted_copied = zeroed<char>(Fields);
    Sorted_stamp = zeroed<unsigned>(Fields);
    Sorted_removals = zeroed<unsigned long>(Fields);
    Sorted_version = zeroed<unsigned long>(Fields);
    Sorted_weights = unit ? nullptr : Table_wt;
}

void sorted_released() {
    for (int a = 0; a < Fields && Order; a++) {
        safe_free(Parted[a].run);
        safe_free(Order[a]);
        safe_free(Order_keys[a]);
        safe_free(Order_vals[a]);
        safe_free(Order_starts[a]);
        safe_free(Sorted[a]);
    }
    Sorted_weights = nullptr;
    release(Parted);
    release(Order);
    release(Order_n);
    release(Order_state);
    release(Order_keys);
    release(Order_vals);
    release(Order_starts);
    release(Order_runs);
    release(Sorted);
    release(Sort_scratch);
    release(Runs);
    release(Sorted_n);
    release(Sorted_room);
    release(Sorted_copied);
    release(Sorted_stamp);
    release(Sorted_removals);
    release(Sorted_version);
    Scratch_room = Run_room = 0;
}

void sorted_run_ended() {
    for (int a = 0; a < Fields && Sorted; a++) {
        Parted[a].valid = 0;
        release(Sorted[a]);
        Sorted_n[a] = Sorted_room[a] = 0;
        Sorted_copied[a] = 0;
        Sorted_stamp[a] = 0;
        Sorted_removals[a] = 0;
    }
    release(Sort_scratch);
    release(Runs);
    Scratch_room = Run_room = 0;
}

void sorted_classes_changed(int keep_orders) {
    for (int a = 0; a < Fields; a++) {
        Parted[a].valid = 0;
        if (!keep_orders) {
            release(Order[a]);
            release(Order_keys[a]);
            release(Order_vals[a]);
            release(Order_starts[a]);
            Order_state[a] = 0;
        }
        Sorted_stamp[a] = 0;
    }
}

// A NaN is no sortable_number (exact.h): every search on an attribute that holds one sorts its
// pairs afresh with the library sort, which made learning the rich benchmark problem at 100,000
// examples 4.7 times slower when every attribute went that way (as those with negative zeros did
// before). A negative zero is a number like any other here: the threshold search gives a zero
// threshold the sign the library sort would (zero_as_sorted in mdb_opt), at the cost of a partial
// sort of the attribute's pairs for a search whose best threshold is a zero of both signs.

// The sort key of a value of attribute a in the table's order of a: the number, or the index
// of the value symbol (exact in single precision); 0 for a value that takes no part (a missing
// value). *plain is cleared for a value whose order could matter or that no search counts
// alone: a NaN, a set, a symbol that is no value.
static int order_key(const aval_t &v, float *key, int *plain) {
    if (v.kind == CONTINUOUS) {
        *key = (float)v.u.num;
        *plain &= sortable_number(*key);
        return 1;
    }
    if (v.kind == SYMBOL) {
        symbol_t *sym = v.u.nom;
        int ok = sym && sym->kind == VALUE && sym->index >= 0 && sym->index < (1 << 24);
        *plain &= ok;
        *key = ok ? (float)sym->index : 0;
        return ok;
    }
    *plain &= v.kind != SET;
    return 0;
}

// The entry of row r for attribute a into *e, when the row's value takes part (order_key);
// *plain as order_key leaves it.
static inline int entry_of_row(int a, int r, sorted_entry_t *e, int *plain) {
    float key;
    if (!order_key(table_value(a, r), &key, plain)) return 0;
    *e = sorted_entry_t{key, (uint32_t)r << 8 | Row_code[r]};
    return 1;
}

// Entries of the table's order to a number, on average, from which order_runs counts the runs
// over the order, a run at a time: the branch that ends a run costs about as much as a dozen
// entries, so that over an order of numbers that seldom repeat the copies cost less.
static const int Run_length = 16;
// A sequence of at most this fraction of the table has its entries copied out of the table's
// order (order_runs leaves it to sorted_column), which later passes read instead of the order.
// On the rich benchmark problem at 1,000,000 examples a half, a fourth and an eighth learned in
// the same time within the noise, and the copies of narrower sequences hold less.
static const int Narrow = 4;

// Keeps the n sorted entries o as the order of a: as they are, or as runs when they are long
// enough (o is then let go).
static void keep_order(int a, sorted_entry_t *o, int n) {
    int runs = 0;
    for (int j = 0; j < n; j++) runs += j == 0 || !same_bits(o[j].val, o[j - 1].val);
    if ((long)runs * Run_length > n) {
        Order[a] = o;
        return;
    }
    uint32_t *keys = zeroed<uint32_t>(n);
    float *vals = zeroed<float>(runs);
    int *starts = zeroed<int>(runs + 1), k = 0;
    for (int j = 0; j < n; j++) {
        if (j == 0 || !same_bits(o[j].val, o[j - 1].val)) {
            vals[k] = o[j].val;
            starts[k++] = j;
        }
        keys[j] = o[j].key;
    }
    starts[runs] = n;
    safe_free(o);
    Order_keys[a] = keys;
    Order_vals[a] = vals;
    Order_starts[a] = starts;
    Order_runs[a] = runs;
}

// The table's values of attribute a in sorted order; whether they are plain (order_key). An
// attribute of symbol cells keeps no order: its order is that of the symbols' indexes, each
// symbol's rows in row order (as the stable sort leaves them), which the bitmaps of its value
// symbols give (symbol_members); only whether its values are plain and their number are kept.
int make_order(int a) {
    if (Order_state[a]) return Order_state[a] == 1;
    int n = 0, plain = 1;
    const table_col_t &c = Table[a];
    if (c.form == SYMBOL_CELLS) {
        float key;
        for (symbol_t *sym : c.syms) {
            aval_t v = {};
            v.kind = SYMBOL;
            v.u.nom = sym;
            order_key(v, &key, &plain);
        }
        for (int r = 0; r < Table_rows; r++) n += c.cell[r] < Absent_symbol;
    } else {
        sorted_entry_t *o = zeroed<sorted_entry_t>(Table_rows);
        for (int r = 0; r < Table_rows && plain; r++) n += entry_of_row(a, r, &o[n], &plain);
        sorted_entry_t *scratch = zeroed<sorted_entry_t>(n);
        if (plain) radix_sort_by_val(o, scratch, n);
        safe_free(scratch);
        if (plain)
            keep_order(a, o, n);
        else
            safe_free(o);
    }
    Order_n[a] = n;
    Order_state[a] = plain ? 1 : 2;
    return plain;
}

// Room for n sorted entries of a (those before are let go when there is too little).
static sorted_entry_t *sorted_room(int a, int n) {
    if (n > Sorted_room[a]) {
        safe_free(Sorted[a]);
        Sorted[a] = zeroed<sorted_entry_t>(n);
        Sorted_room[a] = n;
    }
    return Sorted[a];
}

// This thread's scratch space for a sort of n entries: only sequences sorted afresh take it,
// so it is as large as the largest of those (an eighth of the table), not of every sequence.
static sorted_entry_t *scratch_room(int n) {
    if (n > Scratch_room) {
        safe_free(Sort_scratch);
        Sort_scratch = zeroed<sorted_entry_t>(n);
        Scratch_room = n;
    }
    return Sort_scratch;
}

// The entries of from (m of them) whose rows are members, in order, into to; their number.
// To has room for one entry more than there are members (an entry is written before it is
// known to be kept), or is from. The filter of every narrowing step (a sixth of the learner's
// time on 200 attributes at one thread): it begins on a cache line, where its loop ran 14%
// faster than 48 bytes into one, so that no change elsewhere in the file moves it.
__attribute__((aligned(64))) static int members(const sorted_entry_t *from, int m,
                                                sorted_entry_t *to) {
    int n = 0;
    for (int k = 0; k < m; k++) {
        to[n] = from[k]; // kept only when a member: written over otherwise
        n += is_member(entry_row(from[k]));
    }
    return n;
}

// The numbers of a of the searches' sequence s, sorted: picked out of the table's order of a,
// or for a sequence much smaller than the table sorted afresh.
// Turns the label codes in the keys of n entries into class indexes (Entry_class), unless every
// code is its class index already.
static void class_keys(sorted_entry_t *e, int n) {
    for (int j = 0; j < n && !Codes_are_classes; j++)
        e[j].key = (e[j].key & ~255u) | Entry_class[e[j].key & 255];
}

// The entries of the members for attribute a of symbol cells, in the order the table's order of
// a would give them (make_order), with class indexes, into out; their number.
static int symbol_members(int a, sorted_entry_t *out) {
    value_rows_t &v = value_rows(a);
    int words = row_words(), n = 0;
    for (size_t j = 0; j < v.syms.size(); j++) {
        float key = (float)v.syms[j]->index;
        const uint64_t *b = &v.bits[j * words];
        for (int w = 0; w < words; w++)
            for (uint64_t m = Member[w] & b[w]; m; m &= m - 1) {
                int r = w * 64 + __builtin_ctzll(m);
                out[n++] = sorted_entry_t{key, (uint32_t)r << 8 | Entry_class[Row_code[r]]};
            }
    }
    return n;
}

// The members' entries of the table's order of numeric attribute a, in order, into out (room
// for one more than there are members); their number.
static int order_members(int a, sorted_entry_t *out) {
    if (Order[a]) return members(Order[a], Order_n[a], out);
    const uint32_t *keys = Order_keys[a];
    const int *starts = Order_starts[a];
    const float *vals = Order_vals[a];
    int n = 0, runs = Order_runs[a];
    for (int g = 0; g < runs; g++) {
        float val = vals[g];
        for (int k = starts[g], end = starts[g + 1]; k < end; k++) {
            uint32_t key = keys[k];
            out[n] = sorted_entry_t{val, key}; // kept only when a member
            n += is_member((int)(key >> 8));
        }
    }
    return n;
}

static void make_sorted(column_set_t *s, int a) {
    sorted_entry_t *out = sorted_room(a, s->n + 1);
    int n = 0, plain = 1;
    Sorted_copied[a] = 1;
    // The bitmaps of the symbols are read word by word (a word per 64 rows each), while
    // sorting afresh reads each example's cell at random in the table: over a sequence of more
    // than about a thirty-second of the words, the bitmaps cost less.
    if (!Order[a] && !Order_keys[a] &&
        (long)s->n * 32 >= (long)value_rows(a).syms.size() * row_words()) {
        Sorted_n[a] = symbol_members(a, out);
        return;
    }
    if ((long)s->n * 8 >= Order_n[a]) {
        n = order_members(a, out);
    } else {
        for (int i = 0; i < s->n; i++) n += entry_of_row(a, s->row[i], &out[n], &plain);
        radix_sort_by_val(out, scratch_room(n), n);
    }
    class_keys(out, n);
    Sorted_n[a] = n;
}

// Notes that the sorted numbers of a are those of the present sequence, n of them; their
// version changes with a new sequence, or when examples with a number of a left (the members
// only lose rows until the next sequence).
static void sorted_now(int a, int n, int fresh) {
    if (fresh || n != Sorted_n[a]) Sorted_version[a] = ++Sorted_changes;
    Sorted_n[a] = n;
    Sorted_stamp[a] = Stamp;
    Sorted_removals[a] = Removals;
}

const sorted_entry_t *sorted_column(DATA *data, int a, int *n, unsigned long *version) {
    *n = 0;
    if (!Keeping || a < 0 || a >= n_fields() || n_fields() != Fields) return nullptr;
    if (!keys_fit()) return nullptr;
    follow_class_order();
    column_set_t *s = search_set(data);
    if (!Search_plain || !make_order(a)) return nullptr;
    if (Sorted_stamp[a] != Stamp) {
        make_sorted(s, a);
        sorted_now(a, Sorted_n[a], 1);
    } else if (!Sorted_copied[a]) { // the members' entries among the table's order, copied now
        sorted_entry_t *out = sorted_room(a, s->n + 1);
        int m = order_members(a, out);
        class_keys(out, m);
        Sorted_copied[a] = 1;
        sorted_now(a, m, 0);
    } else if (Sorted_removals[a] != Removals) {
        sorted_now(a, members(Sorted[a], Sorted_n[a], Sorted[a]), 0);
    }
    *n = Sorted_n[a];
    *version = Sorted_version[a];
    return Sorted[a];
}

symbol_t *sorted_symbol(int a, const sorted_entry_t *e) {
    return table_value(a, entry_row(*e)).u.nom;
}

// Runs over the table's order

// The runs of the members' entries among the nr runs of keys of an order (their numbers in
// vals, their starts in starts), for the class whose code in the keys' low byte map takes to
// want: each entry adds its weight (1 when Unit; 0 when its row is no member) to the sums of
// its run, without a branch on an entry; runs of equal numbers (the zeros of both signs) make
// one, which takes the number of its last member, and one that no member has makes none.
// Every sum is a whole number of at most 2^24 (the members' weights are), held exactly as an
// integer. *n gets the number of members' entries; *zeros which zeros they hold (1: a negative
// one, 2: a positive one).
template <int Unit>
static int runs_in_order(const uint32_t *keys, const float *vals, const int *starts, int nr,
                         const uint8_t *map, uint32_t want, sorted_run_t *run, int *n, int *zeros) {
    uint32_t of_class[256]; // all ones for a code of the class, else 0
    for (int c = 0; c < 256; c++) of_class[c] = map[c] == want ? ~0u : 0u;
    uint32_t all = 0, pos = 0; // the weights so far: in all and of the class
    int out = 0, members = 0, open = 0;
    *zeros = 0;
    for (int g = 0; g < nr; g++) {
        uint32_t all_before = all;
        int in_run = 0; // with Unit, all - all_before
        for (int k = starts[g], end = starts[g + 1]; k < end; k++) {
            uint32_t key = keys[k], r = key >> 8;
            uint32_t in = (uint32_t)(Member[r >> 6] >> (r & 63)) & 1;
            uint32_t w = Unit ? in : (uint32_t)(in ? Sorted_weights[r] : 0.0f);
            all += w;
            pos += w & of_class[key & 255];
            if (!Unit) in_run += (int)in;
        }
        if (Unit) in_run = (int)(all - all_before);
        float val = vals[g];
        if (in_run) {
            run[out] = sorted_run_t{(uint64_t)all << 32 | pos, val};
            open = 1;
            if (val == 0) *zeros |= signbit(val) ? 1 : 2;
        }
        if (open && (g + 1 == nr || vals[g + 1] != val)) {
            out++;
            open = 0;
        }
        members += in_run;
    }
    *n = members;
    return out;
}

// The runs of part k of the runs counted ahead for attribute a, counted.
static void count_part(int a, int k) {
    parted_t &q = Parted[a];
    int g0 = q.g0[k], g = q.g0[k + 1] - g0;
    const uint32_t *keys = Order_keys[a];
    const float *vals = Order_vals[a] + g0;
    const int *starts = Order_starts[a] + g0;
    uint32_t w = (uint32_t)q.want + 1;
    sorted_run_t *run = q.run + g0;
    q.nr[k] =
        Sorted_weights
            ? runs_in_order<0>(keys, vals, starts, g, Entry_class, w, run, &q.n[k], &q.zeros[k])
            : runs_in_order<1>(keys, vals, starts, g, Entry_class, w, run, &q.n[k], &q.zeros[k]);
}

// The parts of the present runs_in_parts: attribute and part.
struct run_part_t {
    int a, k;
};
static std::vector<run_part_t> Run_parts;

int run_planned_part(int t) {
    int a = Run_parts[(size_t)t].a;
    count_part(a, Run_parts[(size_t)t].k);
    // The last part of a to end sees every other part's counts (release and acquire).
    return std::atomic_ref<int>(Parted[a].left).fetch_sub(1, std::memory_order_acq_rel) == 1 ? a
                                                                                             : -1;
}

static void run_part_task(void *, int t) {
    run_planned_part(t);
}

int parts_planned(int a) {
    return a >= 0 && a < Fields && Parted && Parted[a].valid && Parted[a].left > 0;
}

// Joins the parts counted ahead for attribute a into one sequence of runs, in order, at the
// start of its room: each part's sums grow by the sums of all the parts before it, which its
// last run holds once joined (a part's entries after its last run are of no member). A part
// begins at or after the place of its runs in the joined sequence, so the runs move forward.
static void join_parts(parted_t &q) {
    uint64_t before = 0;
    int out = 0, members = 0, zeros = 0;
    for (int k = 0; k < q.parts; k++) {
        const sorted_run_t *from = q.run + q.g0[k];
        for (int j = 0; j < q.nr[k]; j++)
            q.run[out + j] = sorted_run_t{from[j].pt + before, from[j].val};
        out += q.nr[k];
        if (q.nr[k]) before = q.run[out - 1].pt;
        members += q.n[k];
        zeros |= q.zeros[k];
    }
    q.all_nr = out;
    q.all_n = members;
    q.mixed = zeros == 3;
    q.joined = 1;
}

// The first place, from g, of the runs of order a where a number begins (the runs of zeros of
// both signs are one number).
static int number_start(int a, int g) {
    const float *vals = Order_vals[a];
    while (g > 0 && g < Order_runs[a] && vals[g] == vals[g - 1]) g++;
    return g;
}

// The first run of order a that begins at entry e or later (Order_runs[a] when none does).
static int run_at(int a, int e) {
    const int *starts = Order_starts[a];
    int lo = 0, hi = Order_runs[a];
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (starts[mid] < e)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Whether order_runs counts the runs of numeric attribute a over its order for the searches' set
// s; fresh: s is not the sequence the sorted numbers of a were last made for.
static int counts_over_order(int a, const column_set_t *s, int fresh) {
    return Order_keys[a] && !(!fresh && Sorted_copied[a]) && (long)s->n * Narrow > Order_n[a];
}

int plan_parts(DATA *data, int want, const int *attrs, int na) {
    if (!Keeping || n_fields() != Fields || want < 0 || !side_by_side_possible()) return 0;
    if (!keys_fit()) return 0;
    follow_class_order();
    column_set_t *s = search_set(data);
    for (int a = 0; a < Fields; a++) Parted[a].valid = 0;
    if (!Search_plain) return 0;
    static std::vector<int> counted; // the attributes to count ahead
    counted.clear();
    for (int i = 0; i < na; i++) {
        int a = attrs[i];
        if (a < 0 || a >= Fields || !continuous_field(a) || Order_state[a] != 1) continue;
        if (counts_over_order(a, s, Sorted_stamp[a] != Stamp)) counted.push_back(a);
    }
    if (counted.empty()) return 0;
    // About four parts per thread in all, none of fewer than Part_items entries.
    long per = (4L * N_threads + (long)counted.size() - 1) / (long)counted.size();
    Run_parts.clear();
    for (int a : counted) {
        long most = Order_n[a] / Part_items;
        int parts = (int)(per < most ? per : most);
        parts = parts < 1 ? 1 : parts > Max_parts ? Max_parts : parts;
        parted_t &q = Parted[a];
        if (q.room < Order_runs[a] + 1) {
            safe_free(q.run);
            q.room = Order_runs[a] + 1;
            q.run = zeroed<sorted_run_t>(q.room);
        }
        q.parts = parts;
        q.want = want;
        q.joined = 0;
        q.g0[0] = 0;
        q.g0[parts] = Order_runs[a];
        for (int k = 1; k < parts; k++)
            q.g0[k] = number_start(a, run_at(a, (int)part_start(Order_n[a], parts, k)));
        for (int k = 0; k < parts; k++) Run_parts.push_back(run_part_t{a, k});
    }
    if (Run_parts.size() == counted.size()) return 0; // one part each: the searches count them
    for (int a : counted) {
        Parted[a].left = Parted[a].parts;
        Parted[a].valid = 1;
        Parted[a].version = Member_version;
    }
    return (int)Run_parts.size();
}

void runs_in_parts(DATA *data, int want, const int *attrs, int na) {
    int parts = plan_parts(data, want, attrs, na);
    if (parts > 0) run_side_by_side(parts, run_part_task, nullptr);
}

int order_runs(DATA *data, int a, int want, unsigned long have, sorted_runs_t *out) {
    if (!Keeping || a < 0 || a >= n_fields() || n_fields() != Fields) return 0;
    if (!keys_fit()) return 0;
    follow_class_order();
    column_set_t *s = search_set(data);
    if (!Search_plain || !make_order(a) || !Order_keys[a]) return 0;
    int fresh = Sorted_stamp[a] != Stamp;
    if (!counts_over_order(a, s, fresh)) return 0;
    if (!fresh && Sorted_removals[a] == Removals && have == Sorted_version[a]) return 2;
    int nr = Order_runs[a], n;
    parted_t &q = Parted[a];
    if (q.valid && q.want == want && q.version == Member_version) {
        if (!q.joined) join_parts(q);
        out->run = q.run;
        out->nr = q.all_nr;
        out->mixed = q.mixed;
        n = q.all_n;
    } else {
        if (nr + 1 > Run_room) {
            safe_free(Runs);
            Run_room = nr + 1;
            Runs = zeroed<sorted_run_t>(Run_room);
        }
        const uint32_t *keys = Order_keys[a];
        const float *vals = Order_vals[a];
        const int *starts = Order_starts[a];
        uint32_t w = (uint32_t)want + 1;
        int zeros;
        out->nr = Sorted_weights
                      ? runs_in_order<0>(keys, vals, starts, nr, Entry_class, w, Runs, &n, &zeros)
                      : runs_in_order<1>(keys, vals, starts, nr, Entry_class, w, Runs, &n, &zeros);
        out->run = Runs;
        out->mixed = zeros == 3;
    }
    Sorted_copied[a] = 0;
    sorted_now(a, n, fresh);
    out->version = Sorted_version[a];
    return 1;
}
