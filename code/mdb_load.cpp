// The data-file reader: examples read by the schema or, without one, taken as they come;
// every example is checked against the schema before it joins the dataset (a record built
// while scanned ahead may be found there to pass unchanged). Also the writers.
#include <float.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <cmath>
#include <vector>
#include "mdb_load.h"
#include "mdb_names.h"
#include "error.h"
#include "intern.h"
#include "lex.h"
#include "memory.h"
#include "time.h"
#include "trace.h"
#include "types.h"

// The readers' example record, with its value vector and one set vector per field position;
// all are reused from example to example, so reading allocates nothing once they are large
// enough. ld_data copies what it keeps.
static example_t Rec;
static std::vector<vec_t *> Set_scratch;
static int Cut_off; // the input ended inside the example being read

static void start_record() {
    intern_shared_symbols();
    Cut_off = 0;
    if (!Rec.inst) Rec.inst = new_vecn(aval_t, n_fields() > 0 ? n_fields() : 4);
    shorten_vecn(aval_t, Rec.inst, vmax(Rec.inst));
    Rec.wt = 1;
}

static vec_t *scratch_set(int i) {
    while ((int)Set_scratch.size() <= i) Set_scratch.push_back(new_vec(symbol_t *));
    vec_t *s = Set_scratch[i];
    shorten_vecn(symbol_t *, s, vmax(s));
    return s;
}

static atom_t symbol_atom(symbol_t *s) {
    atom_t a;
    memset(&a, 0, sizeof a);
    a.nom = s;
    return a;
}

static atom_t copy_atom(const atom_t *t) {
    atom_t a = symbol_atom(t->nom);
    a.num = t->num;
    return a;
}

static int is_missing_mark(const atom_t *t) {
    return t->nom == Qmark && Qmark->kind == MISSING_MARK;
}

// A symbol token, or the symbol of a number token's "%g" text.
static symbol_t *as_symbol(const atom_t *t) {
    if (t->nom) return t->nom;
    char buf[Format_g_size];
    format_g(buf, (double)t->num);
    return intern(buf);
}

// The end of input inside an example cuts it off: the end is reported once, every later read
// of the example yields a period without a message (and no missing-comma complaint), and
// ld_data drops the example, so no label is invented for it.
static atom_t End_period;

static atom_t *cut_off() {
    if (!Cut_off) lex_error("premature end of file");
    Cut_off = 1;
    End_period = symbol_atom(Period);
    return &End_period;
}

static atom_t *next_token() {
    atom_t *t = lex();
    return t ? t : cut_off();
}

// A word-mode read inside a field, which runs to the next comma.
static atom_t *field_word() {
    atom_t *t = lex_word();
    return t ? t : cut_off();
}

static void verify(const atom_t *tok, const symbol_t *s) {
    if (!Cut_off) lex_verify(tok, s);
}

// A number token as a continuous value: a number beyond the single-precision range (read as
// infinity, or NaN) is refused as a bad number is, and the value is missing.
static void number_value(const atom_t *tok, int field, aval_t *v) {
    if (!std::isfinite(tok->num)) {
        lex_error("value of field %d is beyond the range of single precision", field);
        v->kind = MISSING_VALUE;
        return;
    }
    v->kind = CONTINUOUS;
    v->u.num = tok->num;
}

// Set members from the token in hand up to the comma; the members after it are read in
// word mode. At the end of input the set ends with the period in hand.
static atom_t *read_set_members(atom_t *tok, vec_t *set) {
    while (tok->nom != Comma) {
        if (tok->nom == Period) lex_error("the token '.' appears in a set-valued field");
        symbol_t *m = as_symbol(tok);
        ext_vec(symbol_t *, set, &m);
        tok = field_word();
        if (Cut_off) break;
    }
    return tok;
}

// A negative weight is kept; the first one of each input draws a warning.
static int Negative_weight_seen;

// The optional weight after the label, then the token after it. A weight too large for a
// count (read as infinity) is refused as a word is.
static atom_t *read_weight(atom_t *tok) {
    if (tok->nom != Colon) return tok;
    atom_t *w = next_token();
    if (Cut_off) return w;
    int usable = !w->nom && std::isfinite(w->num);
    if (!usable) lex_error("weight must be numeric");
    Rec.wt = usable ? w->num : 0;
    if (Rec.wt < 0 && !Negative_weight_seen++)
        warning("%s:%d: negative weight %g", lex_file(), lex_line(), (double)Rec.wt);
    return next_token();
}

// Room in the record's value vector for n values; returns its storage.
static aval_t *room_for_values(int n) {
    if (Rec.inst->space_sz < n) {
        free_vec(Rec.inst);
        Rec.inst = new_vecn(aval_t, n);
    }
    return static_cast<aval_t *>(Rec.inst->space);
}

