// The report and progress functions of the extension module, registered by the module's init
// with the module's own ways of running a library call.
#ifndef VINTREL_REPORT_H
#define VINTREL_REPORT_H

#include <pybind11/pybind11.h>
#include <functional>
#include <string>
#include "mdb.h"

// What the functions need of the module: run a job with the library to itself (its lock
// held, at its start-up state, its output handed over, a LibraryError when it stops), and
// read a schema and a ruleset from their texts inside such a job.
struct core_access_t {
    std::function<void(const std::function<void()> &)> run;
    void (*load_schema)(const std::string &names_text);
    concept_t *(*load_ruleset)(const std::string &rules_text);
};

void register_report(pybind11::module_ &m, const core_access_t &core);

#endif
