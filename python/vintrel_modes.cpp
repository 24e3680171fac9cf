// The learner's opt-in modes for Python: fit with settings chosen by inner cross-validation or
// with boosting (through learn_in_mode, called by the core's fit), and the votes of an
// ensemble for the rows of a frame. The ensemble travels as the text of its file.
#include "vintrel_modes.h"
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unordered_map>
#include <vector>
#include "ensemble.h"
#include "memory.h"
#include "error.h"
#include "intern.h"
#include "mdb_names.h"
#include "model.h"
#include "concept.h"
#include "settings.h"
#include "tune.h"

namespace py = pybind11;

learn_mode_t learn_mode_of(py::dict settings) {
    learn_mode_t mode;
    if (settings.contains("tune")) mode.tune = settings["tune"].cast<int>();
    if (settings.contains("n_estimators")) mode.boost = settings["n_estimators"].cast<int>();
    return mode;
}

std::string learn_in_mode(DATA *data, const learn_mode_t &mode, const std::string *grammar_text) {
    run_start_t start = save_run_start(1);
    if (mode.boost) {
        ensemble_t *e = boost(data, mode.boost, start);
        std::string s = printed_text([&](FILE *fp) { fshow_ensemble(fp, e); });
        release_ensemble(e);
        return s;
    }
    tune_spec_t spec;
    spec.grammar_file = grammar_text ? "grammar" : nullptr;
    spec.grammar_is_default = !grammar_text;
    spec.grammar_text = grammar_text;
    tune_settings(data, start, spec);
    concept_t *c = model(data);
    std::string s = printed_text([&](FILE *fp) { fshow_concept(fp, c); });
    release_concept(c);
    return s;
}

// The ensemble's summed votes for each row (one column per class of class_names, in that
// order) and the position in class_names of the class it predicts (-1 for another class).
static py::tuple ensemble_votes(const std::string &names_text, const std::string &ensemble_text,
                                column_set &rows, std::vector<std::string> class_names) {
    size_t n_rows = rows.n_rows;
    std::vector<double> votes(n_rows * class_names.size(), 0.0);
    std::vector<int32_t> codes(n_rows, -1);
    with_rows(names_text, rows, [&](DATA *data) {
        std::string text = ensemble_text;
        FILE *fp = fmemopen(text.data(), text.size(), "r");
        if (!fp) fatal("cannot read the ensemble text");
        ensemble_t *e = ld_ensemble(fp, "the ensemble");
        fclose(fp);
        if (!e) fatal("the ensemble holds errors");
        std::vector<int> pos((size_t)n_classes(), -1);
        for (size_t k = 0; k < class_names.size(); k++) {
            int i = class_index(intern(class_names[k].c_str()));
            if (i >= 0) pos[(size_t)i] = (int)k;
        }
        std::vector<double> v;
        for (int r = 0; r < vmax(data); r++) {
            symbol_t *cl = ensemble_classify(e, vref(example_t, data, r)->inst, &v);
            codes[(size_t)r] = pos[(size_t)class_index(cl)];
            for (size_t i = 0; i < v.size(); i++)
                if (pos[i] >= 0) votes[(size_t)r * class_names.size() + (size_t)pos[i]] = v[i];
        }
        release_ensemble(e);
    });
    py::array_t<double> a({(py::ssize_t)n_rows, (py::ssize_t)class_names.size()});
    std::copy(votes.begin(), votes.end(), a.mutable_data());
    return py::make_tuple(a, codes);
}

void register_modes(py::module_ &m) {
    m.def("ensemble_votes", &ensemble_votes);
}
