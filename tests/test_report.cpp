// The report's counts and the learner's progress reports: the class by class matrix follows
// the concept's strategy (the classifier's own decisions), the rule counts follow the first
// covering rule, and model reports where it stands without changing what it learns.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "learn_util.h"
#include "progress.h"
#include "report.h"

static concept_t *ruleset_of(const char *text) {
    FILE *fp = fmemopen((void *)text, strlen(text), "r");
    concept_t *c = ld_concept(fp);
    fclose(fp);
    return c;
}

// x from 0 to 9: a below 5, b from 5 on. Rule 1 (a, x <= 7) and rule 2 (b, x >= 3) both
// cover 3..7; rule 2 is the more confident, so under use_best_rule it decides them.
TEST(Report, MatrixFollowsTheStrategyAndRuleCountsTheFirstRule) {
    for (int best = 0; best < 2; best++) {
        SCOPED_TRACE(best ? "use_best_rule" : "ordered");
        reset_library();
        DATA *d = load_problem("a, b.\nx: continuous.\n", run_of("a", 0, 5) + run_of("b", 5, 5));
        concept_t *c = ruleset_of(best ? "a 1 5 IF x <= 7 .\nb 9 0 IF x >= 3 .\na 0 0 IF .\n.\n"
                                         "use_best_rule\n"
                                       : "a 1 5 IF x <= 7 .\nb 9 0 IF x >= 3 .\na 0 0 IF .\n.\n");
        class_confusion_t m;
        class_confusion(c, d, &m);
        ASSERT_EQ(m.classes.size(), 2u);
        std::vector<double> want(4, 0.0);
        for (int i = 0; i < vmax(d); i++) {
            example_t *ex = vref(example_t, d, i);
            want[(size_t)class_index(ex->lab.nom) * 2 +
                 (size_t)class_index(classify(c, ex->inst))]++;
        }
        EXPECT_EQ(m.cell, want);
        EXPECT_EQ(m.at(1, 1), best ? 5 : 2); // b examples 5, 6, 7 go to rule 1 in the list
        rule_counts_t g = data_rule_counts(c, d, "training");
        EXPECT_EQ(g.pos, (std::vector<double>{5, 2, 0}));
        EXPECT_EQ(g.neg, (std::vector<double>{3, 0, 0}));
        release_concept(c);
    }
    reset_library();
}

// A class that a rule names but the class list lacks gets a column of its own.
TEST(Report, RuleOfAnUnknownClassPredictsInAColumnOfItsOwn) {
    reset_library();
    DATA *d = load_problem("a, b.\nx: continuous.\n", run_of("a", 0, 5) + run_of("b", 5, 5));
    concept_t *c = ruleset_of("zz 1 0 IF x <= 2 .\nb 0 0 IF .\n.\n");
    class_confusion_t m;
    class_confusion(c, d, &m);
    ASSERT_EQ(m.classes.size(), 3u);
    EXPECT_STREQ(m.classes[2]->name, "zz");
    EXPECT_EQ(m.at(0, 2), 3);
    EXPECT_EQ(m.at(0, 1), 2);
    EXPECT_EQ(m.at(1, 1), 5);
    std::string page = report_page("t", c, d, nullptr);
    EXPECT_NE(page.find("accuracy 50.00% (5 of 10 examples)"), std::string::npos);
    release_concept(c);
    reset_library();
}

static std::vector<progress_t> Reports;
static void collect(const progress_t *p) {
    Reports.push_back(*p);
}

TEST(Progress, ModelReportsWhereItStandsAndLearnsTheSame) {
    std::string plain, reported;
    for (int hook = 0; hook < 2; hook++) {
        reset_library();
        DATA *d = load_problem("a, b, c.\nx: continuous.\n",
                               run_of("a", 0, 10) + run_of("b", 10, 3) + run_of("c", 13, 7));
        Reports.clear();
        Progress_hook = hook ? collect : nullptr;
        set_trace_level(NONE);
        concept_t *c = model(d);
        (hook ? reported : plain) = hyp_text(c);
        if (hook) {
            ASSERT_GE(Reports.size(), 3u);
            EXPECT_EQ(Reports.front().klass, 0);
            EXPECT_TRUE(Reports.back().done);
            EXPECT_EQ(Reports.back().rules, vmax(c->rules));
            int klass = 0;
            for (const progress_t &p : Reports) {
                EXPECT_GE(p.klass, klass);
                klass = p.klass;
                EXPECT_LE(p.rules, vmax(c->rules));
                if (p.klass) {
                    EXPECT_EQ(p.n_classes, 2);
                }
            }
            EXPECT_EQ(klass, 2);
            // Class b (3 examples) is learned first: its first step has all 3 to cover.
            EXPECT_STREQ(Reports[1].class_name, "b");
            EXPECT_EQ(Reports[1].to_cover, 3);
            // fit on its own, outside model, reports nothing.
            size_t n = Reports.size();
            vec_t *rules = fit(d, class_of_index(0));
            EXPECT_EQ(Reports.size(), n);
            for (int i = 0; i < vmax(rules); i++) free_rule(vref(rule_t, rules, i));
            free_vec(rules);
        }
        release_concept(c);
    }
    Progress_hook = nullptr;
    set_trace_level(SUMM);
    EXPECT_EQ(plain, reported);
    reset_library();
}

TEST(Progress, TextAndGate) {
    char buf[200];
    progress_t p = {};
    p.klass = 2;
    p.n_classes = 3;
    p.class_name = "c1";
    p.rules = 7;
    p.to_cover = 1234;
    p.pass = 1;
    p.n_passes = 2;
    p.elapsed = 3.25;
    format_progress(buf, sizeof buf, &p);
    EXPECT_STREQ(buf, "class 2 of 3 (c1), pass 1 of 2: 7 rules, 1234 to cover, 3.2 s");
    p.pass = 0;
    p.rules = 1;
    p.to_cover = 2.5;
    format_progress(buf, sizeof buf, &p);
    EXPECT_STREQ(buf, "class 2 of 3 (c1), covering pass: 1 rule, 2.5 to cover, 3.2 s");
    p.estimating = 1;
    format_progress(buf, sizeof buf, &p);
    EXPECT_STREQ(buf, "ordering classes, class 2 of 3 (c1): 1 rule, 2.5 to cover, 3.2 s");
    p.done = 1;
    format_progress(buf, sizeof buf, &p);
    EXPECT_STREQ(buf, "learned 1 rule in 3.2 s");

    // Shown: the first, one a quarter second after the last shown, and the last.
    const struct {
        double t;
        int done, due;
    } steps[] = {{0.0, 0, 1}, {0.1, 0, 0}, {0.24, 0, 0}, {0.3, 0, 1}, {0.5, 0, 0}, {0.51, 1, 1}};
    progress_gate_t g = {};
    for (const auto &s : steps) {
        p.elapsed = s.t;
        p.done = s.done;
        EXPECT_EQ(progress_due(&g, &p, 0.25), s.due) << s.t;
    }
}
