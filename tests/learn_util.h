// Helpers of the learner tests: a dataset given as the text of its names and data files,
// loaded with the default grammar, and the hypothesis-file text of a concept.
#ifndef LEARN_UTIL_H
#define LEARN_UTIL_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <string>
#include "protos.h"
#include "fixture.h"

// Writes text to a new temporary file and returns its name. The name is made without the
// random generator, whose sequence the learner's results depend on.
inline std::string temp_file(const std::string &text, const char *suffix) {
    static int serial = 0;
    std::string path = std::string("/tmp/learn_") + std::to_string(getpid()) + "_" +
                       std::to_string(serial++) + suffix;
    FILE *fp = fopen(path.c_str(), "w");
    EXPECT_TRUE(fp);
    fputs(text.c_str(), fp);
    fclose(fp);
    return path;
}

// Loads the schema and the examples, then the default grammar; the files are removed again.
inline DATA *load_problem(const std::string &names, const std::string &data) {
    std::string n = temp_file(names, ".names"), d = temp_file(data, ".data");
    EXPECT_EQ(ld_names(n.c_str()), 1);
    DATA *ds = ld_data(d.c_str());
    unlink(n.c_str());
    unlink(d.c_str());
    EXPECT_EQ(ld_grammar("/nonexistent/default.gram", 1, ds), 1);
    return ds;
}

// The examples "x, class." for x = from, from + 1, ..., from + count - 1.
inline std::string run_of(const char *cl, int from, int count) {
    std::string s;
    for (int x = from; x < from + count; x++) s += std::to_string(x) + ", " + cl + ".\n";
    return s;
}

inline std::string hyp_text(concept_t *c) {
    return printed([&](FILE *fp) { fshow_concept(fp, c); });
}

// The class names of the rules of c, in order, e.g. "b b c".
inline std::string rule_classes(concept_t *c) {
    std::string s;
    for (int i = 0; i < vmax(c->rules); i++)
        s += std::string(i ? " " : "") + vref(rule_t, c->rules, i)->conseq->name;
    return s;
}

inline std::string class_order() {
    std::string s;
    for (int i = 0; i < vmax(Classes); i++)
        s += std::string(i ? " " : "") + vref(atom_t, Classes, i)->nom->name;
    return s;
}

#endif
