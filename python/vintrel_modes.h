// The learner's two opt-in modes in the extension module: settings chosen by cross-validation
// and boosted rulesets. The module's core (vintrel_core.cpp) calls learn_in_mode from its fit
// and offers with_rows to the functions registered here.
#ifndef VINTREL_MODES_H
#define VINTREL_MODES_H

#include <pybind11/pybind11.h>
#include <functional>
#include <string>
#include "mdb.h"
#include "vintrel_columns.h"

// What fit learns: one ruleset (both 0), the ruleset of the settings chosen by inner
// cross-validation (tune), or an ensemble of up to boost rulesets.
struct learn_mode_t {
    int tune = 0, boost = 0;
};
// The mode from the settings' entries "tune" and "n_estimators" (absent: one ruleset).
learn_mode_t learn_mode_of(pybind11::dict settings);
// Learns from data as the learner program does with -C or -B, the grammar loaded from
// grammar_text, named "grammar" in messages (null: default completion); returns the
// hypothesis-file text or the ensemble-file text.
std::string learn_in_mode(DATA *data, const learn_mode_t &mode, const std::string *grammar_text);

// Defined by the core: runs job on the rows (taken over) in the schema of names_text, as one
// call of the library (its lock held, its output handed over, a stop turned into LibraryError).
void with_rows(const std::string &names_text, column_set &rows,
               const std::function<void(DATA *)> &job);

// Adds the functions of this module to the extension module.
void register_modes(pybind11::module_ &m);

#endif
