// Value functions that score a candidate body from its coverage counts, the information of
// a body (bits to say that a covered example is positive), and the scoring of a refinement,
// which first chooses the constants of its wildcard conditions.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include "value.h"
#include "desref.h"
#include "error.h"
#include "extras.h"
#include "gram.h"
#include "mdb_count.h"
#include "mdb_opt.h"
#include "mdb_names.h"
#include "mdb_util.h"
#include "trace.h"

value_f Value_function = info_gain;

// log2((p + n + 1) / (p + 1)); the sums are single precision, the ratio double.
double information(ex_count_t p, ex_count_t n) {
    if (p == 0) return 0.0;
    ex_count_t num = p + n + 1;
    ex_count_t den = p + 1;
    double r = (double)num / (double)den;
    if (!(r > 0)) return 0.0;
    return log2_of(r);
}

double info_gain(vec_t *form, double old_info, ex_count_t oldp, ex_count_t oldn, ex_count_t p,
                 ex_count_t n) {
    if (oldn > 0) return (double)p * (old_info - information(p, n));
    return pos_cvg(form, old_info, oldp, oldn, p, n);
}

// Coverage per element of the form; a form without elements counts as one element.
double pos_cvg(vec_t *form, double, ex_count_t, ex_count_t, ex_count_t p, ex_count_t) {
    if (form && vmax(form) > 0) return (double)p / vmax(form);
    return p;
}

// Weighted information of a split of x positives and y negatives.
static double split_info(ex_count_t x, ex_count_t y) {
    return ((double)x * information(x, y) + (double)y * information(y, x)) /
           ((double)x + (double)y);
}

double entropy_reduction1(vec_t *, double, ex_count_t oldp, ex_count_t oldn, ex_count_t p,
                          ex_count_t n) {
    ex_count_t uncovp = oldp - p;
    ex_count_t uncovn = oldn - n;
    double h0 = split_info(oldp, oldn);
    double hcov = split_info(p, n);
    double huncov = split_info(uncovp, uncovn);
    if (hcov < huncov) return -INFINITY;
    return h0 - hcov;
}

// Refinement scoring: the new conditions of a refinement, their wildcard constants chosen on
// the data, and the value function applied to their counts.

// Two elements are the same when every field is: a copied element matches its original bit
// for bit, so the number is compared by its bits (a NaN constant matches its copy).
static int same_gsym(const gsym_t *a, const gsym_t *b) {
    return a->nonterm == b->nonterm && a->attr_index == b->attr_index && a->op == b->op &&
           a->value.nom == b->value.nom && memcmp(&a->value.num, &b->value.num, sizeof(float)) == 0;
}

// A condition template whose constant is still to be chosen.
static int is_wildcard_condition(const gsym_t *g) {
    return contains_wildcard(g) && g->op != NULLOP;
}

// The constant of one wildcard condition, best on data; pos and neg get its counts.
static atom_t best_wildcard(gsym_t *gsym, symbol_t *cl, DATA *data, double old_info,
                            ex_count_t oldp, ex_count_t oldn, ex_count_t *pos, ex_count_t *neg) {
    atom_t a = {nullptr, 0};
    switch (gsym->op) {
    case OPLE:
    case OPGE:
        a.num = (float)best_threshold(gsym, cl, data, old_info, oldp, oldn, pos, neg);
        return a;
    case OPEQ:
    case OPNEQ:
    case OPIN:
    case OPOUT:
        a.nom = best_symbol(gsym, cl, data, old_info, oldp, oldn, pos, neg);
        return a;
    default:
        fatal("unimplemented use of '?' in grammar");
    }
}

// Chooses the constant of every wildcard condition of form, in form order, each on the
// examples that the other conditions and the constants chosen before it cover; pos and neg get
// the counts of the whole instantiated form on data.
static void set_wildcards(vec_t *form, symbol_t *cl, DATA *data, double old_info, ex_count_t oldp,
                          ex_count_t oldn, ex_count_t *pos, ex_count_t *neg) {
    static vec_t *tmp_form = nullptr;
    if (!tmp_form) tmp_form = new_vec(gsym_t);
    gsym_t *g = vbase<gsym_t>(form);
    int len = vmax(form);
    if (len == 1) {
        g[0].value = best_wildcard(&g[0], cl, data, old_info, oldp, oldn, pos, neg);
        return;
    }
    DATA view;
    copy_data(&view, data);
    shorten_vecn(gsym_t, tmp_form, vmax(tmp_form));
    for (int i = 0; i < len; i++)
        if (!is_wildcard_condition(&g[i])) ext_vec(gsym_t, tmp_form, &g[i]);
    remove_uncovered_examples(tmp_form, &view);
    for (int i = 0; i < len; i++) {
        if (!is_wildcard_condition(&g[i])) continue;
        g[i].value = best_wildcard(&g[i], cl, &view, old_info, oldp, oldn, pos, neg);
        shorten_vecn(gsym_t, tmp_form, vmax(tmp_form));
        ext_vec(gsym_t, tmp_form, &g[i]);
        remove_uncovered_examples(tmp_form, &view);
    }
}

