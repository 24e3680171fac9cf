// The refinement operator: designated refinements (chains of grammar steps below one
// nonterminal) and designated generalizations (one nullable subtree undone) of a body.
#include <assert.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "desref.h"
#include "gram.h"
#include "gramaux.h"
#include "intern.h"
#include "trace.h"
#include "memory.h"

// One candidate: a body and its derivation.
struct antec_t {
    vec_t *sform; // vector of gsym_t
    vec_t *deriv; // vector of deriv_step_t
};

// The candidate pool: records are reused, with their vectors, across calls.
static vec_t *Slots = nullptr; // vector of antec_t *
static int N_slots = 0;

// One flag per rule of the current grammar: rules applied on the current chain.
static char *used = nullptr;
static int N_used = 0;

static void clear_slots() {
    if (!Slots) {
        Slots = new_vec(antec_t *);
        return;
    }
    N_slots = 0;
    for (int i = 0; i < vmax(Slots); i++) {
        antec_t *a = *vref(antec_t *, Slots, i);
        shorten_vecn(gsym_t, a->sform, vmax(a->sform));
        shorten_vecn(deriv_step_t, a->deriv, vmax(a->deriv));
    }
}

static antec_t *avail_ref() {
    if (N_slots == vmax(Slots)) {
        antec_t *a = static_cast<antec_t *>(safe_calloc(1, sizeof(antec_t)));
        a->sform = new_vec(gsym_t);
        a->deriv = new_vec(deriv_step_t);
        ext_vec(antec_t *, Slots, &a);
    }
    antec_t *a = *vref(antec_t *, Slots, N_slots);
    N_slots++;
    shorten_vecn(gsym_t, a->sform, vmax(a->sform));
    shorten_vecn(deriv_step_t, a->deriv, vmax(a->deriv));
    return a;
}

static void append_form(vec_t *dst, vec_t *src, int from, int to) {
    for (int i = from; i < to; i++) ext_vec(gsym_t, dst, vref(gsym_t, src, i));
}

// newform = oldform with the nonterminal at step.posn replaced by rule step.rulex's
// right-hand side.
static void do_deriv_step(vec_t *oldform, deriv_step_t step, vec_t *newform) {
    vec_t *rhs = vref(grule_t, Grammar, step.rulex)->rhs;
    shorten_vecn(gsym_t, newform, vmax(newform));
    append_form(newform, oldform, 0, step.posn);
    append_form(newform, rhs, 0, vmax(rhs));
    append_form(newform, oldform, step.posn + 1, vmax(oldform));
}

void make_the_universe(symbol_t *cl, vec_t *u) {
    std::string name = std::string("body_") + cl->name;
    symbol_t *start = intern(name.c_str());
    if (nonterm_number(start) < 0) {
        intern_shared_symbols();
        start = Body;
    }
    gsym_t g;
    memset(&g, 0, sizeof g); // forms are compared byte for byte: no stray padding
    g.nonterm = start;
    g.attr_index = -1;
    g.op = NULLOP;
    shorten_vecn(gsym_t, u, vmax(u));
    ext_vec(gsym_t, u, &g);
}

static void store_refinements(antec_t *antec, int lo, int hi, int max_priority) {
    TRACE(DBG1, printf("// refining: "), print_form(antec->sform), printf("\n"));
    for (int i = lo; i < hi; i++) {
        symbol_t *nt = vref(gsym_t, antec->sform, i)->nonterm;
        int k = nt ? nonterm_number(nt) : -1;
        if (k < 0) continue;
        for (int j = Lo_rule[k]; j < Hi_rule[k]; j++) {
            grule_t *rule = vref(grule_t, Grammar, j);
            if (used[j] || rule->priority > max_priority) continue;
            antec_t *rec = avail_ref();
            if (antec->deriv) copy_vec(deriv_step_t, rec->deriv, antec->deriv);
            deriv_step_t step = {i, j};
            ext_vec(deriv_step_t, rec->deriv, &step);
            do_deriv_step(antec->sform, step, rec->sform);
            used[j] = 1;
            store_refinements(rec, i, i + vmax(rule->rhs), max_priority);
            used[j] = 0;
        }
    }
}

void compute_designated_refinements(vec_t *form, vec_t *deriv, int max_priority) {
    // Sized for the current grammar: a later grammar may have more rules than the first.
    int nrules = vmax(Grammar);
    if (!used || N_used < nrules) {
        safe_free(used);
        N_used = nrules > 0 ? nrules : 1;
        used = static_cast<char *>(safe_calloc((size_t)N_used, 1));
    } else {
        for (int j = 0; j < N_used; j++) used[j] = 0;
    }
    clear_slots();
    antec_t start = {form, deriv};
    store_refinements(&start, 0, vmax(form), max_priority);
}