example_t *ld_example(atom_t *tok) {
    start_record();
    int n = n_fields();
    const attr_def_t *attrs = vbase<attr_def_t>(Names);
    aval_t *vals = room_for_values(n);
    int count = 0;
    for (int i = 0; i < n && !Cut_off; i++) {
        const attr_def_t *a = &attrs[i];
        aval_t &v = vals[count];
        v.kind = MISSING_VALUE;
        v.u.set = nullptr;
        // A field of one token leaves the comma unread; a set or ignored field reads up to it.
        bool comma_read = false;
        if (a->kind == IGNORE) {
            while (tok->nom != Comma && !Cut_off) tok = field_word();
            comma_read = true;
        } else if (is_missing_mark(tok)) {
        } else if (a->kind == CONTINUOUS && tok->nom) {
            lex_error("value of field %d should be continuous", i);
            v.kind = CONTINUOUS;
            v.u.num = 0;
        } else if (a->kind == CONTINUOUS) {
            number_value(tok, i, &v);
        } else if (a->kind == SET) {
            v.kind = SET;
            v.u.set = scratch_set(i);
            tok = read_set_members(tok, v.u.set);
            comma_read = true;
        } else if (!tok->nom) {
            // A number in a symbolic field is the symbol of its text. An attribute whose
            // kind is not known yet takes the value as it comes.
            if (a->kind == SYMBOL) {
                v.kind = SYMBOL;
                v.u.nom = as_symbol(tok);
            } else {
                number_value(tok, i, &v);
            }
        } else {
            v.kind = SYMBOL;
            v.u.nom = tok->nom;
        }
        if (!comma_read) tok = lex_skip(',') ? last_lex() : next_token();
        if (tok->nom != Comma) verify(tok, Comma);
        Rec.inst->max = ++count;
        tok = next_token();
    }
    Rec.lab = copy_atom(tok);
    tok = read_weight(next_token());
    if (tok->nom != Period && !Cut_off) {
        lex_error("example doesn't end with period ...scanning for period");
        while ((tok = lex()) && tok->nom != Period) {
        }
        error("scanned to line %d", lex_line());
    }
    return &Rec;
}

int Plain_records = 1;

static atom_t plain_atom(const plain_token_t *t) {
    if (t->kind == PLAIN_NUMBER) {
        atom_t a = symbol_atom(nullptr);
        a.num = t->num;
        return a;
    }
    return symbol_atom(t->kind == PLAIN_NAME ? plain_symbol(t) : Qmark);
}

// Whether ld_example takes the plain token t in a field of attribute a without a message.
static bool plain_field(const plain_token_t *t, attr_kind_t a) {
    if (a == SYMBOL) return true;
    if (a != CONTINUOUS) return false;
    if (t->kind == PLAIN_QMARK) return Qmark->kind == MISSING_MARK;
    return t->kind == PLAIN_NUMBER && std::isfinite(t->num);
}

// Whether the schema's every attribute is numeric or symbolic, so that a plain record can fit
// it: found once per load (-1 until then), when the schema is complete, after which no kind
// changes.
static int Plain_schema = -1;

static bool plain_schema() {
    if (Plain_schema < 0) {
        Plain_schema = Plain_records;
        for (int i = 0; i < n_fields(); i++) {
            attr_kind_t k = vref(attr_def_t, Names, i)->kind;
            if (k != CONTINUOUS && k != SYMBOL) Plain_schema = 0;
        }
    }
    return Plain_schema;
}

// The example of a record that the scan ahead built (see build_record): its value vector is
// its stored copy already. The names that were not interned when it was built are interned
// now, in field order and before the label's, as reading the record gives them. Built_quiet:
// verify_infer_names would find nothing to register or report in it. The builder's flags: as
// above; every field has its symbol; the label is the symbol in the built record's more.
enum { BUILT_QUIET = 1, BUILT_RESOLVED = 2, BUILT_LABEL = 4 };
static example_t Built;
static bool Built_quiet;
static int Classes_at_scan; // the classes listed when the block ahead was scanned

static example_t *take_built_example(const plain_token_t *toks, int n, float weight,
                                     plain_built_t built) {
    vec_t *inst = static_cast<vec_t *>(built.data);
    Built_quiet = (built.flags & BUILT_QUIET) && n_classes() == Classes_at_scan;
    lex_take_plain_record();
    Cut_off = 0;
    if (!(built.flags & BUILT_RESOLVED)) {
        aval_t *vals = static_cast<aval_t *>(inst->space);
        for (int i = 0; i < n; i++) {
            if (vals[i].kind != SYMBOL || vals[i].u.nom) continue;
            atom_t tok = plain_atom(&toks[i]);
            vals[i].u.nom = as_symbol(&tok);
        }
    }
    Built.inst = inst;
    Built.lab = built.flags & BUILT_LABEL ? symbol_atom(static_cast<symbol_t *>(built.more))
                                          : plain_atom(&toks[n]);
    Built.wt = weight;
    Built.row = 0;
    return &Built;
}

