// Matching of forms against examples and the weighted coverage counts built on it: single
// passes over a dataset in its order, with every sum rounded to single precision.
#include <assert.h>
#include <string.h>
#include "mdb_count.h"
#include "concept.h"
#include "mdb_cols.h"
#include "mdb_names.h"
#include "memory.h"

int contains_symbol(symbol_t *sym, vec_t *set) {
    symbol_t **m = vbase<symbol_t *>(set);
    for (int i = 0, n = vmax(set); i < n; i++)
        if (m[i] == sym) return 1;
    return 0;
}

// One condition against the instance's value. The value's kind is checked before its field
// is read: an order test holds only on a number and a set test only on a set.
static int condition_holds(const gsym_t *g, const aval_t *v) {
    if (v->kind == MISSING_VALUE)
        return g->op == OPEQ && g->value.nom && g->value.nom->kind == MISSING_MARK;
    double t = (double)g->value.num;
    switch (g->op) {
    case OPEQ:
        if (v->kind == SYMBOL) return v->u.nom == g->value.nom;
        if (v->kind == CONTINUOUS) return v->u.num == t;
        return 1;
    case OPNEQ:
        if (v->kind == SYMBOL) return v->u.nom != g->value.nom;
        if (v->kind == CONTINUOUS) return !(v->u.num == t);
        return 1;
    case OPLE:
        return v->kind == CONTINUOUS && !(v->u.num > t);
    case OPGE:
        return v->kind == CONTINUOUS && !(v->u.num < t);
    case OPIN:
        return v->kind == SET && contains_symbol(g->value.nom, v->u.set);
    case OPOUT:
        return v->kind == SET && !contains_symbol(g->value.nom, v->u.set);
    default:
        assert(!"form_covers: bad operator");
        return 0;
    }
}

int form_covers(vec_t *sform, vec_t *inst) {
    const gsym_t *g = vbase<gsym_t>(sform);
    const aval_t *vals = vbase<aval_t>(inst);
    int nvals = vmax(inst);
    for (int i = 0, n = vmax(sform); i < n; i++) {
        if (g[i].nonterm) continue;
        // A condition on an attribute the instance does not have cannot hold.
        if (g[i].attr_index < 0 || g[i].attr_index >= nvals) return 0;
        if (!condition_holds(&g[i], &vals[g[i].attr_index])) return 0;
    }
    return 1;
}

// The counting loops are bound by the fetches of the examples' instances, which lie anywhere
// in memory. Each loop asks ahead for the instance of a later example (Ahead examples on) and
// for the values the form tests of a nearer one, whose instance has arrived by then. A hint
// only: it changes no result.
static const int Ahead = 16;

static inline void fetch_ahead(const example_t *ex, int i, int n, vec_t *form) {
    if (i + 2 * Ahead < n) __builtin_prefetch(ex[i + 2 * Ahead].inst);
    if (!form || i + Ahead >= n || !ex[i + Ahead].inst) return;
    const gsym_t *g = vbase<gsym_t>(form);
    const aval_t *vals = static_cast<const aval_t *>(ex[i + Ahead].inst->space);
    int nvals = ex[i + Ahead].inst->max;
    for (int k = 0, len = vmax(form); k < len; k++)
        if (!g[k].nonterm && g[k].attr_index >= 0 && g[k].attr_index < nvals)
            __builtin_prefetch(vals + g[k].attr_index);
}

// The coverage of a whole dataset from its columns (while the learner keeps them): the same
// conditions as form_covers, each checked in one pass over its attribute's column.

// Scratch space of the coverage passes, Cover_room entries each.
static unsigned char *Covered = nullptr, *Rule_covers = nullptr;
static int *First_rule = nullptr;
static int Cover_room = 0;

static void make_cover_room(int n) {
    if (n <= Cover_room) return;
    safe_free(Covered);
    safe_free(Rule_covers);
    safe_free(First_rule);
    Cover_room = n;
    Covered = static_cast<unsigned char *>(safe_calloc((size_t)n, 1));
    Rule_covers = static_cast<unsigned char *>(safe_calloc((size_t)n, 1));
    First_rule = static_cast<int *>(safe_calloc((size_t)n, sizeof(int)));
}

// Sets covered[i] to whether form covers example i of data. Returns 0, with covered
// unchanged, when there are no columns or a condition names no attribute of the schema.
// *found: data's columns were found by an earlier call of the same pass, and data has not
// changed since; set once they are.
static int cover_by_columns(vec_t *form, DATA *data, unsigned char *covered, int *found) {
    const gsym_t *g = vbase<gsym_t>(form);
    int n = vmax(data), len = vmax(form);
    for (int k = 0; k < len; k++) {
        if (g[k].nonterm) continue;
        int a = g[k].attr_index;
        if (a < 0 || a >= n_fields()) return 0;
        if (!*found && !data_column(data, a, 0)) return 0;
        *found = 1;
    }
    memset(covered, 1, (size_t)n);
    for (int k = 0; k < len; k++) {
        if (g[k].nonterm) continue;
        const aval_t *col = same_data_column(g[k].attr_index);
        for (int i = 0; i < n; i++)
            if (covered[i]) covered[i] = col[i].kind != NO_FIELD && condition_holds(&g[k], &col[i]);
    }
    return 1;
}

