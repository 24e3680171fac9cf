// Grammar test fixture: a schema built by hand, a small dataset for the counts of distinct
// numbers, and grammar files written on the fly.
#ifndef GR_FIXTURE_H
#define GR_FIXTURE_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "protos.h"

struct attr_spec {
    const char *name;
    attr_kind_t kind;
    std::vector<const char *> values;
    int suppressed;
};

// Makes Names hold the given attributes and Classes the classes pos and neg.
inline void make_schema(const std::vector<attr_spec> &attrs) {
    if (!Names) Names = new_vec(attr_def_t);
    for (int i = 0; i < vmax(Names); i++) { // attributes of an earlier schema lose their role
        vref(attr_def_t, Names, i)->name->kind = OTHER;
        vref(attr_def_t, Names, i)->name->index = -1;
    }
    shorten_vecn(attr_def_t, Names, vmax(Names));
    for (size_t i = 0; i < attrs.size(); i++) {
        attr_def_t a = {};
        a.name = intern(attrs[i].name);
        a.name->kind = ATTRIBUTE;
        a.name->index = (int)i;
        a.kind = attrs[i].kind;
        a.values = new_vec(symbol_t *);
        for (const char *v : attrs[i].values) {
            symbol_t *s = intern(v);
            s->kind = VALUE;
            int ins;
            a.value_index = update_symbol_tree(s, a.value_index, vmax(a.values), &ins);
            ext_vec(symbol_t *, a.values, &s);
        }
        a.suppressed = attrs[i].suppressed;
        ext_vec(attr_def_t, Names, &a);
    }
    if (!Classes) Classes = new_vec(atom_t);
    shorten_vecn(atom_t, Classes, vmax(Classes));
    for (const char *c : {"pos", "neg"}) {
        atom_t a = {intern(c), 0};
        a.nom->kind = CLASS;
        a.nom->index = vmax(Classes);
        ext_vec(atom_t, Classes, &a);
    }
}

// The worked schema: temp (continuous), color (red, green, blue), words (set, two words).
inline void make_tcw_schema(std::vector<attr_spec> extra = {}) {
    std::vector<attr_spec> a = {{"temp", CONTINUOUS, {}, 0},
                                {"color", SYMBOL, {"red", "green", "blue"}, 0},
                                {"words", SET, {"cheap", "offer"}, 0}};
    a.insert(a.end(), extra.begin(), extra.end());
    make_schema(a);
}

// One example per number; every continuous attribute takes that number, the others are
// missing. The numbers 10, 20, 20, 30 give three distinct values.
inline DATA *make_data(std::vector<double> nums = {10, 20, 20, 30}) {
    DATA *d = new_vec(example_t);
    for (double x : nums) {
        example_t ex = {};
        ex.inst = new_vec(aval_t);
        for (int i = 0; i < n_fields(); i++) {
            aval_t v = {};
            v.kind = continuous_field(i) ? CONTINUOUS : MISSING_VALUE;
            v.u.num = x;
            ext_vec(aval_t, ex.inst, &v);
        }
        ex.lab.nom = intern("pos");
        ex.wt = 1;
        ext_vec(example_t, d, &ex);
    }
    return d;
}

// Writes text to a fresh temporary file and returns its path.
inline std::string write_temp(const std::string &text) {
    char path[] = "/tmp/gr_testXXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    FILE *fp = fdopen(fd, "w");
    fputs(text.c_str(), fp);
    fclose(fp);
    return path;
}

// Loads the grammar text; stderr and the result are returned through the arguments.
inline int load_grammar_text(const std::string &text, DATA *data, std::string *err = nullptr) {
    std::string path = write_temp(text);
    testing::internal::CaptureStderr();
    int ok = ld_grammar(path.c_str(), 0, data);
    std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    unlink(path.c_str());
    return ok;
}

inline std::string grammar_text() {
    testing::internal::CaptureStdout();
    print_grammar();
    return testing::internal::GetCapturedStdout();
}

inline std::string indices_text() {
    testing::internal::CaptureStdout();
    print_grammar_indices();
    return testing::internal::GetCapturedStdout();
}

// The default grammar of the worked schema as the printer writes it.
inline const char *Default_tcw_grammar = "body --> body_conds.\n"
                                         "body_conds --> .\n"
                                         "body_conds --> cond,body_conds.\n"
                                         "cond --> cond_temp.\n"
                                         "cond --> cond_color.\n"
                                         "cond --> cond_words.\n"
                                         "cond_color --> color='*'.\n"
                                         "cond_temp --> temp<='*'.\n"
                                         "cond_temp --> temp>='*'.\n"
                                         "cond_words --> words ~ '*'.\n";

// The worked schema and its dataset, with the error count and the negation settings reset;
// load_default() puts the default grammar in place (a missing file, silently).
class TcwSchema : public testing::Test {
  protected:
    void SetUp() override {
        total_errors = 0;
        Eq_negations = Set_negations = 0;
        make_tcw_schema();
        data = make_data();
    }
    void load_default() { ASSERT_EQ(ld_grammar("/nonexistent/gr_none.gram", 1, data), 1); }
    DATA *data = nullptr;
};

#endif
