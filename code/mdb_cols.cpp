// Column copies of the values of datasets. A learning run passes over one dataset many times
// (every candidate condition of a refinement step, every generalization of a rule, every
// recount of a ruleset), each pass reading an attribute or two of every example; reading them
// from columns instead of from each example's instance in turn keeps those passes sequential
// in memory.
// A column set belongs to one sequence of instances, that of a dataset in its order; it serves
// a dataset whose instances are that sequence, compared whole. One set serves the searches of
// refinement steps: its first column is copied alone, the second request copies all the
// attributes still missing in one pass, instance by instance. Two more serve the counting
// passes, each column copied when first asked for; the one used least recently is taken for a
// new sequence. Instances must stay alive and unchanged while columns are kept.
#include <string.h>
#include "mdb_cols.h"
#include "mdb_names.h"
#include "memory.h"
#include "vector.h"

struct column_set_t {
    vec_t **inst; // the sequence, n of room entries
    int n, room;
    aval_t **col;  // per attribute, room values; null until first made
    char *made;    // per attribute: the column holds the current sequence
    int asked;     // columns asked for since the sequence was recorded
    unsigned used; // when last asked for, for the choice of the counting set to reuse
};

static const int N_sets = 3; // the searches' set first
static column_set_t Sets[N_sets];
static int Fields = 0; // attributes of every set
static unsigned Clock = 0;
static int Keeping = 0;
static column_set_t *Last_set = nullptr; // the set the last data_column call used

static void release_set(column_set_t *s) {
    for (int a = 0; a < Fields && s->col; a++) safe_free(s->col[a]);
    safe_free(s->col);
    safe_free(s->made);
    safe_free(s->inst);
    memset(s, 0, sizeof *s);
}

static void release_all() {
    for (column_set_t &s : Sets) release_set(&s);
    Fields = 0;
}

void keep_field_columns(int on) {
    release_all();
    Last_set = nullptr;
    Keeping = on;
}

static int same_sequence(const column_set_t *s, DATA *data) {
    int n = vmax(data);
    if (!s->inst || n != s->n) return 0;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0; i < n; i++)
        if (ex[i].inst != s->inst[i]) return 0;
    return 1;
}

// Makes s the set of the instances of data, with no column made yet.
static void record(column_set_t *s, DATA *data) {
    int n = vmax(data);
    if (n > s->room || !s->inst) {
        int room = n > s->room ? n : s->room;
        release_set(s);
        s->room = room > 0 ? room : 1;
        s->inst = static_cast<vec_t **>(safe_calloc((size_t)s->room, sizeof(vec_t *)));
        s->col = static_cast<aval_t **>(safe_calloc((size_t)Fields, sizeof(aval_t *)));
        s->made = static_cast<char *>(safe_calloc((size_t)Fields, 1));
    }
    example_t *ex = vbase<example_t>(data);
    for (int i = 0; i < n; i++) s->inst[i] = ex[i].inst;
    s->n = n;
    s->asked = 0;
    memset(s->made, 0, (size_t)Fields);
}

static inline aval_t value_of(const vec_t *inst, int a) {
    aval_t v = {};
    if (!inst || a >= inst->max)
        v.kind = NO_FIELD;
    else
        v = static_cast<const aval_t *>(inst->space)[a];
    return v;
}

// Copies attribute a of the set's sequence, or with all every attribute not yet copied.
static void make_columns(column_set_t *s, int a, int all) {
    for (int f = 0; f < Fields; f++)
        if (!s->col[f] && (all || f == a))
            s->col[f] = static_cast<aval_t *>(safe_calloc((size_t)s->room, sizeof(aval_t)));
    // The instances lie anywhere in memory: each pass asks ahead for the instance of a later
    // one and for the values of a nearer one, whose instance has arrived by then.
    const int ahead = 16;
    vec_t **inst = s->inst;
    int n = s->n;
    if (!all) {
        aval_t *col = s->col[a];
        for (int i = 0; i < n; i++) {
            if (i + 2 * ahead < n) __builtin_prefetch(inst[i + 2 * ahead]);
            if (i + ahead < n && inst[i + ahead])
                __builtin_prefetch(static_cast<aval_t *>(inst[i + ahead]->space) + a);
            col[i] = value_of(inst[i], a);
        }
        s->made[a] = 1;
        return;
    }
    size_t bytes = (size_t)Fields * sizeof(aval_t);
    for (int i = 0; i < n; i++) {
        if (i + 2 * ahead < n) __builtin_prefetch(inst[i + 2 * ahead]);
        if (i + ahead < n && inst[i + ahead])
            for (size_t b = 0; b < bytes; b += 64)
                __builtin_prefetch(static_cast<char *>(inst[i + ahead]->space) + b);
        for (int f = 0; f < Fields; f++)
            if (!s->made[f]) s->col[f][i] = value_of(inst[i], f);
    }
    memset(s->made, 1, (size_t)Fields);
}

// The set of data's sequence for a search (the searches' set, recorded afresh for another
// sequence) or a counting pass (any set of that sequence, else the counting set used least
// recently, recorded afresh).
static column_set_t *set_of(DATA *data, int searching) {
    if (same_sequence(&Sets[0], data)) return &Sets[0];
    if (searching) {
        record(&Sets[0], data);
        return &Sets[0];
    }
    for (int k = 1; k < N_sets; k++)
        if (same_sequence(&Sets[k], data)) return &Sets[k];
    column_set_t *s = &Sets[1];
    for (int k = 2; k < N_sets; k++)
        if (Sets[k].used < s->used) s = &Sets[k];
    record(s, data);
    return s;
}

const aval_t *data_column(DATA *data, int a, int searching) {
    if (!Keeping || a < 0 || a >= n_fields()) return nullptr;
    if (n_fields() != Fields) {
        release_all();
        Fields = n_fields();
    }
    column_set_t *s = set_of(data, searching);
    Last_set = s;
    s->used = ++Clock;
    if (!s->made[a]) make_columns(s, a, searching && s == &Sets[0] && s->asked > 0);
    s->asked++;
    return s->col[a];
}

const aval_t *same_data_column(int a) {
    column_set_t *s = Last_set;
    if (!s->made[a]) make_columns(s, a, 0);
    return s->col[a];
}

int has_data_columns(DATA *data) {
    if (!Keeping || n_fields() != Fields) return 0;
    for (const column_set_t &s : Sets)
        if (same_sequence(&s, data)) return 1;
    return 0;
}
