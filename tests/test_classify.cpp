// Tests of classification under both strategies, the evidence for one class, the recount of
// a concept with its new default, and the error rate.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "concept.h"
#include "mdb_count.h"
#include "fixture.h"

using namespace ws;

namespace {

struct Classify : testing::Test {
    void SetUp() override {
        set_classes({"a", "b", "c"});
        set_schema({{"color", SYMBOL}, {"size", CONTINUOUS}});
    }
    // color = v
    static vec_t *is(const char *v) { return form({cond(0, OPEQ, val(v))}); }
    static vec_t *bigger(float x) { return form({cond(1, OPGE, nullptr, x)}); }
    static concept_t *make_concept(strategy_t res, std::vector<rule_t> rules, const char *def,
                                   float p = 0, float n = 0) {
        concept_t *c = new concept_t{};
        c->res = res;
        c->rules = new_vec(rule_t);
        for (rule_t &r : rules) ext_vec(rule_t, c->rules, &r);
        if (def) c->def = new atom_t{cls(def), 0};
        c->nposx = p;
        c->nnegx = n;
        return c;
    }
    static rule_t rule(const char *cl, vec_t *body, float p, float n) {
        return rule_t{cls(cl), body, p, n, nullptr};
    }
    static vec_t *inst(const char *color, double size) {
        return example({sym(color), num(size)}, "a").inst;
    }
};

TEST_F(Classify, FirstCoveringRuleDecides) {
    concept_t *c = make_concept(
        FIRST,
        {rule("a", is("blue"), 5, 1), rule("b", bigger(2), 7, 2), rule("c", is("red"), 9, 0)}, "c",
        3, 4);
    ex_count_t p, n;
    EXPECT_EQ(classify_counts(c, inst("red", 3), &p, &n), cls("b")); // rules 2 and 3 cover
    EXPECT_EQ(p, 7);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(classify(c, inst("red", 1)), cls("c"));
    EXPECT_EQ(classify_counts(c, inst("green", 1), &p, &n), cls("c")); // the default
    EXPECT_EQ(p, 3);
    EXPECT_EQ(n, 4);
}

TEST_F(Classify, MostConfidentRuleDecides) {
    struct {
        float p1, n1, p2, n2;
        const char *want;
    } cases[] = {
        {9, 1, 4, 0, "a"}, // 10/12 and 5/6 are equal: the earlier rule
        {9, 1, 5, 0, "b"}, // 6/7 is greater
        {0, 0, 1, 1, "a"}, // 1/2 and 2/4
        {0, 1, 0, 0, "b"}, // 1/3 and 1/2
    };
    for (auto &k : cases) {
        concept_t *c = make_concept(
            BEST, {rule("a", is("red"), k.p1, k.n1), rule("b", bigger(2), k.p2, k.n2)}, "c", 6, 1);
        ex_count_t p, n;
        EXPECT_EQ(classify_counts(c, inst("red", 3), &p, &n), cls(k.want)) << k.p1 << "/" << k.n1;
        EXPECT_EQ(p, k.want[0] == 'a' ? k.p1 : k.p2);
        EXPECT_EQ(classify_counts(c, inst("blue", 1), &p, &n), cls("c"));
        EXPECT_EQ(p, 6);
        EXPECT_EQ(n, 1);
    }
}

// The deciding-rule routines answer positions, -1 when no rule qualifies; a class restricts
// the rules considered, and the first-rule form starts at a given position.
TEST_F(Classify, DecidingRule) {
    concept_t *c = make_concept(BEST,
                                {rule("b", is("red"), 4, 4), rule("a", bigger(2), 7, 2),
                                 rule("a", is("red"), 9, 0), rule("b", bigger(6), 1, 0)},
                                "c");
    struct {
        const char *color;
        double size;
        const char *cl;
        int from, first, best;
    } cases[] = {
        {"red", 3, nullptr, 0, 0, 2},  // rules 0 1 2 cover; 10/11 is the most confident
        {"red", 3, nullptr, 1, 1, 2},  // the first-rule form from position 1
        {"red", 3, "b", 0, 0, 0},      // only rules of class b
        {"red", 7, "b", 0, 0, 3},      // 2/3 beats 5/10
        {"red", 3, nullptr, 3, -1, 2}, // nothing covers from position 3 on
        {"blue", 1, nullptr, 0, -1, -1}, {"blue", 7, "c", 0, -1, -1}, // no rule of the class
    };
    for (auto &k : cases) {
        vec_t *x = inst(k.color, k.size);
        symbol_t *cl = k.cl ? cls(k.cl) : nullptr;
        EXPECT_EQ(first_covering_rule(c->rules, k.from, x, cl), k.first) << k.color << k.size;
        EXPECT_EQ(best_covering_rule(c->rules, x, cl), k.best) << k.color << k.size;
        c->res = FIRST;
        if (k.from == 0) {
            EXPECT_EQ(deciding_rule(c, x, cl), k.first);
        }
        c->res = BEST;
        EXPECT_EQ(deciding_rule(c, x, cl), k.best);
    }
}

// Without a default rule an uncovered instance gets no class.
TEST_F(Classify, NoDefaultRule) {
    concept_t *c = make_concept(FIRST, {rule("a", is("red"), 1, 0)}, nullptr);
    ex_count_t p = 9, n = 9;
    EXPECT_EQ(classify_counts(c, inst("blue", 0), &p, &n), nullptr);
    EXPECT_EQ(p, 0);
    c->res = BEST;
    EXPECT_EQ(classify_counts(c, inst("blue", 0), &p, &n), nullptr);
    EXPECT_EQ(class_counts(c, inst("blue", 0), cls("a"), &p, &n), 0);
}

TEST_F(Classify, EvidenceForOneClass) {
    concept_t *first = make_concept(
        FIRST, {rule("b", is("red"), 4, 4), rule("a", bigger(2), 7, 2), rule("a", is("red"), 9, 0)},
        "c", 3, 5);
    ex_count_t p, n;
    testing::internal::CaptureStderr();
    // The earlier rule of class b is not considered.
    EXPECT_EQ(class_counts(first, inst("red", 1), cls("a"), &p, &n), 1);
    EXPECT_EQ(p, 9);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(class_counts(first, inst("blue", 1), cls("c"), &p, &n), 1); // the default
    EXPECT_EQ(p, 3);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(class_counts(first, inst("blue", 1), cls("b"), &p, &n), 0); // crossed over
    EXPECT_EQ(p, 5);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: hyp-predict -V should not be used on rulesets with ordered classes\n");

    first->res = BEST;
    EXPECT_EQ(class_counts(first, inst("red", 3), cls("a"), &p, &n), 1); // 10/11 beats 8/11
    EXPECT_EQ(p, 9);
    EXPECT_EQ(class_counts(first, inst("blue", 3), cls("a"), &p, &n), 1);
    EXPECT_EQ(p, 7);
    EXPECT_EQ(class_counts(first, inst("blue", 1), cls("a"), &p, &n), 0);
    EXPECT_EQ(p, 5);
    EXPECT_EQ(n, 3);

    // Equal confidence (10/12 and 5/6): the earlier rule of the class.
    concept_t *tie = make_concept(
        BEST, {rule("a", is("red"), 9, 1), rule("b", is("red"), 50, 0), rule("a", bigger(2), 4, 0)},
        "b");
    EXPECT_EQ(class_counts(tie, inst("red", 3), cls("a"), &p, &n), 1);
    EXPECT_EQ(p, 9);
    EXPECT_EQ(n, 1);
}

DATA *sample_data() {
    // color, size, class, weight
    return dataset({example({sym("red"), num(1)}, "a", 2), example({sym("red"), num(5)}, "b"),
                    example({sym("blue"), num(5)}, "b", 0.5f), example({sym("green"), num(1)}, "c"),
                    example({sym("blue"), num(1)}, "a"), example({sym("green"), num(7)}, "a", 3)});
}

TEST_F(Classify, RecountDecisionList) {
    DATA *d = sample_data();
    concept_t *c =
        make_concept(FIRST, {rule("a", is("red"), 0, 0), rule("b", bigger(4), 0, 0)}, "a", 99, 99);
    count_concept(c, d);
    rule_t *r = vbase<rule_t>(c->rules);
    EXPECT_EQ(r[0].nposx, 2); // red: a (2) and b (1)
    EXPECT_EQ(r[0].nnegx, 1);
    EXPECT_EQ(r[1].nposx, 0.5f); // size >= 4 among the rest: b (0.5), a (3)
    EXPECT_EQ(r[1].nnegx, 3);
    EXPECT_EQ(c->def->nom, cls("c")); // the last class
    EXPECT_EQ(c->nposx, 1);           // uncovered: c (1) and a (1)
    EXPECT_EQ(c->nnegx, 1);
}

TEST_F(Classify, RecountUnorderedRules) {
    DATA *d = sample_data();
    std::vector<vec_t *> before;
    for (int i = 0; i < vmax(d); i++) before.push_back(at(d, i).inst);
    std::sort(before.begin(), before.end());
    concept_t *c =
        make_concept(BEST, {rule("a", is("red"), 0, 0), rule("b", bigger(4), 0, 0)}, "b");
    count_concept(c, d);
    rule_t *r = vbase<rule_t>(c->rules);
    EXPECT_EQ(r[0].nposx, 2); // each rule on the whole dataset
    EXPECT_EQ(r[0].nnegx, 1);
    EXPECT_EQ(r[1].nposx, 1.5f);
    EXPECT_EQ(r[1].nnegx, 3);
    EXPECT_EQ(c->def->nom, cls("a")); // uncovered: c (1) and a (1): the first class wins
    EXPECT_EQ(c->nposx, 1);
    EXPECT_EQ(c->nnegx, 1);
    std::vector<vec_t *> after;
    for (int i = 0; i < vmax(d); i++) after.push_back(at(d, i).inst);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);