// The example ahead read in one pass when it is a plain record (lex_plain_record) of one
// token per field and the label (and a weight), every field one that ld_example takes without a
// message (a symbolic field, or a number or the missing mark in a numeric one): the same values and
// label as ld_example gives, with the same symbols interned in the same order. Otherwise null,
// with nothing read. While the symbol table is at its largest size, where every lookup may
// warn, the records are read token by token.
static example_t *ld_plain_example(int word_first) {
    int n = n_fields();
    if (!plain_schema() || !symbol_table_can_grow()) return nullptr;
    int got = 0;
    float weight = 1;
    plain_built_t built;
    const plain_token_t *toks = lex_plain_record(word_first, n + 1, &got, &weight, &built);
    if (built.data) return take_built_example(toks, n, weight, built);
    if (!toks || got != n + 1) return nullptr;
    const attr_def_t *attrs = vbase<attr_def_t>(Names);
    for (int i = 0; i < n; i++)
        if (!plain_field(&toks[i], attrs[i].kind)) return nullptr;
    lex_take_plain_record();
    start_record();
    aval_t *vals = room_for_values(n);
    for (int i = 0; i < n; i++) {
        atom_t tok = plain_atom(&toks[i]);
        aval_t &v = vals[i];
        v.kind = MISSING_VALUE;
        v.u.set = nullptr;
        if (is_missing_mark(&tok)) continue;
        if (attrs[i].kind == CONTINUOUS) {
            v.kind = CONTINUOUS;
            v.u.num = tok.num;
        } else {
            v.kind = SYMBOL;
            v.u.nom = as_symbol(&tok);
        }
    }
    Rec.inst->max = n;
    Rec.lab = plain_atom(&toks[n]);
    Rec.wt = weight;
    return &Rec;
}

example_t *ld_unconstrained_example(atom_t *tok) {
    start_record();
    for (int i = 0;; i++) {
        aval_t v;
        memset(&v, 0, sizeof v);
        v.kind = MISSING_VALUE;
        if (is_missing_mark(tok)) {
            tok = next_token();
        } else if (!tok->nom) {
            number_value(tok, i, &v);
            tok = next_token();
        } else {
            symbol_t *s = tok->nom;
            tok = next_token();
            if (tok->nom == Comma || tok->nom == Period || tok->nom == Colon) {
                v.kind = SYMBOL;
                v.u.nom = s;
            } else {
                v.kind = SET;
                v.u.set = scratch_set(i);
                ext_vec(symbol_t *, v.u.set, &s);
                tok = read_set_members(tok, v.u.set);
            }
        }
        if (Cut_off) return &Rec;
        if (tok->nom == Period || tok->nom == Colon) {
            if (v.kind != SYMBOL) {
                lex_error("class must be symbolic");
                Rec.lab = symbol_atom(Qmark);
            } else {
                Rec.lab = symbol_atom(v.u.nom);
            }
            tok = read_weight(tok);
            verify(tok, Period);
            return &Rec;
        }
        verify(tok, Comma);
        tok = next_token();
        ext_vec(aval_t, Rec.inst, &v);
    }
}

// ---- total weight ----
// Every count of the learner is a single-precision sum of weights over some of the examples,
// in some order. Each addition that makes a sum larger in magnitude adds at most twice the
// weight's magnitude (a weight below half a unit of the sum's last place adds nothing, any
// other one at most itself plus that half unit), so no such sum reaches infinity while the
// absolute weights add up to at most half the largest single-precision number.
const double Max_total_weight = FLT_MAX / 2;

bool add_to_total_weight(double *total, float w) {
    double t = *total + fabs((double)w);
    if (t > Max_total_weight) return false;
    *total = t;
    return true;
}

// ---- example storage ----
// The examples' value vectors and set vectors are carved out of blocks that belong to the
// dataset being read, one stretch per example: the value vector's header and values, then
// each set's header and members. No stretch is grown or freed on its own, so loading costs
// no allocation per example and the values of neighbouring examples are neighbours in
// memory. Blocks start small and double up to Max_block bytes; free_dataset releases a
// dataset's blocks all at once.
struct block_t {
    block_t *next; // the block taken before this one
    size_t size;   // bytes, this header included
};
static const size_t First_block = 64u << 10, Max_block = 4u << 20;
static char *Block = nullptr; // the free part of the newest block of the load in progress
static size_t Block_left = 0, Next_block = First_block;
static block_t *Loading = nullptr;   // the blocks of the load in progress, newest first
static DATA *Loading_data = nullptr; // the dataset of the load in progress

// The datasets read so far, with their blocks.
struct owned_blocks {
    DATA *data;
    block_t *blocks;
};
static std::vector<owned_blocks> Owned;

static size_t round8(size_t n) {
    return (n + 7) & ~(size_t)7;
}

static void free_blocks(block_t *b) {
    while (b) {
        block_t *next = b->next;
        munmap(b, b->size);
        b = next;
    }
}

