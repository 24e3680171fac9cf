// Tests of the value functions: the information of a body with its single-precision sums,
// the fallback of info_gain to coverage, coverage per form element and the entropy reduction.
#include <gtest/gtest.h>
#include <math.h>
#include "value.h"
#include "vector.h"

namespace {

TEST(Information, Cases) {
    const double ln2 = 0.6931471805599453;
    struct {
        float p, n;
        double want;
    } cases[] = {
        {0, 0, 0},
        {0, 7, 0}, // no positives: nothing to say
        {3, 0, 0},
        {0.5f, 0, 0},               // 1.5 / 1.5 exactly
        {1, 1, log(1.5) / ln2},     // log2(3/2)
        {2, 1, log(4.0 / 3) / ln2}, // log2(4/3)
        {1, 2.5f, log(4.5 / 2) / ln2},
        {-3, 3, 0}, // ratio 1 / -2 is not positive (negative weights only)
    };
    for (auto &c : cases) EXPECT_EQ(information(c.p, c.n), c.want) << c.p << "/" << c.n;
    EXPECT_NEAR(information(1, 1), 0.585, 0.001);
}

// The sum p + n + 1 is rounded to single precision before the division.
TEST(Information, SumsInSinglePrecision) {
    float p = 1, n = 16777216.0f; // 2^24: adding 1 + 1 is lost in single precision
    double r = (double)(float)(p + n + 1) / (double)(p + 1);
    EXPECT_EQ(information(p, n), log(r) / 0.6931471805599453);
    EXPECT_NE(information(p, n), log((16777218.0) / 2) / 0.6931471805599453);
}

TEST(ValueFunctions, InfoGainFallsBackToCoverage) {
    vec_t *form = new_vecn(int, 3);
    for (int i = 0; i < 3; i++) ext_vec(int, form, &i);
    // oldn = 0: coverage per element of the refinement, 6 / 3
    EXPECT_EQ(info_gain(form, 0.0, 8, 0, 6, 0), 2.0);
    EXPECT_EQ(info_gain(nullptr, 0.0, 8, 0, 6, 0), 6.0);
    // oldn > 0: p times the information saved
    double old = information(2, 1);
    EXPECT_DOUBLE_EQ(info_gain(form, old, 2, 1, 1, 0), old);
    EXPECT_DOUBLE_EQ(info_gain(form, old, 2, 1, 1, 1), old - information(1, 1));
    EXPECT_EQ(Value_function, info_gain);
}

TEST(ValueFunctions, PosCvg) {
    vec_t *form = new_vecn(int, 2);
    EXPECT_EQ(pos_cvg(form, 0, 0, 0, 5, 3), 5.0); // an empty form counts as one element
    int k = 0;
    ext_vec(int, form, &k);
    ext_vec(int, form, &k);
    EXPECT_EQ(pos_cvg(form, 0, 0, 0, 5, 3), 2.5);
    EXPECT_EQ(pos_cvg(nullptr, 0, 0, 0, 5, 3), 5.0);
}

TEST(ValueFunctions, EntropyReduction) {
    // The weighted information of a split x/y is (x I(x, y) + y I(y, x)) / (x + y) with
    // I(p, n) = log2((p + n + 1) / (p + 1)); for x = y it is log2((2x + 1) / (x + 1)).
    // Covered 4/0 (4 I(4, 0) / 4 = 4 log2 (5/5) / 4 = 0) is purer than the uncovered 1/5
    // ((log2 7/2 + 5 log2 7/6) / 6 = 0.48655): minus infinity.
    EXPECT_EQ(entropy_reduction1(nullptr, 0, 5, 5, 4, 0), -INFINITY);
    // Covered 3/3 (log2 7/4 = 0.80735) is less pure than the uncovered 2/2 (log2 5/3 =
    // 0.73697): the entropy saved from 5/5 (log2 11/6 = 0.87447) is log2 (11/6) / (7/4) =
    // log2 22/21 = 0.0671141958585370.
    EXPECT_NEAR(entropy_reduction1(nullptr, 0, 5, 5, 3, 3), 0.0671141958585370, 1e-15);
}

} // namespace
