// Tests of the description length: the worked bit costs of bodies, subsets and exceptions,
// the class prior under each ordering, the single-precision log arguments, the deletion test
// of one rule, the bits a rule saves, and the deletion sweep with its trace and recount.
#include <gtest/gtest.h>
#include <math.h>
#include <string>
#include "extras.h"
#include "fit.h"
#include "gramaux.h"
#include "intern.h"
#include "mdb_names.h"
#include "mdl.h"
#include "model.h"
#include "fixture.h"
#include "trace.h"

namespace {

symbol_t *cls(const char *name) {
    return intern(name);
}

gsym_t cond_eq(const char *color) {
    return ws::cond(0, OPEQ, intern(color));
}

gsym_t cond_le(float x) {
    return ws::cond(1, OPLE, nullptr, x);
}

using ws::form;

// A body of k conditions, optionally with a nonterminal in front.
vec_t *body(int k, bool nonterminal = false) {
    vec_t *f = new_vec(gsym_t);
    if (nonterminal) {
        gsym_t nt = {};
        nt.nonterm = intern("cond");
        ext_vec(gsym_t, f, &nt);
    }
    for (int i = 0; i < k; i++) {
        gsym_t g = cond_le((float)i);
        ext_vec(gsym_t, f, &g);
    }
    return f;
}

rule_t rule(const char *cl, vec_t *antec, ex_count_t p = 0, ex_count_t n = 0) {
    rule_t r = {cls(cl), antec, p, n, nullptr};
    return r;
}

vec_t *ruleset(std::initializer_list<rule_t> rs) {
    return ws::vec_of(rs);
}

struct group {
    int count;
    const char *color;
    float length;
    const char *cl;
};

// count examples of each group, weight 1, in the order given.
DATA *dataset(std::initializer_list<group> groups) {
    DATA *d = new_vec(example_t);
    for (const group &g : groups)
        for (int i = 0; i < g.count; i++) {
            example_t e = {};
            e.inst = new_vec(aval_t);
            aval_t c = {}, l = {}, w = {};
            c.kind = SYMBOL;
            c.u.nom = intern(g.color);
            l.kind = CONTINUOUS;
            l.u.num = g.length;
            w.kind = MISSING_VALUE;
            ext_vec(aval_t, e.inst, &c);
            ext_vec(aval_t, e.inst, &l);
            ext_vec(aval_t, e.inst, &w);
            e.lab.nom = cls(g.cl);
            e.wt = 1;
            ext_vec(example_t, d, &e);
        }
    return d;
}

// Classes a, b, c (indices 0, 1, 2), the schema color, length, words, a grammar of ten
// conditions, and the learner's settings at their defaults.
class Mdl : public testing::Test {
  protected:
    void SetUp() override {
        if (!Classes) {
            make_schema();
            Classes = new_vec(atom_t);
            for (const char *c : {"a", "b", "c"}) {
                atom_t a = {intern(c), 0};
                a.nom->kind = CLASS;
                a.nom->index = vmax(Classes);
                ext_vec(atom_t, Classes, &a);
            }
        }
        N_eff_terms = 10;
        set_class_counts(12, 88, 0);
    }
    void TearDown() override {
        MDL_theory_factor = 1.0;
        FP_cost = FN_cost = 1.0;
        Class_ordering = INCFREQ;
    }
    static void set_class_counts(ex_count_t a, ex_count_t b, ex_count_t c) {
        DATA *none = new_vec(example_t);
        count_classes(none);
        free_vec(none);
        Class_counts[0] = a;
        Class_counts[1] = b;
        Class_counts[2] = c;
    }
};

TEST_F(Mdl, FormDlenOfOneToFourConditions) {
    const double bits[] = {0, 2.34498, 4.10964, 5.86338, 6.85475};
    for (int k = 0; k <= 4; k++) {
        EXPECT_NEAR(form_dlen(body(k)), bits[k], 5e-6) << k << " conditions";
        EXPECT_EQ(form_dlen(body(k, true)), form_dlen(body(k))) << "a nonterminal is no condition";
    }
    MDL_theory_factor = 2;
    for (int k = 0; k <= 4; k++) EXPECT_NEAR(form_dlen(body(k)), 2 * bits[k], 1e-5) << k;
}

TEST_F(Mdl, FormDlenAddsTheLengthOfTheCountFromThreeConditionsOn) {
    // Half the bits of the count and of the subset of the 10 conditions, term by term:
    // Two conditions: log2 2 = 1 is not above 1, so only the count and the subset are paid,
    //   0.5 (1 + -2 log2 0.2 - 8 log2 0.8) = 0.5 (1 + 4.6438562 + 2.5754248) = 4.1096405.
    // Three: log2 3 = 1.5849625 is above 1, so the length of the count, 2 log2 1.5849625 =
    // 1.3288974, is paid as well,
    //   0.5 (1.5849625 + 1.3288974 - 3 log2 0.3 - 7 log2 0.7)
    //   = 0.5 (1.5849625 + 1.3288974 + 5.2108968 + 3.6020122) = 5.8633845.
    // The logarithms of 0.2, 0.3 and 1.5849625 are of their single-precision values, which
    // lowers the results by 2.1e-8 and 9.8e-8: the constants carry that rounding.
    EXPECT_NEAR(form_dlen(body(2)), 4.10964045293898, 1e-12);
    EXPECT_NEAR(form_dlen(body(3)), 5.863384355688021, 1e-12);
}

TEST(SubsetDlen, WorkedValuesAndEmptyTerms) {
    EXPECT_NEAR(subset_dlen(10, 2, 0.2), 7.21928, 5e-6);
    EXPECT_EQ(subset_dlen(10, 0, 0), 0);
    EXPECT_EQ(subset_dlen(0, 0, 0), 0);
    EXPECT_EQ(subset_dlen(10, 10, 1), 0); // every item an exception: nothing to say
    EXPECT_EQ(subset_dlen(10, 3, -0.5), -7 * log2_of(1.5));
    EXPECT_EQ(subset_dlen(10, 3, 1.5), -3 * log2_of((float)1.5));
}

TEST(SubsetDlen, OnlyTheExceptionRateIsRoundedToSinglePrecision) {
    // 0.1 and 0.9 are not single-precision numbers, so either rounding shows in the last bits.
    EXPECT_EQ(subset_dlen(1, 1, 0.1), -log2_of(0.1f));
    EXPECT_NE(subset_dlen(1, 1, 0.1), -log2_of(0.1));
    EXPECT_EQ(subset_dlen(1, 0, 0.1), -log2_of(0.9));
    EXPECT_NE(subset_dlen(1, 0, 0.1), -log2_of(1 - 0.1f));
}

TEST_F(Mdl, DataDlenCodesTheLargerSubsetFirst) {
    // Uncovered is the larger subset: it is coded with the prior-based rate.
    EXPECT_NEAR(data_dlen(cls("a"), 10, 90, 1, 2), 25.3106, 5e-5);
    // Covered is the larger subset: its 2 false positives at the rate 0.12 * 3 / 90 (16.440415
    // bits), the count log2 101 (6.658211), then the 1 false negative of 10 at 1/10 (4.689956).
    EXPECT_NEAR(data_dlen(cls("a"), 90, 10, 2, 1), 27.78858285769482, 1e-12);
    // An empty uncovered subset adds nothing: 1 of 10 at 0.012 (6.537575) and log2 11 (3.459432).
    EXPECT_NEAR(data_dlen(cls("a"), 10, 0, 1, 0), 9.997006867734513, 1e-12);
    // Nor does an empty covered one: 1 of 10 at 0.088 (4.702401) and log2 11.
    EXPECT_NEAR(data_dlen(cls("a"), 0, 10, 0, 1), 8.16183272695559, 1e-12);
}

TEST_F(Mdl, DataDlenWeighsTheErrorsByTheirCosts) {
    double unit = data_dlen(cls("a"), 10, 90, 1, 2);
    FP_cost = 2;
    double fp2 = data_dlen(cls("a"), 10, 90, 1, 2);
    EXPECT_NE(fp2, unit);
    // The weighted errors are 1 * 2 + 2 * 1 = 4: the 2 false negatives of 90 at 0.88 * 4 / 90
    // (14.417701 bits), log2 101 (6.658211), and the false positive, now weighing 2, of 10 at
    // its own rate 1/10 (7.859881).
    EXPECT_NEAR(fp2, 28.93579379366148, 1e-12);
}

TEST_F(Mdl, ThePriorCountsTheClassesStillToBeLearned) {
    // Class b of 50, 12, 38: after it in the order come b and c (12 of 50); unordered, all
    // classes count (12 of 100), which is the prior of the worked example.
    set_class_counts(50, 12, 38);
    Class_ordering = UNORDERED;
    EXPECT_NEAR(data_dlen(cls("b"), 10, 90, 1, 2), 25.3106, 5e-5);
    Class_ordering = INCFREQ;
    double ordered = data_dlen(cls("b"), 10, 90, 1, 2);
    set_class_counts(24, 76, 0);
    EXPECT_EQ(ordered, data_dlen(cls("a"), 10, 90, 1, 2));
    EXPECT_GT(fabs(ordered - 25.3106), 0.01);
}

TEST_F(Mdl, ThePriorOfAClassWithNoWeightLeftIsZero) {
    set_class_counts(12, 88, 0);
    // The uncovered 10 at the rate (1 - 0) * 1 / 10 (4.689956 bits) and log2 11 (3.459432).
    EXPECT_NEAR(data_dlen(cls("c"), 0, 10, 0, 1), 8.149387533032279, 1e-12);
}

TEST_F(Mdl, DataDlenOfAnEmptyCountIsACallerError) {
    EXPECT_DEATH(data_dlen(cls("a"), 0, 0, 0, 0), "cov>0 \\|\\| uncov>0");
}

TEST_F(Mdl, DeleteAndUpdateOfARuleThatReceivedNothing) {
    rule_t r = rule("a", body(1));
    ex_count_t cov = 10, uncov = 90, fp = 1, fn = 2;
    double c = -1;
    EXPECT_TRUE(delete_and_update(&r, &c, &cov, &uncov, &fp, &fn));
    EXPECT_DOUBLE_EQ(c, form_dlen(body(1)));
    EXPECT_EQ(cov, 10);
    EXPECT_EQ(uncov, 90);
    EXPECT_EQ(fp, 1);
    EXPECT_EQ(fn, 2);
    // Deleting a rule of no cost saves 0 bits, which is enough.
    MDL_theory_factor = 0;
    EXPECT_TRUE(delete_and_update(&r, &c, &cov, &uncov, &fp, &fn));
    EXPECT_EQ(c, 0);
}

struct deletion_case {
    const char *what;
    ex_count_t nposx, nnegx;
    double fp_cost;
    bool deleted;
};

class DeleteAndUpdate : public Mdl, public testing::WithParamInterface<deletion_case> {};

// Every case costs bits when deleted, so only the rule's error rate can delete it.
TEST_P(DeleteAndUpdate, ARuleThatCostsBitsGoesOnlyAtAnErrorRateOfOneHalf) {
    const deletion_case &t = GetParam();
    set_class_counts(50, 50, 0);
    FP_cost = t.fp_cost;
    rule_t r = rule("a", body(1), t.nposx, t.nnegx);
    ex_count_t cov = 10, uncov = 90, fp = 3, fn = 0;
    double c = 0;
    EXPECT_EQ(delete_and_update(&r, &c, &cov, &uncov, &fp, &fn), t.deleted) << t.what;
    EXPECT_LT(c, 0) << t.what;
    ex_count_t both = t.nposx + t.nnegx;
    EXPECT_EQ(cov, t.deleted ? 10 - both : 10) << t.what;
    EXPECT_EQ(uncov, t.deleted ? 90 + both : 90) << t.what;
    EXPECT_EQ(fp, t.deleted ? 3 - t.nnegx : 3) << t.what;
    EXPECT_EQ(fn, t.deleted ? t.nposx : 0) << t.what;
    EXPECT_EQ(r.nposx, t.nposx) << "the rule itself is not touched";
}

INSTANTIATE_TEST_SUITE_P(
    Rates, DeleteAndUpdate,
    testing::Values(deletion_case{"3/3", 3, 3, 1, true}, deletion_case{"3/2", 3, 2, 1, false},
                    deletion_case{"4/2, false positives count twice", 4, 2, 2, true},
                    deletion_case{"5/2, false positives count twice", 5, 2, 2, false}));

// Six positives that only the colour rules see, five more of short length, and negatives.
DATA *mixed() {
    return dataset(
        {{3, "blue", 1, "a"}, {3, "blue", 9, "b"}, {8, "red", 2, "a"}, {20, "green", 9, "b"}});
}

TEST_F(Mdl, CombinedDlenCountsTheRulesetAndAddsTheBodies) {
    vec_t *rules = ruleset({rule("a", form({cond_le(5)}), 99, 99)});
    double bits = combined_dlen(rules, cls("a"), mixed());
    EXPECT_EQ(vref(rule_t, rules, 0)->nposx, 11);
    EXPECT_EQ(vref(rule_t, rules, 0)->nnegx, 0);
    EXPECT_DOUBLE_EQ(bits, data_dlen(cls("a"), 11, 23, 0, 0) + form_dlen(body(1)));
}

TEST_F(Mdl, AnEmptyDatasetHasNoExceptionsToSend) {
    DATA *none = new_vec(example_t);
    vec_t *rules = ruleset({rule("a", body(1)), rule("a", body(3))});
    EXPECT_DOUBLE_EQ(combined_dlen(rules, cls("a"), none), form_dlen(body(1)) + form_dlen(body(3)));
    EXPECT_EQ(combined_dlen(ruleset({}), cls("a"), none), 0);
    // A body judged on no example costs its bits and saves none.
    EXPECT_NEAR(relative_compression(body(2), cls("a"), ruleset({}), 0, none), -form_dlen(body(2)),
                1e-12);
}

TEST_F(Mdl, RelativeCompressionOfANewLastRule) {
    DATA *d = mixed();
    EXPECT_NEAR(relative_compression(form({cond_eq("purple")}), cls("a"), ruleset({}), 0, d),
                -form_dlen(body(1)), 1e-12);
    EXPECT_GT(relative_compression(form({cond_le(5)}), cls("a"), ruleset({}), 0, d), 10);
    // Behind a rule that took the blue examples, only the red ones reach the new rule.
    vec_t *rules = ruleset({rule("a", form({cond_eq("blue")}), 3, 3)});
    DATA *rest = dataset({{8, "red", 2, "a"}, {20, "green", 9, "b"}});
    double behind = relative_compression(form({cond_le(5)}), cls("a"), rules, 1, rest);
    EXPECT_GT(behind, 10);
    EXPECT_NE(behind, relative_compression(form({cond_le(5)}), cls("a"), ruleset({}), 0, rest));
}

TEST_F(Mdl, ARuleThatMakesALaterOneIdleSavesThatRulesBody) {
    // Rule 1 (length <= 5) takes only what rule 0 leaves; replacing rule 0 by a body that
    // covers everything short leaves rule 1 nothing, and deleting it saves its body.
    vec_t *rules = ruleset({rule("a", form({cond_eq("blue")})), rule("a", form({cond_le(5)}))});
    DATA *d = mixed();
    vec_t *wide = form({cond_le(5)});
    double with_idle = relative_compression(wide, cls("a"), rules, 0, d);
    EXPECT_EQ(vref(rule_t, rules, 1)->nposx, 0) << "left as recounted with the replacement";
    EXPECT_EQ(vref(rule_t, rules, 1)->nnegx, 0);
    // Without rule 0, rule 1 takes the same examples as the replacement: no exceptions
    // change, so the replacement saves exactly the idle rule's body minus its own.
    EXPECT_NEAR(with_idle, 0, 1e-9);
}

TEST_F(Mdl, ReduceDlenDeletesTheLastRuleWithoutRecounting) {
    vec_t *rules =
        ruleset({rule("a", form({cond_le(5)}), 99, 99), rule("a", form({cond_eq("purple")}))});
    testing::internal::CaptureStdout();
    reduce_dlen(rules, cls("a"), mixed());
    std::string out = testing::internal::GetCapturedStdout();
    char saving[64];
    snprintf(saving, sizeof saving, "%g", form_dlen(body(1)));
    EXPECT_EQ(out, std::string("// reduce_dlen: 34 examples, 2 rules\n"
                               "// deleting r2 of 2 [saving ") +
                       saving + " bits]: a :- color=purple (0/0).\n");
    ASSERT_EQ(vmax(rules), 1);
    EXPECT_EQ(vref(rule_t, rules, 0)->nposx, 11) << "the counts are refreshed first";
    EXPECT_EQ(vref(rule_t, rules, 0)->nnegx, 0);
}

TEST_F(Mdl, ReduceDlenRecountsWhenAnEarlierRuleGoes) {
    // The blue rule has an error rate of one half; once it goes, the rule after it also
    // takes the three short blue positives.
    vec_t *rules = ruleset({rule("a", form({cond_eq("blue")})), rule("a", form({cond_le(5)}))});
    testing::internal::CaptureStdout();
    reduce_dlen(rules, cls("a"), mixed());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("// reduce_dlen: 34 examples, 2 rules\n// deleting r1 of 2 [saving "), 0u)
        << out;
    EXPECT_NE(out.find(" bits]: a :- color=blue (3/3).\n"), std::string::npos) << out;
    ASSERT_EQ(vmax(rules), 1);
    rule_t *left = vref(rule_t, rules, 0);
    EXPECT_EQ(left->antec->max, 1);
    EXPECT_EQ(left->nposx, 11);
    EXPECT_EQ(left->nnegx, 0);
}

TEST_F(Mdl, ReduceDlenKeepsRulesThatSaveBitsAndIsSilentBelowSummary) {
    vec_t *rules = ruleset({rule("a", form({cond_le(5)}))});
    Trace_level = NONE;
    testing::internal::CaptureStdout();
    reduce_dlen(rules, cls("a"), mixed());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    Trace_level = SUMM;
    EXPECT_EQ(vmax(rules), 1);
    // Both rules go: the sweep walks from the last, and the last left is then the first.
    vec_t *idle = ruleset({rule("a", form({cond_eq("purple")})), rule("a", form({cond_eq("x")}))});
    testing::internal::CaptureStdout();
    reduce_dlen(idle, cls("a"), mixed());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("// deleting r2 of 2"), std::string::npos) << out;
    EXPECT_NE(out.find("// deleting r1 of 1"), std::string::npos) << out;
    EXPECT_EQ(vmax(idle), 0);
}

} // namespace