// A block of size zeroed bytes straight from the system, its pages provided at once unless
// populate is false: the loader fills every block from its start, and one request for all its
// pages is cheaper than a fault on the first touch of each.
static block_t *new_block(size_t size, bool populate = true) {
    void *mem = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0), -1, 0);
    if (mem == MAP_FAILED) fatal("out of memory");
    block_t *b = static_cast<block_t *>(mem);
    b->size = size;
    return b;
}

// The records that the scan ahead builds (build_record) are carved out of blocks of their
// scanning part's own, one chain per part, in the same way; these blocks are mapped without
// their pages, so that each part's first touch provides them on its own thread. They join the
// load's blocks when it ends.
struct alignas(64) part_blocks { // a cache line of its own: each part writes its own
    block_t *blocks = nullptr;
    char *at = nullptr;
    size_t left = 0, next = First_block;
    bool touched = false; // its share of the dataset's room is provided (see start_built)
};
static std::vector<part_blocks> Part_blocks;

static char *take_part_storage(part_blocks &s, size_t bytes) {
    if (bytes > s.left) {
        size_t size = s.next;
        while (size < bytes + sizeof(block_t)) size *= 2;
        if (s.next < Max_block) s.next *= 2;
        block_t *b = new_block(size, false);
        b->next = s.blocks;
        s.blocks = b;
        s.at = reinterpret_cast<char *>(b + 1);
        s.left = size - sizeof(block_t);
    }
    char *p = s.at;
    s.at += bytes;
    s.left -= bytes;
    return p;
}

// The part blocks join the load's blocks.
static void gather_part_blocks() {
    for (part_blocks &s : Part_blocks)
        while (block_t *b = s.blocks) {
            s.blocks = b->next;
            b->next = Loading;
            Loading = b;
        }
    Part_blocks.clear();
}

// Starts the blocks of a new load. Blocks and a dataset left by a load that never returned (a
// fatal error handed to an exit hook) hold no example that anyone can reach: they are released.
static void start_blocks() {
    gather_part_blocks();
    free_blocks(Loading);
    if (Loading_data) free_vec(Loading_data);
    Loading = nullptr;
    Loading_data = nullptr;
    Block = nullptr;
    Block_left = 0;
    Next_block = First_block;
}

// bytes (a multiple of 8) of zeroed storage in the blocks of the load in progress.
static char *take_storage(size_t bytes) {
    if (bytes > Block_left) {
        size_t size = Next_block;
        while (size < bytes + sizeof(block_t)) size *= 2;
        if (Next_block < Max_block) Next_block *= 2;
        block_t *b = new_block(size);
        b->next = Loading;
        Loading = b;
        Block = reinterpret_cast<char *>(b + 1);
        Block_left = size - sizeof(block_t);
    }
    char *p = Block;
    Block += bytes;
    Block_left -= bytes;
    return p;
}

// The finished load's blocks become the dataset's.
static void own_blocks(DATA *data) {
    gather_part_blocks();
    Owned.push_back({data, Loading});
    Loading = nullptr;
    Loading_data = nullptr;
    Block = nullptr;
    Block_left = 0;
}

void free_dataset(DATA *data) {
    if (!data) return;
    // The newest entry first: a dataset vector released by free_vec may come back at the
    // same address for a later load.
    for (size_t k = Owned.size(); k-- > 0;) {
        if (Owned[k].data != data) continue;
        free_blocks(Owned[k].blocks);
        Owned.erase(Owned.begin() + (long)k);
        free_vec(data);
        return;
    }
    // A dataset made example by example: each example owns its vectors.
    example_t *ex = vbase<example_t>(data);
    for (int i = 0; i < vmax(data); i++) {
        aval_t *v = vbase<aval_t>(ex[i].inst);
        for (int j = 0; j < vmax(ex[i].inst); j++)
            if (v[j].kind == SET) free_vec(v[j].u.set);
        free_vec(ex[i].inst);
    }
    free_vec(data);
}

// A full vector of n items of item_sz bytes copied from src, placed at *at, which moves on.
static vec_t *place_vec(char **at, const void *src, int n, int item_sz) {
    vec_t *v = reinterpret_cast<vec_t *>(*at);
    size_t bytes = (size_t)n * (size_t)item_sz;
    *at += round8(sizeof(vec_t) + bytes);
    v->space_sz = n;
    v->max = n;
    v->item_sz = item_sz;
    v->space = n ? reinterpret_cast<char *>(v + 1) : nullptr;
    if (n) memcpy(v->space, src, bytes);
    return v;
}