// The first rule from from on that covers each example of data, from the columns, in
// First_rule (-1 for none); 0 when there are no columns for some rule. found: as for
// cover_by_columns.
static int first_rules_by_columns(vec_t *rules, int from, DATA *data, int found) {
    int n = vmax(data);
    rule_t *r = vbase<rule_t>(rules);
    for (int i = 0; i < n; i++) First_rule[i] = -1;
    for (int k = from, nr = vmax(rules); k < nr; k++) {
        if (!cover_by_columns(r[k].antec, data, Rule_covers, &found)) return 0;
        for (int i = 0; i < n; i++)
            if (First_rule[i] < 0 && Rule_covers[i]) First_rule[i] = k;
    }
    return 1;
}

void mark_covered(vec_t *form, DATA *data, unsigned char *marks, int only_kept) {
    int found = 0;
    if ((!only_kept || has_data_columns(data)) && cover_by_columns(form, data, marks, &found))
        return;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, m = vmax(data); i < m; i++) {
        fetch_ahead(ex, i, m, form);
        marks[i] = form_covers(form, ex[i].inst) != 0;
    }
}

// The counts of count_rule from the coverage of each example of data, summed in data order.
static void sum_rule(const unsigned char *covered, symbol_t *cl, DATA *data, ex_count_t *pcov,
                     ex_count_t *puncov, ex_count_t *pfp, ex_count_t *pfn) {
    ex_count_t cov = 0, uncov = 0, fp = 0, fn = 0;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, m = vmax(data); i < m; i++) {
        if (covered[i]) {
            cov += ex[i].wt;
            if (ex[i].lab.nom != cl) fp += ex[i].wt;
        } else {
            uncov += ex[i].wt;
            if (ex[i].lab.nom == cl) fn += ex[i].wt;
        }
    }
    *pcov = cov;
    *puncov = uncov;
    *pfp = fp;
    *pfn = fn;
}

void count_rule(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pcov, ex_count_t *puncov,
                ex_count_t *pfp, ex_count_t *pfn) {
    make_cover_room(vmax(data) > 0 ? vmax(data) : 1);
    mark_covered(form, data, Covered, 0);
    sum_rule(Covered, cl, data, pcov, puncov, pfp, pfn);
}

void count_examples_marking(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pos, ex_count_t *neg,
                            unsigned char *marks) {
    ex_count_t cov, uncov, fp, fn;
    mark_covered(form, data, marks, 0);
    sum_rule(marks, cl, data, &cov, &uncov, &fp, &fn);
    *pos = cov - fp;
    *neg = fp;
}

void count_examples(vec_t *form, symbol_t *cl, DATA *data, ex_count_t *pos, ex_count_t *neg) {
    ex_count_t cov, uncov, fp, fn;
    count_rule(form, cl, data, &cov, &uncov, &fp, &fn);
    *pos = cov - fp;
    *neg = fp;
}

void count_class_freq(symbol_t *cl, DATA *data, ex_count_t *p, ex_count_t *n) {
    ex_count_t pos = 0, neg = 0;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, m = vmax(data); i < m; i++) {
        if (ex[i].lab.nom == cl)
            pos += ex[i].wt;
        else
            neg += ex[i].wt;
    }
    *p = pos;
    *n = neg;
}

// The rules before index stand for the examples already removed and count by their stored
// counts; the rules after it are recounted on data, first covering rule first.
void count_replaced_ruleset(vec_t *replace, int index, symbol_t *cl, vec_t *rules, DATA *data,
                            ex_count_t *pcov, ex_count_t *puncov, ex_count_t *pfp,
                            ex_count_t *pfn) {
    ex_count_t cov = 0, uncov = 0, fp = 0, fn = 0;
    rule_t *r = vbase<rule_t>(rules);
    int nr = vmax(rules);
    int first_after = index < 0 ? 0 : index + 1;
    for (int k = 0; k < index && k < nr; k++) {
        ex_count_t both = r[k].nposx + r[k].nnegx;
        cov += both;
        fp += r[k].nnegx;
    }
    for (int k = first_after; k < nr; k++) r[k].nposx = r[k].nnegx = 0;
    example_t *ex = vbase<example_t>(data);
    make_cover_room(vmax(data) > 0 ? vmax(data) : 1);
    int found = 0;
    const unsigned char *covered =
        replace && cover_by_columns(replace, data, Covered, &found) ? Covered : nullptr;
    int by_columns =
        (!replace || covered) && first_rules_by_columns(rules, first_after, data, found);
    for (int i = 0, m = vmax(data); i < m; i++) {
        if (!by_columns)
            fetch_ahead(ex, i, m,
                        replace            ? replace
                        : first_after < nr ? r[first_after].antec
                                           : nullptr);
        ex_count_t wt = ex[i].wt;
        symbol_t *lab = ex[i].lab.nom;
        if (replace && (covered ? covered[i] : form_covers(replace, ex[i].inst))) {
            cov += wt;
            if (lab != cl) fp += wt;
            continue;
        }
        int k = by_columns ? First_rule[i]
                           : first_covering_rule(rules, first_after, ex[i].inst, nullptr);
        if (k >= 0) {
            cov += wt;
            if (lab == r[k].conseq) {
                r[k].nposx += wt;
            } else {
                fp += wt;
                r[k].nnegx += wt;
            }
        } else {
            uncov += wt;
            if (lab == cl) fn += wt;
        }
    }
    *pcov = cov;
    *puncov = uncov;
    *pfp = fp;
    *pfn = fn;
}

// Error rate

// Weighted share of the examples whose predicted class is not their label; double sums.
double error_rate(concept_t *c, DATA *data) {
    double tot = 0, err = 0;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, m = vmax(data); i < m; i++) {
        tot += ex[i].wt;
        if (classify(c, ex[i].inst) != ex[i].lab.nom) err += ex[i].wt;
    }
    return tot == 0 ? 0 : err / tot;
}
