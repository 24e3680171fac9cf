// The table of learner settings (name, address, default, whether the settings block shows it,
// range, the learner program's option letter) with its snapshots, its printer, the
// class-ordering words and the loss-ratio mapping, and the run start that a fresh run goes
// back to. A setting that is not in the table is not restored: every process-wide setting a
// run may change belongs in it.
#include "settings.h"
#include "mdb_opt.h"
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <strings.h>
#include "add-redundancy.h"
#include "fit.h"
#include "gramaux.h"
#include "mdb_names.h"
#include "mdl.h"
#include "model.h"
#include "value.h"

// Every pass of -O draws new random splits, which later passes and classes see, so the passes
// cannot stop once one changes nothing without changing results: their number is bounded
// instead, each costing about a covering pass.
static const int Max_optimizations = 1000;

const setting_t Learner_settings[] = {
    {"Class_ordering", nullptr, nullptr, &Class_ordering, nullptr, INCFREQ, true, 'a', OPTION_VALUE,
     GIVEN, UNORDERED},
    {"Optimizations", &Optimizations, nullptr, nullptr, nullptr, 2, true, 'O', OPTION_VALUE, 0,
     Max_optimizations},
    {"Simplify", &Simplify, nullptr, nullptr, nullptr, 1, true, 'S', OPTION_SWITCH, 0, 1},
    {"Max_decompression", nullptr, &Max_decompression, nullptr, nullptr, 64.0, true, 'D',
     OPTION_VALUE, 0, HUGE_VAL},
    {"Min_coverage", &Min_coverage, nullptr, nullptr, nullptr, 1, true, 'F', OPTION_VALUE, 0,
     INT_MAX},
    {"Max_sample", &Max_sample, nullptr, nullptr, nullptr, 0, true, 'M', OPTION_VALUE, 0, INT_MAX},
    {"MDL_theory_factor", nullptr, &MDL_theory_factor, nullptr, nullptr, 1.0, true, 'I',
     OPTION_VALUE, 0, HUGE_VAL},
    // The loss ratio l of -L gives 2 l / (1 + l) and 2 / (1 + l) (set_loss_ratio).
    {"FP_cost", nullptr, &FP_cost, nullptr, nullptr, 1.0, true, 'L', OPTION_MAPPED, 0, 2},
    {"FN_cost", nullptr, &FN_cost, nullptr, nullptr, 1.0, true, 'L', OPTION_MAPPED, 0, 2},
    {"Eq_negations", &Eq_negations, nullptr, nullptr, nullptr, 0, true, '!', OPTION_MAPPED, 0, 1},
    {"Set_negations", &Set_negations, nullptr, nullptr, nullptr, 0, true, '!', OPTION_MAPPED, 0, 1},
    {"Add_redundancy", &Add_redundancy, nullptr, nullptr, nullptr, 0, true, 'A', OPTION_SWITCH, 0,
     1},
    // No option: set through the library (and the Python estimator) alone.
    {"Force_independent_rules", &Force_independent_rules, nullptr, nullptr, nullptr, 0, false, 0,
     NO_OPTION, 0, 1},
    {"Fast_searches", &Fast_searches, nullptr, nullptr, nullptr, 1, false, 0, NO_OPTION, 0, 1},
    {"Value_function", nullptr, nullptr, nullptr, &Value_function, 0, false, 0, NO_OPTION, 0, 0},
};
const int N_learner_settings = sizeof Learner_settings / sizeof Learner_settings[0];

int setting_index(const char *name) {
    for (int i = 0; i < N_learner_settings; i++)
        if (!strcasecmp(Learner_settings[i].name, name)) return i;
    return -1;
}

int option_setting(int letter) {
    for (int i = 0; i < N_learner_settings; i++) {
        const setting_t &t = Learner_settings[i];
        if (letter && t.option == letter && (t.use == OPTION_VALUE || t.use == OPTION_SWITCH))
            return i;
    }
    return -1;
}

