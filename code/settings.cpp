// The table of learner settings (name, address, default) with its snapshots, and the run start
// that a fresh run goes back to. A setting that is not in the table is not restored: every
// process-wide setting a run may change belongs in it.
#include "settings.h"
#include "mdb_opt.h"
#include <stdlib.h>
#include "add-redundancy.h"
#include "fit.h"
#include "gramaux.h"
#include "mdb_names.h"
#include "mdl.h"
#include "model.h"
#include "value.h"

const setting_t Learner_settings[] = {
    {"Class_ordering", nullptr, nullptr, &Class_ordering, nullptr, INCFREQ},
    {"Optimizations", &Optimizations, nullptr, nullptr, nullptr, 2},
    {"Simplify", &Simplify, nullptr, nullptr, nullptr, 1},
    {"Max_decompression", nullptr, &Max_decompression, nullptr, nullptr, 64.0},
    {"Min_coverage", &Min_coverage, nullptr, nullptr, nullptr, 1},
    {"Max_sample", &Max_sample, nullptr, nullptr, nullptr, 0},
    {"MDL_theory_factor", nullptr, &MDL_theory_factor, nullptr, nullptr, 1.0},
    {"FP_cost", nullptr, &FP_cost, nullptr, nullptr, 1.0},
    {"FN_cost", nullptr, &FN_cost, nullptr, nullptr, 1.0},
    {"Eq_negations", &Eq_negations, nullptr, nullptr, nullptr, 0},
    {"Set_negations", &Set_negations, nullptr, nullptr, nullptr, 0},
    {"Add_redundancy", &Add_redundancy, nullptr, nullptr, nullptr, 0},
    {"Force_independent_rules", &Force_independent_rules, nullptr, nullptr, nullptr, 0},
    {"Fast_searches", &Fast_searches, nullptr, nullptr, nullptr, 1},
    {"Value_function", nullptr, nullptr, nullptr, &Value_function, 0},
};
const int N_learner_settings = sizeof Learner_settings / sizeof Learner_settings[0];

static double number_of(const setting_t &s) {
    if (s.int_value) return *s.int_value;
    if (s.double_value) return *s.double_value;
    if (s.order_value) return *s.order_value;
    return 0;
}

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
    for (int i = 0; i < N_learner_settings; i++) {
        const setting_t &t = Learner_settings[i];
        if (t.function_value)
            *t.function_value = info_gain;
        else
            set_number(t, t.default_number);
    }
}

run_start_t save_run_start(unsigned seed) {
    run_start_t s;
    s.settings = snapshot_settings();
    int nc = Classes ? vmax(Classes) : 0;
    for (int i = 0; i < nc; i++) s.classes.push_back(*vref(atom_t, Classes, i));
    s.seed = seed;
    return s;
}

void restore_run_start(const run_start_t &s) {
    restore_settings(s.settings);
    for (size_t i = 0; i < s.classes.size(); i++) {
        atom_t *a = vref(atom_t, Classes, (int)i);
        *a = s.classes[i];
        a->nom->index = (int32_t)i;
    }
    srandom(s.seed);
}