    // Every example covered: the last class with 0/0.
    ext_vec(rule_t, c->rules, new rule_t(rule("c", form({}), 0, 0)));
    count_concept(c, d);
    EXPECT_EQ(c->def->nom, cls("c"));
    EXPECT_EQ(c->nposx, 0);
    EXPECT_EQ(c->nnegx, 0);
}

// The default is the concept's own atom, so a class list that grows later leaves it valid.
TEST_F(Classify, DefaultSurvivesAGrowingClassList) {
    DATA *d = sample_data();
    concept_t *c = make_concept(FIRST, {rule("a", is("red"), 0, 0)}, "a");
    count_concept(c, d);
    for (int i = 0; i < 100; i++) add_class(("later" + std::to_string(i)).c_str());
    EXPECT_EQ(c->def->nom, cls("c"));
    EXPECT_EQ(vref(atom_t, Classes, 2)->nom, cls("c"));
}

// Each example counts 1 in the row of its deciding rule (the default row last) and the
// column of its class; a label outside the class list is left out with one warning.
TEST_F(Classify, ConfusionMatrix) {
    DATA *d = sample_data();
    example_t e = example({sym("red"), num(5)}, "a");
    ext_vec(example_t, d, &e);
    e.lab = atom_t{nullptr, 2}; // a number label has no column
    ext_vec(example_t, d, &e);
    concept_t *c =
        make_concept(BEST, {rule("a", is("red"), 1, 9), rule("b", bigger(4), 5, 0)}, "c");
    struct {
        strategy_t res;
        std::vector<double> cells; // rows rule 1, rule 2, default; columns a b c
    } cases[] = {
        {FIRST, {2, 1, 0, 1, 1, 0, 1, 0, 1}},
        {BEST, {1, 0, 0, 2, 2, 0, 1, 0, 1}}, // red and size >= 4: rule 2 is more confident
    };
    for (auto &k : cases) {
        matrix_t m;
        init_matrix(&m, c);
        ASSERT_EQ(m.rows, 3);
        ASSERT_EQ(m.cols, 3);
        testing::internal::CaptureStderr();
        fill_matrix(c, d, k.res, &m);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "warning: 1 test examples with a class that is not in the class list were not "
                  "counted\n");
        EXPECT_EQ(m.cell, k.cells) << k.res;
    }
    matrix_t m;
    init_matrix(&m, c);
    fill_matrix(c, sample_data(), FIRST, &m);
    ex_count_t pos, neg;
    matrix_row_counts(&m, 2, cls("c"), &pos, &neg);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(neg, 1);
}

TEST_F(Classify, ErrorRate) {
    DATA *d = sample_data();
    concept_t *c =
        make_concept(FIRST, {rule("a", is("red"), 0, 0), rule("b", bigger(4), 0, 0)}, "c");
    // wrong: red/b (1), green 7 a (3), blue 1 a (1) of total 8.5
    EXPECT_DOUBLE_EQ(error_rate(c, d), 5.0 / 8.5);
    EXPECT_EQ(error_rate(c, dataset({})), 0.0);
}

} // namespace
