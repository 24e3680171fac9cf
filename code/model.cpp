// Per-class state of the learner: the class-ordering setting and the weight of each class in
// a dataset, indexed by class index; the reset of the whole library to its start-up state.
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

order_t Class_ordering = INCFREQ;
ex_count_t *Class_counts = nullptr;
int N_class_counts = 0;

// Makes room for n classes. The class list can grow after the table was first made (a test
// file may bring new classes), so the table grows with it, keeping the entries it holds.
static void size_class_counts(int n) {
    if (Class_counts && n <= N_class_counts) return;
    ex_count_t *t = static_cast<ex_count_t *>(safe_calloc((size_t)n, sizeof(ex_count_t)));
    if (Class_counts) {
        memcpy(t, Class_counts, (size_t)N_class_counts * sizeof(ex_count_t));
        safe_free(Class_counts);
    }
    Class_counts = t;
    N_class_counts = n;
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
    FP_cost = 1.0;
    FN_cost = 1.0;
    Max_sample = 0;
    Min_coverage = 1;
    Simplify = 1;
    Optimizations = 2;
    Max_decompression = 64.0;
}

void reset_library() {
    lex_close();
    reset_grammar();
    reset_grammar_index();
    reset_refinement_pool();
    reset_field_stats();
    reset_names();
    reset_symbol_roles();
    safe_free(Class_counts);
    Class_counts = nullptr;
    N_class_counts = 0;
    reset_learner_settings();
    total_errors = 0;
    srandom(1); // the generator's state before any seeding
}
