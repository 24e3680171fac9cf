// The learner's settings as one table, and the start of a run. Every process-wide setting of
// the learner appears once in Learner_settings, with its name, its address and its default;
// a snapshot holds the value of every entry, so that restoring it puts back exactly what the
// options had set. A run start adds what learning changes beyond the settings (the order and
// indices of the class list) and the random seed, so that every run restored from it learns
// as a fresh process would on the same data.
#ifndef SETTINGS_H
#define SETTINGS_H

#include <stdio.h>
#include <vector>
#include "mdb.h"

// How the learner program's option sets an entry: not at all (the entry is the library's
// alone); as the option's value (a number in the entry's range, a whole one for an int entry,
// or a word of Class_ordering_words for the ordering); as a switch without a value, which
// turns the entry from its default to the other end of its range; or through a mapping of the
// program's own that sets other entries with it (-L both costs from the loss ratio, -! both
// negations from its letters).
enum option_use_t { NO_OPTION, OPTION_VALUE, OPTION_SWITCH, OPTION_MAPPED };

// One learner setting: a number (int, double or class ordering) or the value function. The
// printed entries are those the learner program shows in its settings block, in table order.
// Its values lie in low..high (HUGE_VAL: no upper bound; the ordering's are those of
// Class_orderings, the value function's none); option is the learner program's letter that
// sets it (0 for none), as use says.
struct setting_t {
    const char *name;
    int *int_value;
    double *double_value;
    order_t *order_value;
    value_f *function_value;
    double default_number;
    bool printed;
    char option;
    option_use_t use;
    double low, high;
};
extern const setting_t Learner_settings[];
extern const int N_learner_settings;

// The index of the entry called name (as in the table, or in lower case), -1 for none.
int setting_index(const char *name);
// The index of the entry that the learner program's option letter sets as its value or as a
// switch, -1 for none (a mapped option's letter, or a letter of no setting).
int option_setting(int letter);

// The words of the class orderings (the learner program's -a), nullptr-terminated, each
// naming the ordering at its position in Class_orderings.
extern const char *const Class_ordering_words[];
extern const order_t Class_orderings[];
// The word of an ordering, "?" for a value outside the list.
const char *class_ordering_name(order_t order);

// The loss ratio l weighs a false positive l times a false negative (l > 0); the two costs
// keep the sum 2 that they have at the default ratio 1, so description lengths stay on one
// scale.
void set_loss_ratio(double l);

// Prints each printed entry's current value as a line "//   name value" (the name padded
// to 20 columns; an ordering by its word, a double by %g).
void fprint_settings(FILE *fp);

// The values of every entry of Learner_settings, in table order.
struct settings_snapshot_t {
    std::vector<double> number; // the numeric entries (the value function's slot unused)
    value_f function;
};

settings_snapshot_t snapshot_settings();
void restore_settings(const settings_snapshot_t &s);
// Sets every entry to its default.
void default_settings();
// The snapshot that default_settings would leave, without changing any setting.
settings_snapshot_t default_snapshot();

// What every run of a process starts from: the settings, the class list in the order of the
// names file, and the random generator's seed.
struct run_start_t {
    settings_snapshot_t settings;
    std::vector<atom_t> classes;
    unsigned seed;
};
run_start_t save_run_start(unsigned seed);
// A fresh run: the settings, the class order with every class symbol's index at its position,
// and the random generator seeded with the start's seed.
void restore_run_start(const run_start_t &s);

#endif
