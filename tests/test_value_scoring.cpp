// Tests of refinement scoring: the new part of a refinement, wildcard constants chosen on the
// data and written back, two wildcards in one new part, the trace lines and the fatal case.
#include "fixture.h"

using namespace fitfix;
using ws::cond;

namespace {

struct Scoring : Learner {
    // The refinements of the universe under the default grammar, in pool order:
    // 0 body_conds, 1 (empty), 2 cond body_conds, 3 cond_temp body_conds,
    // 4 temp<=* body_conds, 5 temp>=* body_conds, 6 cond_color body_conds,
    // 7 color=* body_conds, 8 cond_words body_conds, 9 words~* body_conds, 10 cond.
    void SetUp() override {
        Learner::SetUp();
        u = universe();
        compute_designated_refinements(u, nullptr, 0);
        ASSERT_EQ(n_designated_refinements(), 11);
    }
    vec_t *u = nullptr;
};

// temp 1 (+), 2 (-), 3 (+): temp <= * becomes temp <= 1 with counts 1/0, worth log2(4/3).
TEST_F(Scoring, WildcardThresholdWorkedExample) {
    DATA *d = ws::dataset({tc(1, nullptr, "pos"), tc(2, nullptr, "neg"), tc(3, nullptr, "pos")});
    double old = information(2, 1);
    double v = 0;
    std::string out = traced(DBUG, [&] { v = value(refinement(4), pos, d, u, old, 2, 1); });
    EXPECT_NEAR(v, 0.415, 0.001);
    EXPECT_DOUBLE_EQ(v, log2_of(4.0 / 3));
    gsym_t *g = vref(gsym_t, refinement(4), 0);
    EXPECT_EQ(g->value.nom, nullptr);
    EXPECT_EQ(g->value.num, 1.0f);
    EXPECT_EQ(out, "// wildcards set to  temp<=1 body_conds\n"
                   "// value of temp<=1 = 0.415037 (1/0)\n");
    // The nonterminal after the template is untouched.
    EXPECT_EQ(form_text(refinement(4)), " temp<=1 body_conds");
}

// Refinements that add no condition score 0 and are neither counted nor traced.
TEST_F(Scoring, NoNewConditionScoresZero) {
    DATA *d = ws::dataset({tc(1, "red", "pos"), tc(2, "blue", "neg")});
    for (int i : {0, 1, 2, 3, 6, 8, 10}) {
        double v = -1;
        std::string out = traced(DBG1, [&] { v = value(refinement(i), pos, d, u, 1.0, 1, 1); });
        EXPECT_EQ(v, 0) << i;
        EXPECT_EQ(out, "") << i;
    }
}

// The new part starts where the refinement first differs from the body, and only its
// conditions are counted: an earlier condition of the body is not part of it.
TEST_F(Scoring, NewPartAfterTheBodysConditions) {
    // Body temp<=2 body_conds; its refinement temp<=2 color=* body_conds.
    vec_t *body = ws::form({cond(0, OPLE, nullptr, 2)});
    gsym_t bc = {intern("body_conds"), -1, NULLOP, {nullptr, 0}};
    ext_vec(gsym_t, body, &bc);
    compute_designated_refinements(body, ws::deriv_of({{0, 0}, {2, 0}, {3, 0}, {7, 0}}), 0);
    vec_t *r = refinement(6);
    ASSERT_EQ(form_text(r), " temp<=2 color='*' body_conds");
    // Two examples the body covers, red (+) and blue (-); the caller passes only those.
    DATA *d = ws::dataset({tc(1, "red", "pos"), tc(2, "blue", "neg")});
    double old = information(1, 1), v = 0;
    std::string out = traced(DBUG, [&] { v = value(r, pos, d, body, old, 1, 1); });
    EXPECT_DOUBLE_EQ(v, 1 * (old - information(1, 0)));
    EXPECT_EQ(form_text(r), " temp<=2 color=red body_conds");
    EXPECT_EQ(out, "// pval(red)=0.584963 (covers  1/0)\n"
                   "// pval(blue)=0 (covers  0/1)\n"
                   "// wildcards set to  temp<=2 color=red body_conds\n"
                   "// value of color=red = 0.584963 (1/0)\n");
    // A condition without wildcard is counted as it stands.
    vec_t *plain = ws::form({cond(0, OPLE, nullptr, 2), cond(0, OPLE, nullptr, 1)});
    vec_t *one = ws::form({cond(0, OPLE, nullptr, 2), bc});
    EXPECT_DOUBLE_EQ(value(plain, pos, d, one, old, 1, 1), old); // temp<=1 covers 1/0
}

// Two templates in one right-hand side: the second constant is chosen only on the examples
// that the first, instantiated, covers.
TEST_F(Scoring, TwoWildcardsInOneNewPart) {
    grammar("body --> temp <= *, color = * .\n");
    vec_t *g = universe();
    compute_designated_refinements(g, nullptr, 0);
    ASSERT_EQ(n_designated_refinements(), 1);
    // temp <= 1 is best (2/0). Among its examples red wins; on all the data blue would.
    DATA *d = ws::dataset({tc(1, "red", "pos"), tc(1, "red", "pos"), tc(2, "green", "neg")});
    for (int i = 0; i < 6; i++) ws::add(d, tc(9, "blue", "pos"));
    for (int i = 0; i < 2; i++) ws::add(d, tc(9, "red", "neg"));
    double old = information(8, 3);
    gsym_t color = cond(1, OPEQ, nullptr);
    ex_count_t p, n;
    ASSERT_EQ(best_symbol(&color, pos, d, old, 8, 3, &p, &n), ws::cls("blue"));
    double v = value(refinement(0), pos, d, g, old, 8, 3);
    EXPECT_EQ(form_text(refinement(0)), " temp<=1 color=red");
    EXPECT_DOUBLE_EQ(v, 2 * (old - information(2, 0)));
    EXPECT_EQ(vmax(d), 11); // the data keep their examples
}

// A non-wildcard condition of the new part narrows the data before the wildcard is chosen.
TEST_F(Scoring, FixedConditionNarrowsTheWildcardsData) {
    grammar("body --> color = blue, temp <= * .\n");
    vec_t *g = universe();
    compute_designated_refinements(g, nullptr, 0);
    DATA *d = ws::dataset({tc(6, "red", "pos"), tc(6, "red", "pos"), tc(6, "red", "pos"),
                           tc(5, "blue", "pos"), tc(7, "blue", "neg"), tc(9, "blue", "pos")});
    double old = information(5, 1);
    gsym_t le = cond(0, OPLE, nullptr);
    ex_count_t p, n;
    ASSERT_EQ(best_threshold(&le, pos, d, old, 5, 1, &p, &n), 6.0); // 4/0 on all the data
    double v = value(refinement(0), pos, d, g, old, 5, 1);
    EXPECT_EQ(form_text(refinement(0)), " color=blue temp<=5"); // 1/0 on the blue examples
    EXPECT_DOUBLE_EQ(v, 1 * old);
}

// A template whose search finds no value (no example has the attribute) gets an empty value
// and counts 0/0.
TEST_F(Scoring, NoValueForTheWildcard) {
    DATA *d = ws::dataset({tc(1, nullptr, "pos"), tc(2, nullptr, "neg")});
    double v = value(refinement(7), pos, d, u, information(1, 1), 1, 1);
    EXPECT_EQ(v, 0);
    gsym_t *g = vref(gsym_t, refinement(7), 0);
    EXPECT_EQ(g->value.nom, nullptr);
    EXPECT_EQ(g->value.num, 0);
}

// The wildcard trace at the most detailed level announces the form first.
TEST_F(Scoring, WildcardTraceAtDbg1) {
    DATA *d = ws::dataset({tc(1, nullptr, "pos"), tc(2, nullptr, "neg")});
    std::string out = traced(DBG1, [&] { value(refinement(5), pos, d, u, 1.0, 1, 1); });
    EXPECT_EQ(out.rfind("// wildcard values in  temp>='*' body_conds\n// finding threshold", 0), 0u)
        << out;
}

TEST_F(Scoring, OperatorWithoutSearchIsFatal) {
    DATA *d = ws::dataset({tc(1, nullptr, "pos")});
    vec_t *r = refinement(4);
    vref(gsym_t, r, 0)->op = (operator_t)7;
    EXPECT_EXIT(value(r, pos, d, u, 0, 1, 0), testing::ExitedWithCode(1),
                "fatal: unimplemented use of '\\?' in grammar");
}

} // namespace