// A copy of the reader's record whose value and set vectors are its own, each sized exactly
// to its contents.
static example_t stored_copy(const example_t *ex) {
    int n = vmax(ex->inst);
    const aval_t *src = static_cast<const aval_t *>(ex->inst->space);
    size_t bytes = round8(sizeof(vec_t) + (size_t)n * sizeof(aval_t));
    for (int i = 0; i < n; i++)
        if (src[i].kind == SET)
            bytes += round8(sizeof(vec_t) + (size_t)vmax(src[i].u.set) * sizeof(symbol_t *));
    char *at = take_storage(bytes);
    example_t c;
    memset(&c, 0, sizeof c);
    c.inst = place_vec(&at, src, n, (int)sizeof(aval_t));
    aval_t *v = static_cast<aval_t *>(c.inst->space);
    for (int i = 0; i < n; i++) {
        if (v[i].kind != SET) continue;
        vec_t *set = v[i].u.set;
        v[i].u.set = place_vec(&at, set->space, vmax(set), (int)sizeof(symbol_t *));
    }
    c.lab = ex->lab;
    c.wt = ex->wt;
    return c;
}

// ---- records built side by side ----
// While the scan ahead runs its parts side by side, each plain record that a part scans and
// that ld_plain_example would take is made into its stored value vector in that part, as
// ld_plain_example and stored_copy make it: each name and each number of a symbolic field
// takes its symbol if it is interned already (the reader interns the others when it takes the
// record). The part also finds whether registering the record would change nothing (every
// symbol a quiet value of its field, the label a quiet label), which stays true while no
// class joins the list: the reader then skips verify_infer_names. The schema's kinds and the
// missing mark's role do not change while plain records are read, and nothing is interned or
// registered while the parts run.

// The free room of the dataset that the block's records will fill, as many as the share of
// the input read so far tells: its pages are provided side by side, each part writing a zero
// to each page of its share (the room is zeroed and unused while the parts run).
static char *Room_from = nullptr;
static size_t Room_bytes = 0;
static int Room_parts = 1;

static void start_built(int parts, long long bytes) {
    if ((int)Part_blocks.size() < parts) Part_blocks.resize((size_t)parts);
    for (part_blocks &s : Part_blocks) s.touched = false;
    Classes_at_scan = n_classes();
    DATA *d = Loading_data;
    long long read = lex_offset();
    Room_bytes = 0;
    Room_parts = parts;
    if (!d || read <= 0 || vmax(d) < 256) return;
    long long fill = (long long)((double)vmax(d) * (double)bytes / (double)read) + 1;
    if (fill > d->space_sz - vmax(d)) fill = d->space_sz - vmax(d);
    Room_from = static_cast<char *>(d->space) + (size_t)vmax(d) * sizeof(example_t);
    Room_bytes = (size_t)fill * sizeof(example_t);
}

static void touch_room(int t) {
    const uintptr_t page = 4096;
    uintptr_t from = (uintptr_t)Room_from + Room_bytes * (size_t)t / (size_t)Room_parts;
    uintptr_t to = (uintptr_t)Room_from + Room_bytes * (size_t)(t + 1) / (size_t)Room_parts;
    for (uintptr_t p = (from + page - 1) & ~(page - 1); p < to; p += page)
        *reinterpret_cast<volatile char *>(p) = 0;
}

// The symbol of token t in a symbolic field when it is interned already, else null.
static symbol_t *known_symbol(const plain_token_t *t) {
    if (t->kind == PLAIN_QMARK) return Qmark;
    if (t->kind == PLAIN_NAME) return find_symbol(t->text, t->len, t->hash);
    char buf[Format_g_size];
    format_g(buf, (double)t->num);
    return find_interned(buf);
}

static plain_built_t build_record(int t, const plain_token_t *toks, int n, float) {
    int nf = n_fields();
    if (n != nf + 1) return {nullptr, nullptr, 0};
    const attr_def_t *attrs = vbase<attr_def_t>(Names);
    for (int i = 0; i < nf; i++)
        if (!plain_field(&toks[i], attrs[i].kind)) return {nullptr, nullptr, 0};
    part_blocks &part = Part_blocks[(size_t)t];
    if (!part.touched) touch_room(t);
    part.touched = true;
    size_t bytes = round8(sizeof(vec_t) + (size_t)nf * sizeof(aval_t));
    vec_t *inst = reinterpret_cast<vec_t *>(take_part_storage(part, bytes));
    inst->space_sz = nf;
    inst->max = nf;
    inst->item_sz = (int)sizeof(aval_t);
    inst->space = nf ? reinterpret_cast<char *>(inst + 1) : nullptr;
    aval_t *v = reinterpret_cast<aval_t *>(inst + 1);
    bool quiet = true, resolved = true;
    for (int i = 0; i < nf; i++) {
        v[i].kind = MISSING_VALUE;
        v[i].u.set = nullptr;
        if (attrs[i].kind == CONTINUOUS) {
            if (toks[i].kind == PLAIN_NUMBER) {
                v[i].kind = CONTINUOUS;
                v[i].u.num = toks[i].num;
            }
            continue;
        }
        symbol_t *s = known_symbol(&toks[i]);
        if (s == Qmark && Qmark->kind == MISSING_MARK) continue;
        v[i].kind = SYMBOL;
        v[i].u.nom = s;
        resolved = resolved && s;
        quiet = quiet && s && quiet_value(i, s);
    }
    // The label: a number (no symbol), the missing mark or a name.
    const plain_token_t *lab = &toks[nf];
    symbol_t *label = lab->kind == PLAIN_NUMBER  ? nullptr
                      : lab->kind == PLAIN_QMARK ? Qmark
                                                 : find_symbol(lab->text, lab->len, lab->hash);
    quiet = quiet && (label || lab->kind == PLAIN_NUMBER) && quiet_label(label);
    int flags = (quiet ? BUILT_QUIET : 0) | (resolved ? BUILT_RESOLVED : 0);
    return {inst, label, label ? flags | BUILT_LABEL : flags};
}

