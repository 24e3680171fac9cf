// The model driver: the class weights of a dataset, the order in which classes are learned
// (after ordering, Classes is in learning order and every class symbol's index is its
// position, with Class_counts and Class_val following the indices), the ruleset of every
// class in turn, and the reset of the whole library to its start-up state.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "model.h"
#include "mdb_names.h"
#include "mdb_count.h"
#include "memory.h"
#include "intern.h"
#include "lex.h"
#include "error.h"
#include "gram.h"
#include "gramaux.h"
#include "desref.h"
#include "mdb_opt.h"
#include "value.h"
#include "mdl.h"
#include "fit.h"
#include "add-redundancy.h"
#include "concept.h"
#include "mdb_util.h"
#include "quivsort.h"
#include "rule.h"
#include "trace.h"

order_t Class_ordering = INCFREQ;
ex_count_t *Class_counts = nullptr;
int N_class_counts = 0;
double *Class_val = nullptr;
static int N_class_val = 0;

// Makes a table of *size entries hold at least n, keeping the entries it holds. The class
// list can grow after a table was first made (a test file may bring new classes), so the
// tables grow with it.
template <typename T>
static void size_table(T **table, int *size, int n) {
    if (*table && n <= *size) return;
    T *t = static_cast<T *>(safe_calloc((size_t)n, sizeof(T)));
    if (*table) {
        memcpy(t, *table, (size_t)*size * sizeof(T));
        safe_free(*table);
    }
    *table = t;
    *size = n;
}

static void size_class_counts(int n) {
    size_table(&Class_counts, &N_class_counts, n);
}

void count_classes(DATA *data) {
    int n = Classes ? vmax(Classes) : 0;
    size_class_counts(n);
    for (int k = 0; k < n; k++) {
        ex_count_t p, neg;
        count_class_freq(vref(atom_t, Classes, k)->nom, data, &p, &neg);
        Class_counts[k] = p;
    }
}

// The learner settings of this file and of the modules without a reset of their own.
static void reset_learner_settings() {
    Class_ordering = INCFREQ;
    Value_function = info_gain;
    MDL_theory_factor = 1.0;
    Add_redundancy = 0;
    Force_independent_rules = 0;
}

void reset_library() {
    lex_close();
    reset_grammar();
    reset_grammar_index();
    reset_refinement_pool();
    reset_field_stats();
    reset_fit();
    reset_names();
    reset_symbol_roles();
    safe_free(Class_counts);
    safe_free(Class_val);
    Class_counts = nullptr;
    Class_val = nullptr;
    N_class_counts = N_class_val = 0;
    reset_learner_settings();
    total_errors = 0;
    srandom(1); // the generator's state before any seeding
}
