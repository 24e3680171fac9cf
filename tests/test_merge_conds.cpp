// Tests of the merged display of rule bodies: a differential test against form_covers on
// random bodies (the merged body must cover exactly the instances the original covers) and
// the shape of the merged body.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <vector>
#include "fixture.h"
#include "mdb_count.h"
#include "merge-conds.h"

using namespace ws;

namespace {

struct MergeConds : testing::Test {
    void SetUp() override {
        set_classes({"a", "b"});
        set_schema({{"x", CONTINUOUS}, {"c", SYMBOL}, {"w", SET}});
    }
};

// A condition drawn from a small pool, so that a body of a dozen repeats and overlaps: order
// tests on x with thresholds 1 to 4 (and NaN), x = 2, c = red, c != blue, c = ?, w ~ k, w !~ k.
gsym_t random_condition() {
    const float thresholds[] = {1, 2, 3, 4, NAN};
    switch (random() % 8) {
    case 0:
        return cond(0, OPLE, nullptr, thresholds[random() % 5]);
    case 1:
        return cond(0, OPGE, nullptr, thresholds[random() % 5]);
    case 2:
        return cond(0, OPEQ, nullptr, 2);
    case 3:
        return cond(1, OPEQ, val("red"));
    case 4:
        return cond(1, OPNEQ, val("blue"));
    case 5:
        return cond(1, OPEQ, intern("?"));
    case 6:
        return cond(2, OPIN, val("k"));
    default:
        return cond(2, OPOUT, val("k"));
    }
}

// Every combination of x in {missing, NaN, 0.5, 1, ..., 4.5}, c in {missing, red, blue} and w in
// {missing, {}, {k}}.
std::vector<vec_t *> instances() {
    std::vector<aval_t> xs = {missing(), num(NAN)}, cs = {missing(), sym("red"), sym("blue")},
                        ws_ = {missing(), set({}), set({"k"})};
    for (int k = 1; k <= 9; k++) xs.push_back(num(k * 0.5));
    std::vector<vec_t *> out;
    for (const aval_t &x : xs)
        for (const aval_t &c : cs)
            for (const aval_t &w : ws_) out.push_back(vec_of({x, c, w}));
    return out;
}

TEST_F(MergeConds, MergedBodyCoversWhatTheBodyCovers) {
    intern("?")->kind = MISSING_MARK;
    std::vector<vec_t *> insts = instances();
    srandom(29);
    int merged_some = 0;
    for (int trial = 0; trial < 2000; trial++) {
        vec_t *body = new_vec(gsym_t), *merged = new_vec(gsym_t);
        for (int k = 0, n = 1 + (int)(random() % 12); k < n; k++) {
            gsym_t g = random_condition();
            ext_vec(gsym_t, body, &g);
            ext_vec(gsym_t, merged, &g);
        }
        merge_conditions(merged);
        merged_some += vmax(merged) < vmax(body);
        for (vec_t *inst : insts)
            ASSERT_EQ(form_covers(merged, inst), form_covers(body, inst)) << "trial " << trial;
        // At most one order test of each direction on x with a number threshold, and no
        // condition twice.
        const gsym_t *g = vbase<gsym_t>(merged);
        for (int i = 0; i < vmax(merged); i++)
            for (int k = 0; k < i; k++) {
                EXPECT_FALSE(same_condition(&g[i], &g[k]));
                if (g[i].op == g[k].op && (g[i].op == OPLE || g[i].op == OPGE)) {
                    EXPECT_TRUE(isnan(g[i].value.num) || isnan(g[k].value.num));
                }
            }
        free_vec(body);
        free_vec(merged);
    }
    EXPECT_GT(merged_some, 1000);
}

TEST_F(MergeConds, TightestThresholdTakesTheFirstPlace) {
    vec_t *f =
        form({cond(0, OPLE, nullptr, 104), cond(1, OPEQ, val("red")), cond(0, OPGE, nullptr, 2),
              cond(0, OPLE, nullptr, 32), cond(1, OPEQ, val("red")), cond(0, OPGE, nullptr, 5),
              cond(0, OPLE, nullptr, 40)});
    merge_conditions(f);
    ASSERT_EQ(vmax(f), 3);
    const gsym_t *g = vbase<gsym_t>(f);
    EXPECT_EQ(g[0].op, OPLE);
    EXPECT_EQ(g[0].value.num, 32);
    EXPECT_EQ(g[1].value.nom, val("red"));
    EXPECT_EQ(g[2].op, OPGE);
    EXPECT_EQ(g[2].value.num, 5);
    free_vec(f);
}

} // namespace