static const plain_builder_t Builder = {start_built, build_record};

// Room for more examples in a full dataset. For an input of known size the share read so
// far tells how many examples the whole input holds, so the dataset grows about once, to a
// little more than that (pages never touched cost no memory); it grows by a quarter at
// least, and doubles while too little has been read to tell.
static void make_room(DATA *data, long long size, long long offset) {
    int count = vmax(data);
    long long cap = 2LL * (count > 0 ? count : 4);
    if (size > 0 && offset > 0 && count >= 256) {
        long long est = (long long)((double)count * (double)size / (double)offset);
        cap = est + est / 32 + 64;
        if (cap < count + count / 4) cap = count + count / 4;
    }
    if (cap > INT32_MAX) cap = INT32_MAX;
    if (cap <= count) fatal("out of memory");
    void *space = safe_calloc((size_t)cap, sizeof(example_t));
    if (count) memcpy(space, data->space, (size_t)count * sizeof(example_t));
    safe_free(data->space);
    data->space = space;
    data->space_sz = (int32_t)cap;
}

// The first token of each example is read in word mode when the first attribute is
// symbolic or set-valued, so that a value such as 3rd is one word.
static int first_token_in_word_mode() {
    if (n_fields() == 0) return 0;
    attr_kind_t k = vref(attr_def_t, Names, 0)->kind;
    return k == SYMBOL || k == SET;
}

DATA *ld_data(const char *file) {
    intern_shared_symbols();
    start_clock();
    const char *shown = file ? file : "<stdin>";
    TRACE(SUMM, printf("// loading %s...\n", shown));
    if (!lex_open(file)) {
        TRACE(SUMM, printf("// no data found on file %s%s\n", shown, open_failure_reason()));
        return nullptr;
    }
    start_blocks();
    DATA *data = Loading_data = new_vec(example_t);
    Negative_weight_seen = 0;
    double total_weight = 0;
    long long size = lex_input_size();
    int word_first = first_token_in_word_mode();
    Plain_schema = -1;
    if (names_defined() && plain_schema() && symbol_table_can_grow())
        lex_scan_ahead(word_first, n_fields() + 1, &Builder);
    for (;;) {
        example_t *ex = names_defined() ? ld_plain_example(word_first) : nullptr;
        if (!ex) {
            atom_t *tok = word_first ? lex_word() : lex();
            if (!tok) break;
            ex = names_defined() ? ld_example(tok) : ld_unconstrained_example(tok);
        }
        bool quiet = ex == &Built && Built_quiet;
        if (Cut_off || (!quiet && !verify_infer_names(ex))) continue;
        if (!add_to_total_weight(&total_weight, ex->wt)) {
            lex_error("the total weight of the examples passes %g, more than the counts in "
                      "single precision can hold",
                      Max_total_weight);
            ex->wt = 0;
        }
        if (vmax(data) == data->space_sz) make_room(data, size, lex_offset());
        vbase<example_t>(data)[data->max++] = ex == &Built ? Built : stored_copy(ex);
    }
    lex_close();
    own_blocks(data);
    TRACE(SUMM, printf("// loaded %d examples %d features %d values in %.2f sec\n", vmax(data),
                       n_fields(), n_symbolic_values(), elapsed_time()));
    return data;
}

// ---- datasets from columns ----

bool column_fits(const data_column_t &c, size_t n) {
    auto codes_fit = [&] {
        for (int32_t k : c.codes)
            if (k < -1 || k >= (int32_t)c.names.size() || (c.kind == SET && k < 0)) return false;
        return true;
    };
    if (c.kind == CONTINUOUS) return c.num.size() == n;
    if (c.kind == SYMBOL) return c.codes.size() == n && codes_fit();
    if (c.kind != SET) return false;
    if (c.offsets.size() != n + 1 || c.missing.size() != n || c.offsets[0] != 0) return false;
    for (size_t i = 0; i < n; i++)
        if (c.offsets[i + 1] < c.offsets[i]) return false;
    return c.offsets[n] == (int64_t)c.codes.size() && codes_fit();
}

