// The sorted orders of the run's table (mdb_cols), for the threshold and symbol searches: per
// attribute, the table's values in sorted order (numbers by value, symbols grouped by symbol,
// each entry with its row and its row's class), made once for the run when first asked for;
// and, per attribute, the values of the searches' sequence in that order, picked out of the
// table's order by the members (the rows of the searches' set), or sorted afresh for a small
// sequence, and only filtered when examples leave the sequence. Invariant: the entries kept for
// an attribute are, in sorted order, those of the members' rows at the stamp and removals they
// record; an order made with another order of the classes is dropped (follow_class_order).
// They are kept only where every sum over them is exact in any order (Search_plain and plain
// values), so that a search over them gives what the search in data order gives.
#include <stdint.h>
#include <string.h>
#include <atomic>
#include "mdb_sorted.h"
#include "exact.h"
#include "mdb_cols.h"
#include "mdb_names.h"
#include "mdb_table.h"
#include "memory.h"
#include "radix.h"

const float *Sorted_weights = nullptr; // Table_wt, or null when every weight is 1

// Per attribute: its numbers in the table sorted by value with the weight and class of their
// row, Order_n[a] of them, made when first asked for; Order_state[a] 0 before, 1 when made, 2
// when a number is a NaN (whose order among equal values could matter).
static sorted_entry_t **Order = nullptr;
static int *Order_n = nullptr;
static char *Order_state = nullptr;

// Per attribute, the sorted numbers of the searches' set's sequence: Sorted_n[a] of
// Sorted_room[a], for the sequence recorded at Sorted_stamp[a] after Sorted_removals[a]
// removals.
static sorted_entry_t **Sorted = nullptr;
static int *Sorted_n = nullptr, *Sorted_room = nullptr;
static unsigned *Sorted_stamp = nullptr;
// Per attribute, the value of Sorted_changes when its sorted numbers last changed; the count
// goes on across runs (and threads), so a version is never that of other numbers.
static unsigned long *Sorted_version = nullptr;
static std::atomic<unsigned long> Sorted_changes{0};
static unsigned long *Sorted_removals = nullptr;
// The scratch space of the sorts of each thread.
thread_local static sorted_entry_t *Sort_scratch = nullptr;
thread_local static int Scratch_room = 0;

void sorted_made(int unit) {
    Order = zeroed<sorted_entry_t *>(Fields);
    Order_n = zeroed<int>(Fields);
    Order_state = zeroed<char>(Fields);
    Sorted = zeroed<sorted_entry_t *>(Fields);
    Sorted_n = zeroed<int>(Fields);
    Sorted_room = zeroed<int>(Fields);
    Sorted_stamp = zeroed<unsigned>(Fields);
    Sorted_removals = zeroed<unsigned long>(Fields);
    Sorted_version = zeroed<unsigned long>(Fields);
    Sorted_weights = unit ? nullptr : Table_wt;
}

void sorted_released() {
    for (int a = 0; a < Fields && Order; a++) {
        safe_free(Order[a]);
        safe_free(Sorted[a]);
    }
    Sorted_weights = nullptr;
    release(Order);
    release(Order_n);
    release(Order_state);
    release(Sorted);
    release(Sort_scratch);
    release(Sorted_n);
    release(Sorted_room);
    release(Sorted_stamp);
    release(Sorted_removals);
    release(Sorted_version);
    Scratch_room = 0;
}

void sorted_run_ended() {
    for (int a = 0; a < Fields && Sorted; a++) {
        release(Sorted[a]);
        Sorted_n[a] = Sorted_room[a] = 0;
        Sorted_stamp[a] = 0;
        Sorted_removals[a] = 0;
    }
    release(Sort_scratch);
    Scratch_room = 0;
}

void sorted_classes_changed(int keep_orders) {
    for (int a = 0; a < Fields; a++) {
        if (!keep_orders) {
            release(Order[a]);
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
            Order[a] = o;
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
// known to be kept), or is from.
static int members(const sorted_entry_t *from, int m, sorted_entry_t *to) {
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

static void make_sorted(column_set_t *s, int a) {
    sorted_entry_t *out = sorted_room(a, s->n + 1);
    int n = 0, plain = 1;
    if ((long)s->n * 8 >= Order_n[a] && !Order[a]) {
        Sorted_n[a] = symbol_members(a, out);
        return;
    }
    if ((long)s->n * 8 >= Order_n[a]) {
        n = members(Order[a], Order_n[a], out);
    } else {
        for (int i = 0; i < s->n; i++) n += entry_of_row(a, s->row[i], &out[n], &plain);
        radix_sort_by_val(out, scratch_room(n), n);
    }
    class_keys(out, n);
    Sorted_n[a] = n;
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
        Sorted_stamp[a] = Stamp;
        Sorted_version[a] = ++Sorted_changes;
    } else if (Sorted_removals[a] != Removals) {
        int before = Sorted_n[a];
        Sorted_n[a] = members(Sorted[a], Sorted_n[a], Sorted[a]);
        if (Sorted_n[a] != before) Sorted_version[a] = ++Sorted_changes;
    }
    Sorted_removals[a] = Removals;
    *n = Sorted_n[a];
    *version = Sorted_version[a];
    return Sorted[a];
}

symbol_t *sorted_symbol(int a, const sorted_entry_t *e) {
    return table_value(a, entry_row(*e)).u.nom;
}