// Replays deriv from step start on form, keeping in cnd_deriv the steps outside the region
// [lo, hi) (positions after it as they will be once the region is one element) and moving
// the region along.
static void replay_deriv(vec_t *form, vec_t *cnd_deriv, vec_t *deriv, int start, int *lo, int *hi) {
    static vec_t *tmp = nullptr;
    if (!tmp) tmp = new_vec(gsym_t);
    for (int s = start; s < vmax(deriv); s++) {
        deriv_step_t step = *vref(deriv_step_t, deriv, s);
        do_deriv_step(form, step, tmp);
        int delta = vmax(tmp) - vmax(form);
        copy_vec(gsym_t, form, tmp);
        if (step.posn < *lo) {
            ext_vec(deriv_step_t, cnd_deriv, &step);
        } else if (step.posn >= *hi) {
            deriv_step_t moved = {step.posn - (*hi - *lo - 1), step.rulex};
            ext_vec(deriv_step_t, cnd_deriv, &moved);
        }
        if (step.posn < *hi) *hi += delta;
        if (step.posn < *lo) *lo += delta;
    }
}

// The constants chosen for wildcard templates in old_form go into new_form.
static void copy_wildcards(vec_t *new_form, vec_t *old_form) {
    assert(vmax(new_form) == vmax(old_form));
    for (int i = 0; i < vmax(new_form); i++) {
        gsym_t *g = vref(gsym_t, new_form, i);
        if (!contains_wildcard(g)) continue;
        const atom_t *v = &vref(gsym_t, old_form, i)->value;
        g->value.nom = v->nom;
        g->value.num = v->num;
    }
}

static void print_form_deriv(vec_t *form, vec_t *deriv) {
    print_form(form);
    printf("; ");
    print_deriv(deriv);
    printf("\n");
}

// The record becomes the body with the region [lo, hi) replaced by the nonterminal nt.
static void fold_region(vec_t *form, int lo, int hi, const gsym_t *nt) {
    static vec_t *tmp = nullptr;
    if (!tmp) tmp = new_vec(gsym_t);
    shorten_vecn(gsym_t, tmp, vmax(tmp));
    append_form(tmp, form, 0, lo);
    ext_vec(gsym_t, tmp, nt);
    append_form(tmp, form, hi, vmax(form));
    copy_vec(gsym_t, form, tmp);
}

void compute_designated_generalizations(symbol_t *cl, vec_t *form, vec_t *deriv) {
    clear_slots();
    if (!deriv) return; // a body read without its derivation has no generalizations
    vec_t *wform = new_vec(gsym_t), *wderiv = new_vec(deriv_step_t), *next = new_vec(gsym_t);
    make_the_universe(cl, wform);
    for (int i = 0; i < vmax(deriv); i++) {
        deriv_step_t step = *vref(deriv_step_t, deriv, i);
        gsym_t nt;
        memcpy(&nt, vref(gsym_t, wform, step.posn), sizeof nt); // with its (zero) padding
        int k = nt.nonterm ? nonterm_number(nt.nonterm) : -1;
        if (k >= 0 && Derives_emptystr[k]) {
            TRACE(DBG1, printf("delete at %d ", step.posn), print_form_deriv(wform, wderiv));
            antec_t *rec = avail_ref();
            copy_vec(gsym_t, rec->sform, wform);
            copy_vec(deriv_step_t, rec->deriv, wderiv);
            int lo = step.posn, hi = lo + 1;
            replay_deriv(rec->sform, rec->deriv, deriv, i, &lo, &hi);
            copy_wildcards(rec->sform, form);
            TRACE(DBG1, printf("got [%d-%d]", lo, hi), print_form_deriv(rec->sform, rec->deriv));
            fold_region(rec->sform, lo, hi, &nt);
        }
        do_deriv_step(wform, step, next);
        copy_vec(gsym_t, wform, next);
        ext_vec(deriv_step_t, wderiv, &step);
    }
    free_vec(wform);
    free_vec(wderiv);
    free_vec(next);
}

int n_designated_refinements() {
    return N_slots;
}
int n_designated_generalizations() {
    return N_slots;
}

// clang-format off
vec_t *refinement(int i) {
    assert(i>=0 && i<N_slots);
    return (*vref(antec_t *, Slots, i))->sform;
}

vec_t *generalization(int i) { return refinement(i); }

vec_t *derivation(int i) {
    assert(i>=0 && i<N_slots);
    return (*vref(antec_t *, Slots, i))->deriv;
}
// clang-format on

void print_form(vec_t *cs) {
    for (int i = 0; i < vmax(cs); i++) {
        putchar(' ');
        fprint_gsym(stdout, vref(gsym_t, cs, i));
    }
}

void print_deriv(vec_t *der) {
    if (!der) return;
    for (int i = 0; i < vmax(der); i++) {
        const deriv_step_t *d = vref(deriv_step_t, der, i);
        printf(" %d@%d", d->rulex, d->posn);
    }
}

void reset_refinement_pool() {
    if (Slots) {
        for (int i = 0; i < vmax(Slots); i++) {
            antec_t *a = *vref(antec_t *, Slots, i);
            free_vec(a->sform);
            free_vec(a->deriv);
            safe_free(a);
        }
        free_vec(Slots);
        Slots = nullptr;
    }
    N_slots = 0;
    safe_free(used);
    used = nullptr;
    N_used = 0;
}

void print_designated_refinements() {
    for (int i = 0; i < N_slots; i++) {
        printf("%5d:", i);
        print_form(refinement(i));
        printf("\t(");
        print_deriv(derivation(i));
        printf(")\n");
    }
}