// Paired by position with Class_orderings: "freq" at 2 stands for INCFREQ. A new ordering goes
// into both arrays at the same place, before the nullptr that ends the search.
const char *const Class_ordering_words[] = {"given",   "mdl",       "freq",
                                            "decfreq", "unordered", nullptr};
const order_t Class_orderings[] = {GIVEN, MDL, INCFREQ, DECFREQ, UNORDERED};

const char *class_ordering_name(order_t order) {
    for (int i = 0; Class_ordering_words[i]; i++)
        if (Class_orderings[i] == order) return Class_ordering_words[i];
    return "?";
}

// With l = 3 the costs are 6/4 = 1.5 and 2/4 = 0.5: ratio 3, sum 2.
void set_loss_ratio(double l) {
    FP_cost = 2 * l / (1 + l);
    FN_cost = 2 / (1 + l);
}

void fprint_settings(FILE *fp) {
    for (int i = 0; i < N_learner_settings; i++) {
        const setting_t &t = Learner_settings[i];
        if (!t.printed) continue;
        // The last branch reads int_value untested, so a printed row must have a numeric address;
        // the value function's row is marked false.
        if (t.order_value)
            fprintf(fp, "//   %-20s%s\n", t.name, class_ordering_name(*t.order_value));
        else if (t.double_value)
            fprintf(fp, "//   %-20s%g\n", t.name, *t.double_value);
        else
            fprintf(fp, "//   %-20s%d\n", t.name, *t.int_value);
    }
}

// The value function's row gives 0, which only fills its slot so that number[i] stays with row i.
static double number_of(const setting_t &s) {
    if (s.int_value) return *s.int_value;
    if (s.double_value) return *s.double_value;
    if (s.order_value) return *s.order_value;
    return 0;
}

// Integers and orderings come back exactly from the double; a row with only a function address is
// left untouched.
static void set_number(const setting_t &s, double v) {
    if (s.int_value) *s.int_value = (int)v;
    if (s.double_value) *s.double_value = v;
    if (s.order_value) *s.order_value = (order_t)v;
}

settings_snapshot_t snapshot_settings() {
    settings_snapshot_t s;
    s.function = Value_function;
    for (int i = 0; i < N_learner_settings; i++) s.number.push_back(number_of(Learner_settings[i]));
    return s;
}

void restore_settings(const settings_snapshot_t &s) {
    for (int i = 0; i < N_learner_settings; i++) {
        const setting_t &t = Learner_settings[i];
        if (t.function_value)
            *t.function_value = s.function;
        else
            set_number(t, s.number[(size_t)i]);
    }
}

void default_settings() {
    restore_settings(default_snapshot());
}

settings_snapshot_t default_snapshot() {
    settings_snapshot_t s;
    // default_number cannot hold a function, so this default is named here and not in the table.
    s.function = info_gain;
    for (int i = 0; i < N_learner_settings; i++)
        s.number.push_back(Learner_settings[i].default_number);
    return s;
}

run_start_t save_run_start(unsigned seed) {
    run_start_t s;
    s.settings = snapshot_settings();
    // Without a class list the saved one is empty, and restoring it then changes no class.
    int nc = Classes ? vmax(Classes) : 0;
    for (int i = 0; i < nc; i++) s.classes.push_back(*vref(atom_t, Classes, i));
    s.seed = seed;
    return s;
}

void restore_run_start(const run_start_t &s) {
    restore_settings(s.settings);
    for (size_t i = 0; i < s.classes.size(); i++) {
        // Overwrites the entries in place, so Classes must still hold at least as many as were
        // saved. A class that learning moved from 0 to 2 returns to 0, and its symbol's index with
        // it.
        atom_t *a = vref(atom_t, Classes, (int)i);
        *a = s.classes[i];
        a->nom->index = (int32_t)i;
    }
    srandom(s.seed);
}