// Whether the columns match the kinds of the schema's attributes.
static bool columns_match_schema(const std::vector<data_column_t> &cols) {
    size_t k = 0;
    for (int a = 0; a < n_fields(); a++) {
        attr_kind_t kind = vref(attr_def_t, Names, a)->kind;
        if (kind == IGNORE) continue;
        if (k >= cols.size() || cols[k++].kind != kind) return false;
    }
    return k == cols.size();
}

[[noreturn]] static void refuse_row(const std::string &what, size_t row, const char *why) {
    fatal("%s, row %zu: %s", what.c_str(), row, why);
}

// A number single precision cannot hold becomes infinity in the learner's single precision:
// such a value in a column (or a weight) is refused, as the data reader refuses it in a file.
static void refuse_unheld_numbers(const std::vector<data_column_t> &cols,
                                  const std::vector<float> *weights) {
    size_t k = 0;
    for (int a = 0; a < n_fields(); a++) {
        attr_def_t *adef = vref(attr_def_t, Names, a);
        if (adef->kind == IGNORE) continue;
        const data_column_t &c = cols[k++];
        if (c.unheld_row >= 0)
            refuse_row(std::string("column '") + adef->name->name + "'", (size_t)c.unheld_row,
                       (c.unheld_text + " is beyond the range of single precision").c_str());
    }
    if (!weights) return;
    for (size_t i = 0; i < weights->size(); i++)
        if (!std::isfinite((*weights)[i]))
            refuse_row("sample_weight", i, "the weight is beyond the range of single precision");
}

// The value of row i of column c, of the attribute of field f, as ld_example makes the value of
// a field: missing, a number, a symbol of the column's table syms, or a set in the record's
// scratch set of the field.
static void column_value(const data_column_t &c, const std::vector<symbol_t *> &syms, size_t i,
                         int f, aval_t *v) {
    v->kind = MISSING_VALUE;
    v->u.set = nullptr;
    if (c.kind == CONTINUOUS) {
        if (std::isnan(c.num[i])) return;
        v->kind = CONTINUOUS;
        v->u.num = c.num[i];
    } else if (c.kind == SYMBOL) {
        if (c.codes[i] < 0) return;
        v->kind = SYMBOL;
        v->u.nom = syms[(size_t)c.codes[i]];
    } else if (!c.missing[i]) {
        v->kind = SET;
        v->u.set = scratch_set(f);
        for (int64_t k = c.offsets[i]; k < c.offsets[i + 1]; k++)
            ext_vec(symbol_t *, v->u.set, &syms[(size_t)c.codes[(size_t)k]]);
    }
}

// Row i in the reader's record.
static void column_row(const std::vector<data_column_t> &cols,
                       const std::vector<std::vector<symbol_t *>> &syms, size_t i) {
    start_record();
    int nf = n_fields();
    aval_t *vals = room_for_values(nf);
    const attr_def_t *attrs = vbase<attr_def_t>(Names);
    size_t col = 0;
    for (int a = 0; a < nf; a++) {
        vals[a].kind = MISSING_VALUE;
        vals[a].u.set = nullptr;
        if (attrs[a].kind == IGNORE) continue;
        column_value(cols[col], syms[col], i, a, &vals[a]);
        col++;
    }
    Rec.inst->max = nf;
}

DATA *ld_columns(const std::vector<data_column_t> &cols, size_t n,
                 const std::vector<int32_t> *labels, const std::vector<std::string> *class_names,
                 const std::vector<float> *weights) {
    if (!columns_match_schema(cols)) fatal("the columns do not match the schema's attributes");
    std::vector<std::vector<symbol_t *>> syms(cols.size());
    for (size_t k = 0; k < cols.size(); k++)
        for (const std::string &s : cols[k].names) syms[k].push_back(intern(s.c_str()));
    std::vector<symbol_t *> class_syms;
    if (class_names)
        for (const std::string &s : *class_names) class_syms.push_back(intern(s.c_str()));
    refuse_unheld_numbers(cols, weights);
    start_blocks();
    DATA *data = Loading_data = new_vecn(example_t, (int)n);
    double total_weight = 0;
    Input_pos.file = "X";
    for (size_t i = 0; i < n; i++) {
        Input_pos.line = (int)(i + 1);
        column_row(cols, syms, i);
        Rec.lab = symbol_atom(labels ? class_syms[(size_t)(*labels)[i]] : nullptr);
        Rec.wt = weights ? (*weights)[i] : 1;
        if (!add_to_total_weight(&total_weight, Rec.wt)) {
            char why[128];
            snprintf(why, sizeof why,
                     "the total weight passes %g, more than the counts in single precision "
                     "can hold",
                     Max_total_weight);
            refuse_row("sample_weight", i, why);
        }
        if (!verify_infer_names(&Rec)) continue;
        example_t copy = stored_copy(&Rec);
        ext_vec(example_t, data, &copy);
    }
    Input_pos.line = 0;
    own_blocks(data);
    return data;
}

// ---- writing ----

// Each example's line is built in one buffer and written with one unlocked call.

