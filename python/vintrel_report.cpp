// The extension module's view of rulesets and of learning: the rules table of a ruleset, made
// by the library's report generator (the one behind hyp-report), and the learner's progress
// handed to a Python callable while an estimator with a trace level of 1 or more fits.
#include "vintrel_report.h"
#include <string>
#include "concept.h"
#include "namemap.h"
#include "progress.h"
#include "report.h"
#include "trace.h"

namespace py = pybind11;

static core_access_t Core;

// The rules table of the ruleset rules_text over the schema names_text, with the counts that
// the ruleset holds, in the user's strings of the schema's name map (as hyp-report shows them).
static std::string rules_html(const std::string &names_text, const std::string &rules_text) {
    std::string html;
    Core.run([&] {
        Core.load_schema(names_text);
        concept_t *c = Core.load_ruleset(rules_text);
        set_name_map(names_text);
        html = rules_table_html(c, {stored_rule_counts(c, "counts in the ruleset")});
        set_name_map("");
        release_concept(c);
    });
    return html;
}

// ---- progress ----

static PyObject *Progress_callable = nullptr; // owned reference, or null
static progress_gate_t Gate;
static int Shown_class = -1, Shown_estimating = 0;

// Hands a report to the callable as its text: each new class at once, otherwise at most one a
// second, and the last. Runs on the learning thread, which takes the Python lock for the call;
// an exception of the callable is reported as unraisable and learning goes on.
static void python_progress(const progress_t *p) {
    if (!Progress_callable || Trace_level < SUMM) return;
    if (p->klass == 0 && !p->done) { // a new run
        Gate = progress_gate_t{};
        Shown_class = -1;
        return;
    }
    bool changed = p->klass != Shown_class || p->estimating != Shown_estimating;
    if (!changed && !progress_due(&Gate, p, 1.0)) return;
    Gate.shown = 1;
    Gate.shown_at = p->elapsed;
    Shown_class = p->klass;
    Shown_estimating = p->estimating;
    char text[512];
    format_progress(text, sizeof text, p);
    py::gil_scoped_acquire locked;
    try {
        py::handle callable(Progress_callable);
        callable(std::string(text));
    } catch (py::error_already_set &e) {
        e.discard_as_unraisable("vintrel progress report");
    }
}

static void set_progress(py::object callable) {
    Py_XDECREF(Progress_callable);
    Progress_callable = nullptr;
    if (!callable.is_none()) Progress_callable = callable.inc_ref().ptr();
    Progress_hook = Progress_callable ? python_progress : nullptr;
}

void register_report(py::module_ &m, const core_access_t &core) {
    Core = core;
    m.def("rules_html", &rules_html);
    m.def("set_progress", &set_progress);
}
