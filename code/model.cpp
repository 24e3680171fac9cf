// The model driver: the order in which classes are learned (after ordering, Classes is in
// learning order and every class symbol's index is its position, with Class_counts and
// Class_val following the indices), the ruleset of every class in turn, and the reset of this
// module's tables.
#include <stdio.h>
#include <string.h>
#include "model.h"
#include "cancel.h"
#include "mdb_names.h"
#include "mdb_count.h"
#include "memory.h"
#include "error.h"
#include "mdb_cols.h"
#include "mdb_opt.h"
#include "mdl.h"
#include "fit.h"
#include "add-redundancy.h"
#include "concept.h"
#include "mdb_util.h"
#include "quivsort.h"
#include "rule.h"
#include "trace.h"
#include "progress.h"

order_t Class_ordering = INCFREQ;
double *Class_val = nullptr;
static int N_class_val = 0;

// ---- class order ----

static double key_of(const void *a) {
    return Class_val[static_cast<const atom_t *>(a)->nom->index];
}

int inc_class_val(const void *a, const void *b) {
    double x = key_of(a), y = key_of(b);
    return x > y ? 1 : x < y ? -1 : 0;
}

int dec_class_val(const void *a, const void *b) {
    return -inc_class_val(a, b);
}

static symbol_t *class_at(int i) {
    return class_of_index(i);
}

static void sort_classes(int (*cmp)(const void *, const void *)) {
    qsort(Classes->space, (size_t)vmax(Classes), sizeof(atom_t), cmp);
}

// The bits each class's rules need, learned on all the data without optimization passes.
static void estimate_class_dlens(DATA *data, int nc) {
    int saved = Optimizations;
    Optimizations = 0;
    for (int i = 0; i < nc; i++) {
        symbol_t *cl = class_at(i);
        progress_class(i + 1, nc, cl, 0, 1);
        TRACE(SUMM, printf("// estimating cost of rules for class %s\n", cl->name));
        vec_t *rules = fit(data, cl);
        Class_val[i] = combined_dlen(rules, cl, data);
        for (int k = 0; k < vmax(rules); k++) free_rule(vref(rule_t, rules, k));
        free_vec(rules);
        TRACE(SUMM, printf("// class %s rules need %.3f bits\n", cl->name, Class_val[i]));
    }
    Optimizations = saved;
}

// Gives the class at each position that position as its index, with its weight and key.
static void renumber_classes(int nc) {
    ex_count_t *counts = static_cast<ex_count_t *>(safe_calloc((size_t)nc, sizeof(ex_count_t)));
    double *vals = static_cast<double *>(safe_calloc((size_t)nc, sizeof(double)));
    memcpy(counts, Class_counts, (size_t)nc * sizeof(ex_count_t));
    memcpy(vals, Class_val, (size_t)nc * sizeof(double));
    for (int i = 0; i < nc; i++) {
        symbol_t *cl = class_at(i);
        Class_counts[i] = counts[cl->index];
        Class_val[i] = vals[cl->index];
        cl->index = i;
    }
    safe_free(counts);
    safe_free(vals);
}

static void print_class_order(const char *label, int nc) {
    printf("// classes in %s order:\n", label);
    for (int i = 0; i < nc; i++)
        printf("// class %s:\t%.3f\n", class_at(i)->name, Class_val[class_at(i)->index]);
}

static void print_class_frequencies(int nc) {
    printf("// class frequencies:\n");
    for (int i = 0; i < nc; i++)
        printf("// class %d (%s): %g\n", class_at(i)->index, class_at(i)->name,
               (double)Class_counts[i]);
}

void reorder_classes(DATA *data) {
    const char *label = "?";
    int nc = n_classes();
    grow_table(&Class_val, &N_class_val, nc > 0 ? nc : 1);
    size_class_counts(nc > 0 ? nc : 1);
    switch (Class_ordering) {
    case GIVEN:
    case UNORDERED:
        for (int i = 0; i < nc; i++) Class_val[i] = i + 1;
        label = "given";
        break;
    case INCFREQ:
    case DECFREQ:
        for (int i = 0; i < nc; i++) Class_val[i] = Class_counts[i];
        sort_classes(Class_ordering == INCFREQ ? inc_class_val : dec_class_val);
        label = Class_ordering == INCFREQ ? "increasing frequency" : "decreasing frequency";
        break;
    case MDL:
        estimate_class_dlens(data, nc);
        sort_classes(inc_class_val);
        label = "description length";
        break;
    }
    TRACE(SUMM, print_class_order(label, nc));
    renumber_classes(nc);
    TRACE(LONG, print_class_frequencies(nc));
    if ((FN_cost != 1 || FP_cost != 1) && nc != 2)
        warning("loss ratio (-L) only supported for 2-class problems!");
}

// ---- learning ----

concept_t *model1(DATA *data) {
    concept_t *c = static_cast<concept_t *>(safe_calloc(1, sizeof(concept_t)));
    c->rules = new_vec(rule_t);
    DATA data1;
    copy_data(&data1, data);
    int unordered = Class_ordering == UNORDERED;
    c->res = unordered ? BEST : FIRST;
    int nc = n_classes();
    int n_learned = unordered ? nc : nc - 1;
    for (int k = 0; k < n_learned; k++) {
        check_cancel();
        progress_class(k + 1, n_learned, class_at(k), vmax(c->rules), 0);
        vec_t *rules = fit(&data1, class_at(k));
        for (int i = 0; i < vmax(rules); i++) {
            rule_t *r = vref(rule_t, rules, i);
            ext_vec(rule_t, c->rules, r);
            if (!unordered) remove_covered_examples(r->antec, &data1);
        }
        free_vec(rules);
    }
    return c;
}

concept_t *model(DATA *data) {
    // Without a class there is no default rule to end the ruleset with.
    if (n_classes() == 0) fatal("no class to learn: no example has a class label");
    // The instances of data stay as they are while it is learned from. Without the fast paths
    // no table is kept: every pass goes through the instances.
    keep_field_columns(Fast_searches ? data : nullptr);
    progress_begin();
    count_classes(data);
    reorder_classes(data);
    concept_t *c = model1(data);
    if (Add_redundancy) add_redundancy(c, data);
    count_concept(c, data);
    keep_field_columns(nullptr);
    progress_end();
    return c;
}

void reset_model() {
    safe_free(Class_val);
    Class_val = nullptr;
    N_class_val = 0;
    Class_ordering = INCFREQ;
}