struct line_t {
    char *text = nullptr;
    size_t len = 0, cap = 0;
    void need(size_t n) {
        if (len + n <= cap) return;
        size_t c = cap ? cap : 1024;
        while (c < len + n) c *= 2;
        char *t = static_cast<char *>(safe_calloc(c, 1));
        if (len) memcpy(t, text, len);
        safe_free(text);
        text = t;
        cap = c;
    }
    void put(char c) {
        need(1);
        text[len++] = c;
    }
    void put(const char *s, size_t n) {
        need(n);
        memcpy(text + len, s, n);
        len += n;
    }
};
static line_t Line;

// A name as fprint_symbol writes it.
static void put_name(line_t &l, const symbol_t *s) {
    const char *name = s->name;
    size_t n = strlen(name);
    l.need(n + 2);
    char *o = l.text + l.len;
    if (!needs_quote(name)) {
        memcpy(o, name, n);
        l.len += n;
        return;
    }
    o[0] = '\'';
    memcpy(o + 1, name, n);
    o[n + 1] = '\'';
    l.len += n + 2;
}

// The written text of recently written symbols, quotes included, in a direct-mapped cache
// by symbol address: a symbol's name never changes and a symbol never moves, so an entry
// stays true. Texts longer than a slot are written by put_name every time.
struct written_name {
    const symbol_t *sym; // null: the slot is empty
    uint8_t len;
    char text[23];
};
static const size_t N_written = 4096; // a power of two
static written_name *Written = nullptr;

static void put_symbol(line_t &l, const symbol_t *s) {
    if (!Written)
        Written = static_cast<written_name *>(safe_calloc(N_written, sizeof(written_name)));
    written_name &w = Written[((uintptr_t)s >> 5) & (N_written - 1)];
    l.need(sizeof w.text);
    if (w.sym != s) {
        size_t start = l.len;
        put_name(l, s);
        size_t n = l.len - start;
        w.sym = n <= sizeof w.text ? s : nullptr;
        w.len = (uint8_t)n;
        if (w.sym) memcpy(w.text, l.text + start, n);
        return;
    }
    memcpy(l.text + l.len, w.text, sizeof w.text);
    l.len += w.len;
}

// The written text of recently written numbers, in a direct-mapped cache by the value's
// bits: the values of a column repeat in most data. An empty slot holds no text (len 0),
// which no number has.
struct written_number {
    uint64_t bits;
    uint8_t len;
    char text[15];
};
static const size_t N_numbers = 4096; // a power of two
static written_number *Numbers = nullptr;

static void put_number(line_t &l, double x) {
    if (!Numbers)
        Numbers = static_cast<written_number *>(safe_calloc(N_numbers, sizeof(written_number)));
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    written_number &w = Numbers[(bits * 0x9E3779B97F4A7C15ull) >> 52];
    l.need(Format_g_size);
    char *o = l.text + l.len;
    if (w.bits == bits && w.len) {
        memcpy(o, w.text, sizeof w.text);
        l.len += w.len;
        return;
    }
    int n = format_g(o, x);
    l.len += (size_t)n;
    if (n > (int)sizeof w.text) return;
    w.bits = bits;
    w.len = (uint8_t)n;
    memcpy(w.text, o, sizeof w.text);
}

static void put_aval(line_t &l, const aval_t *av) {
    switch (av->kind) {
    case SYMBOL:
        put_symbol(l, av->u.nom);
        break;
    case CONTINUOUS:
        put_number(l, av->u.num);
        break;
    case MISSING_VALUE:
        l.put('?');
        break;
    case SET: {
        symbol_t **m = vbase<symbol_t *>(av->u.set);
        for (int k = 0; k < vmax(av->u.set); k++) {
            if (k) l.put(' ');
            put_symbol(l, m[k]);
        }
        break;
    }
    default:
        l.put("???", 3);
    }
}

static void put_example(line_t &l, example_t *ex) {
    const aval_t *v = vbase<aval_t>(ex->inst);
    for (int i = 0; i < vmax(ex->inst); i++) {
        put_aval(l, &v[i]);
        l.put(',');
    }
    if (ex->lab.nom)
        put_symbol(l, ex->lab.nom);
    else
        put_number(l, (double)ex->lab.num);
    l.put(".\n", 2);
}

static void write_line(FILE *fp, line_t &l) {
    fwrite_unlocked(l.text, 1, l.len, fp);
    l.len = 0;
}

void fprint_aval(FILE *fp, aval_t *av) {
    put_aval(Line, av);
    write_line(fp, Line);
}

void fprint_example(FILE *fp, example_t *ex) {
    put_example(Line, ex);
    write_line(fp, Line);
}

void fprint_data(FILE *fp, DATA *data) {
    if (!data) {
        fputs("<null dataset>\n", fp);
        return;
    }
    example_t *ex = vbase<example_t>(data);
    for (int k = 0; k < vmax(data); k++) fprint_example(fp, &ex[k]);
}