// Where the right-hand side that replaced one nonterminal of oldform sits in form: the first
// position at which the two differ, and its length.
static void find_new_part(vec_t *form, vec_t *oldform, int *start, int *len) {
    int lold = vmax(oldform);
    gsym_t *f = vbase<gsym_t>(form), *o = vbase<gsym_t>(oldform);
    int i = 0;
    while (i < lold && same_gsym(&f[i], &o[i])) i++;
    *start = i;
    *len = vmax(form) - lold + 1;
    if (*start + *len > vmax(form)) *len = vmax(form) - *start;
}

// The one condition of the new part of form (a refinement of oldform), when it has exactly
// one and that is a wildcard condition; else -1.
static int single_wildcard(vec_t *form, vec_t *oldform, int start, int len) {
    if (vmax(form) < vmax(oldform)) return -1;
    gsym_t *f = vbase<gsym_t>(form);
    int one = -1;
    for (int i = start; i < start + len; i++) {
        if (f[i].nonterm) continue;
        if (one >= 0) return -1;
        one = i;
    }
    return one >= 0 && is_wildcard_condition(&f[one]) ? one : -1;
}

int value_searches_only(vec_t *form, vec_t *oldform) {
    if (vmax(form) < vmax(oldform)) return -1;
    int start, len;
    find_new_part(form, oldform, &start, &len);
    int one = single_wildcard(form, oldform, start, len);
    if (one < 0) {
        const gsym_t *f = vbase<gsym_t>(form);
        int conds = 0, wild = 0;
        for (int i = start; i < start + len; i++) {
            conds += !f[i].nonterm;
            wild |= !f[i].nonterm && is_wildcard_condition(&f[i]);
        }
        return conds > 1 && wild ? -2 : -1; // set_wildcards narrows views of data
    }
    const gsym_t *g = vref(gsym_t, form, one);
    int a = g->attr_index;
    if (a < 0 || a >= n_fields()) return -1;
    int order = g->op == OPLE || g->op == OPGE;
    int value = g->op == OPEQ || g->op == OPNEQ || g->op == OPIN || g->op == OPOUT;
    if (order ? !continuous_field(a) : !value || continuous_field(a)) return -1;
    return a;
}

double value(vec_t *form, symbol_t *cl, DATA *data, vec_t *oldform, double old_info,
             ex_count_t oldp, ex_count_t oldn) {
    static vec_t *newform = nullptr;
    if (vmax(form) < vmax(oldform)) return 0;
    int start, len;
    find_new_part(form, oldform, &start, &len);
    gsym_t *f = vbase<gsym_t>(form);
    int one = single_wildcard(form, oldform, start, len);
    if (one >= 0) {
        // One wildcard condition: its constant is chosen as set_wildcards chooses it, touching
        // nothing but the searches (so that searches of one step may run side by side), and
        // traced as below.
        ex_count_t p, n;
        TRACE(DBG1, printf("// wildcard values in "), print_form(form), printf("\n"));
        f[one].value = best_wildcard(&f[one], cl, data, old_info, oldp, oldn, &p, &n);
        TRACE(DBUG, printf("// wildcards set to "), print_form(form), printf("\n"));
        double val = Value_function(form, old_info, oldp, oldn, p, n);
        TRACE(DBUG, printf("// value of "), fprint_gsym(stdout, &f[one]),
              printf(" = %g (%g/%g)\n", val, (double)p, (double)n));
        return val;
    }
    if (!newform) newform = new_vec(gsym_t);
    shorten_vecn(gsym_t, newform, vmax(newform));
    int wild = 0;
    for (int i = start; i < start + len; i++) {
        if (f[i].nonterm) continue;
        ext_vec(gsym_t, newform, &f[i]);
        wild |= is_wildcard_condition(&f[i]);
    }
    if (vmax(newform) == 0) return 0;
    ex_count_t p, n;
    if (wild) {
        TRACE(DBG1, printf("// wildcard values in "), print_form(form), printf("\n"));
        set_wildcards(newform, cl, data, old_info, oldp, oldn, &p, &n);
        gsym_t *nf = vbase<gsym_t>(newform);
        for (int i = start, k = 0; i < start + len; i++)
            if (!f[i].nonterm) f[i] = nf[k++];
        TRACE(DBUG, printf("// wildcards set to "), print_form(form), printf("\n"));
    } else {
        count_examples(newform, cl, data, &p, &n);
    }
    double val = Value_function(form, old_info, oldp, oldn, p, n);
    TRACE(DBUG, printf("// value of"), print_form(newform),
          printf(" = %g (%g/%g)\n", val, (double)p, (double)n));
    return val;
}
