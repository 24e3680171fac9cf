// Tests of redundant conditions (positives kept exactly, the limit of added conditions,
// stop-listed values, ordered rules against independent ones) and of extended rules (the
// written file reads back as a concept of the same shape; each rule grows on its own data).
#include <string.h>
#include "learn_util.h"

namespace {

// Colour and shape of 14 examples: a is red squares, b red and green squares and a green
// circle, c blue circles.
const char *Names_text = "a, b, c.\ncol: red, green, blue.\nshape: sq, ci.\n";
const char *Data_text = "red, sq, a.\nred, sq, a.\nred, sq, a.\n"
                        "red, sq, b.\nred, sq, b.\ngreen, sq, b.\ngreen, sq, b.\ngreen, ci, b.\n"
                        "blue, ci, c.\nblue, ci, c.\nblue, ci, c.\n";

struct cond_spec {
    const char *attr;
    operator_t op;
    const char *value;
};

// A rule of class cl whose body holds the conditions, derived with the current grammar:
// each condition is the template of its attribute and operator, found among the refinements
// of the body so far, with the value put in.
rule_t rule_of(const char *cl, std::vector<cond_spec> conds) {
    rule_t r = {};
    r.conseq = intern(cl);
    r.antec = new_vec(gsym_t);
    r.deriv = new_vec(deriv_step_t);
    make_the_universe(r.conseq, r.antec);
    for (size_t k = 0; k < conds.size(); k++) {
        compute_designated_refinements(r.antec, r.deriv, Max_priority);
        int found = -1;
        for (int i = 0; i < n_designated_refinements() && found < 0; i++) {
            vec_t *f = refinement(i);
            if (vmax(f) != (int)k + 2 || form_size(f) != (int)k + 1) continue;
            gsym_t *g = vref(gsym_t, f, (int)k);
            if (g->attr_index == intern(conds[k].attr)->index && g->op == conds[k].op) found = i;
        }
        EXPECT_GE(found, 0) << conds[k].attr;
        copy_vec(gsym_t, r.antec, refinement(found));
        copy_vec(deriv_step_t, r.deriv, derivation(found));
        vref(gsym_t, r.antec, (int)k)->value.nom = intern(conds[k].value);
    }
    return r;
}

concept_t *concept_of(strategy_t res, std::vector<rule_t> rules) {
    concept_t *c = static_cast<concept_t *>(safe_calloc(1, sizeof(concept_t)));
    c->res = res;
    c->rules = new_vec(rule_t);
    for (rule_t &r : rules) ext_vec(rule_t, c->rules, &r);
    return c;
}

std::string rule_text(rule_t *r) {
    return printed([&](FILE *fp) { fshow_rule(fp, r); });
}

class Redundancy : public testing::Test {
  protected:
    DATA *data = nullptr;
    void SetUp() override {
        reset_library();
        data = load_problem(Names_text, Data_text);
    }
    void TearDown() override {
        set_trace_level(SUMM);
        reset_library();
    }
};

TEST_F(Redundancy, AddsWhatEveryCoveredPositiveShares) {
    rule_t r = rule_of("a", {{"col", OPEQ, "red"}});
    set_trace_level(LONG);
    testing::internal::CaptureStdout();
    add_rule_redundancy(&r, data);
    std::string out = testing::internal::GetCapturedStdout();
    // Every covered a is a square; no other value keeps all three.
    EXPECT_EQ(rule_text(&r), "a 3 2 IF col = red shape = sq .\n");
    EXPECT_NE(out.find("// 5 examples covered by rule\n// adding redundant conditions to (3/2):\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("// stop-listing red\n"), std::string::npos) << out;
    EXPECT_NE(out.find("// stop-listing sq\n"), std::string::npos) << out;
    EXPECT_EQ(Value_function, pos_cvg);
    free_rule(&r);
}

TEST_F(Redundancy, NoConditionWithoutAValue) {
    // With negated templates, col != W finds every value of the covered examples stop-listed;
    // the condition without a value would hold for every example and is not taken.
    reset_library();
    Eq_negations = 1;
    data = load_problem(Names_text, Data_text);
    rule_t r = rule_of("a", {{"col", OPEQ, "red"}, {"shape", OPEQ, "sq"}});
    add_rule_redundancy(&r, data);
    EXPECT_EQ(rule_text(&r), "a 3 2 IF col = red shape = sq .\n");
    free_rule(&r);
}

TEST_F(Redundancy, NoConditionThatLosesPartOfAPositive) {
    reset_library();
    data = load_problem(Names_text, std::string(Data_text) + "green, sq, a : 0.5.\n");
    rule_t r = rule_of("a", {{"shape", OPEQ, "sq"}});
    add_rule_redundancy(&r, data);
    EXPECT_EQ(rule_text(&r), "a 3.5 4 IF shape = sq .\n");
    free_rule(&r);
}

TEST_F(Redundancy, AtMostTwentyConditions) {
    // 25 attributes fk on which every example of a is yk: each one keeps every positive.
    std::string names = "a, b.\n", pos, neg;
    for (int k = 1; k <= 25; k++) {
        std::string i = std::to_string(k);
        names += "f" + i + ": y" + i + ", z" + i + ".\n";
        pos += "y" + i + ", ";
        neg += "z" + i + ", ";
    }
    reset_library();
    data = load_problem(names, pos + "a.\n" + pos + "a.\n" + neg + "b.\n");
    rule_t r = rule_of("a", {});
    add_rule_redundancy(&r, data);
    EXPECT_EQ(form_size(r.antec), 20);
    EXPECT_EQ(r.nposx, 2);
    free_rule(&r);
}

TEST_F(Redundancy, NoConditionTheRuleAlreadyHolds) {
    // The thresholds that keep every positive are chosen again on every pass; once the body
    // holds them, a candidate that repeats one adds nothing and the search ends.
    reset_library();
    data = load_problem("a, b.\nx: continuous.\n", run_of("a", 0, 5) + run_of("b", 5, 5));
    rule_t r = rule_of("a", {});
    set_trace_level(DBUG);
    testing::internal::CaptureStdout();
    add_rule_redundancy(&r, data);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rule_text(&r), "a 5 5 IF x <= 9 x >= 0 .\n");
    EXPECT_NE(out.find("// repeats a condition: "), std::string::npos) << out;
    free_rule(&r);
}

TEST_F(Redundancy, OrderedRulesSeeWhatEarlierRulesLeave) {
    const struct {
        int independent;
        strategy_t res;
        const char *second;
    } cases[] = {
        // b's squares that are not red: both green.
        {0, FIRST, "b 2 0 IF shape = sq col = green .\n"},
        // All squares: red and green b's tie, neither keeps all four.
        {1, FIRST, "b 4 3 IF shape = sq .\n"},
        {0, BEST, "b 4 3 IF shape = sq .\n"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.second);
        Force_independent_rules = k.independent;
        concept_t *c = concept_of(
            k.res, {rule_of("a", {{"col", OPEQ, "red"}}), rule_of("b", {{"shape", OPEQ, "sq"}})});
        add_redundancy(c, data);
        EXPECT_EQ(rule_text(vref(rule_t, c->rules, 0)), "a 3 2 IF col = red shape = sq .\n");
        EXPECT_EQ(rule_text(vref(rule_t, c->rules, 1)), k.second);
        free_concept(c);
    }
}

TEST_F(Redundancy, WildcardValueByPositiveCoverage) {
    const struct {
        const char *data;
        operator_t op;
        std::vector<cond_spec> body;
        const char *chosen;
    } cases[] = {
        {Data_text, OPEQ, {}, "green"},                     // three b's are green, two red
        {Data_text, OPEQ, {{"col", OPEQ, "green"}}, "red"}, // a value of the body is skipped
        {Data_text, OPNEQ, {}, "blue"},                     // not blue keeps all five b's
        {"blue, sq, a.\ngreen, sq, b.\nred, sq, b.\n",
         OPEQ,
         {},
         "green"}, // equal: the first seen wins
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.chosen);
        reset_library();
        data = load_problem(Names_text, k.data);
        rule_t r = rule_of("b", k.body);
        gsym_t g = {};
        g.attr_index = intern("col")->index;
        g.op = k.op;
        g.value.nom = intern("*");
        symbol_t *s = choose_wildcard(&g, intern("b"), data, r.antec);
        ASSERT_TRUE(s);
        EXPECT_STREQ(s->name, k.chosen);
        free_rule(&r);
    }
}

// ---- extended rules ----

TEST_F(Redundancy, ExtendedRulesReadBackAsTheSameShape) {
    const struct {
        strategy_t res;
        const char *last; // the extension of the rule for c
    } cases[] = {
        // Ordered: the circles that red and green leave are all c's.
        {FIRST, "c 3 0 IF shape = ci .\n"},
        // Unordered: c's rules start on all the data, where a green circle is a b.
        {BEST, "c 3 0 IF shape = ci col = blue .\n"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.last);
        concept_t *c = concept_of(k.res, {rule_of("a", {{"col", OPEQ, "red"}}),
                                          rule_of("b", {{"col", OPEQ, "green"}}),
                                          rule_of("c", {{"shape", OPEQ, "ci"}})});
        count_concept(c, data);
        std::string before = hyp_text(c);
        char *buf = nullptr;
        size_t len = 0;
        FILE *fp = open_memstream(&buf, &len);
        set_trace_level(LONG);
        testing::internal::CaptureStdout();
        extend_rules(fp, c, data);
        std::string out = testing::internal::GetCapturedStdout();
        set_trace_level(SUMM);
        fclose(fp);
        EXPECT_EQ(hyp_text(c), before); // the concept itself is unchanged
        EXPECT_EQ(out.find("// class offsets: 0 1 2\n") != std::string::npos, k.res == BEST) << out;
        std::string text(buf, len);
        EXPECT_NE(text.find(k.last), std::string::npos) << text;
        fp = fmemopen(buf, len, "r");
        concept_t *back = ld_concept(fp);
        fclose(fp);
        free(buf);
        EXPECT_EQ(vmax(back->rules), vmax(c->rules));
        EXPECT_EQ(back->res, c->res);
        ASSERT_TRUE(back->def && c->def);
        EXPECT_EQ(back->def->nom, c->def->nom);
        EXPECT_EQ(back->nposx, c->nposx);
        EXPECT_EQ(back->nnegx, c->nnegx);
        free_concept(back);
        free_concept(c);
    }
}

} // namespace
