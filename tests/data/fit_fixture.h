// Learner test fixture: the worked schema temp (continuous), color (symbolic), words (set)
// with the classes pos and neg, built by hand, under its default grammar or a grammar text,
// with the learner's settings at their defaults before and after every test.
#ifndef FIT_FIXTURE_H
#define FIT_FIXTURE_H

#include <gtest/gtest.h>
#include <string>
#include "../fixture.h"

namespace fitfix {

// An example with a temperature, a color (none for missing) and no words.
inline example_t tc(double temp, const char *color, const char *cl, float wt = 1) {
    return ws::example({ws::num(temp), color ? ws::sym(color) : ws::missing(), ws::missing()}, cl,
                       wt);
}

// Standard output of the statements run at trace level lev.
template <typename F>
std::string traced(int lev, F run) {
    set_trace_level(lev);
    testing::internal::CaptureStdout();
    run();
    std::string out = testing::internal::GetCapturedStdout();
    set_trace_level(SUMM);
    return out;
}

inline vec_t *steps(std::initializer_list<std::pair<int, int>> rule_at_posn) {
    vec_t *d = new_vec(deriv_step_t);
    for (auto [rule, posn] : rule_at_posn) {
        deriv_step_t s = {posn, rule};
        ext_vec(deriv_step_t, d, &s);
    }
    return d;
}

inline std::string form_text(vec_t *form) {
    testing::internal::CaptureStdout();
    print_form(form);
    return testing::internal::GetCapturedStdout();
}

struct Learner : testing::Test {
    void SetUp() override {
        total_errors = 0;
        Eq_negations = Set_negations = 0;
        reset_fit();
        Value_function = info_gain;
        set_trace_level(SUMM);
        ws::set_classes({"pos", "neg"});
        ws::set_schema({{"temp", CONTINUOUS}, {"color", SYMBOL}, {"words", SET}});
        pos = ws::cls("pos");
        neg = ws::cls("neg");
        for (const char *c : {"red", "green", "blue"}) ws::val(c);
        DATA *d = ws::dataset({tc(1, "red", "pos")});
        ASSERT_EQ(ld_grammar("/nonexistent/fit_none.gram", 1, d), 1);
    }
    void TearDown() override {
        reset_fit();
        Value_function = info_gain;
        set_trace_level(SUMM);
    }
    // Replaces the default grammar by the text.
    void grammar(const std::string &text) {
        DATA *d = ws::dataset({tc(1, "red", "pos")});
        std::string err;
        ASSERT_EQ(load_grammar_text(text, d, &err), 1) << err;
    }
    vec_t *universe() {
        vec_t *u = new_vec(gsym_t);
        make_the_universe(pos, u);
        return u;
    }
    symbol_t *pos = nullptr, *neg = nullptr;
};

} // namespace fitfix

#endif
