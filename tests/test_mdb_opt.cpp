// Tests of the threshold and symbol searches and the per-value statistics: the worked cases
// of both order tests, the tie rules, repeated words, negated tests, the trace lines, and
// tables that must grow when values are registered after the first statistics.
#include <gtest/gtest.h>
#include <math.h>
#include <map>
#include <string>
#include "mdb_opt.h"
#include "value.h"
#include "trace.h"
#include "fixture.h"

using namespace ws;

namespace {

struct MdbOpt : testing::Test {
    void SetUp() override {
        set_classes({"pos", "neg"});
        set_schema({{"x", CONTINUOUS}, {"color", SYMBOL}, {"words", SET}});
        Value_function = info_gain;
        set_trace_level(1);
    }
    void TearDown() override {
        Value_function = info_gain;
        set_trace_level(1);
    }
    symbol_t *pos = cls("pos");
};

example_t nx(double x, const char *cl, float wt = 1) {
    return example({num(x), missing(), missing()}, cl, wt);
}

TEST_F(MdbOpt, ThresholdWorkedCase) {
    // Values 1 (+), 2 (-), 3 (+): old body 2/1.
    DATA *d = dataset({nx(3, "pos"), nx(1, "pos"), nx(2, "neg")});
    double old = information(2, 1);
    ex_count_t p, n;
    gsym_t le = cond(0, OPLE, nullptr), ge = cond(0, OPGE, nullptr);
    EXPECT_EQ(best_threshold(&le, pos, d, old, 2, 1, &p, &n), 1.0);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(best_threshold(&ge, pos, d, old, 2, 1, &p, &n), 3.0);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(n, 0);
}

TEST_F(MdbOpt, ThresholdTiesGoToTheLast) {
    Value_function = pos_cvg; // every candidate of <= over 1 (+), 2 (-), 3 (-) scores 1
    DATA *d = dataset({nx(1, "pos"), nx(2, "neg"), nx(3, "neg")});
    ex_count_t p, n;
    gsym_t le = cond(0, OPLE, nullptr);
    EXPECT_EQ(best_threshold(&le, pos, d, 0, 1, 2, &p, &n), 3.0);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(n, 2);
}

TEST_F(MdbOpt, ThresholdOnlyPositives) {
    DATA *d = dataset(
        {nx(5, "pos", 2), example({missing(), missing(), missing()}, "pos", 4), nx(9, "pos")});
    ex_count_t p, n;
    gsym_t le = cond(0, OPLE, nullptr), ge = cond(0, OPGE, nullptr);
    EXPECT_EQ(best_threshold(&ge, pos, d, 0, 0, 0, &p, &n), 5.0);
    EXPECT_EQ(p, 3); // the example without a value does not count
    EXPECT_EQ(n, 0);
    EXPECT_EQ(best_threshold(&le, pos, d, 0, 0, 0, &p, &n), 9.0);
    DATA *none = dataset({});
    EXPECT_EQ(best_threshold(&le, pos, none, 0, 0, 0, &p, &n), 0.0);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(n, 0);
}

// Equal values form one candidate, and the trace shows the running sums at level 4.
TEST_F(MdbOpt, ThresholdEqualValuesAndTrace) {
    DATA *d = dataset({nx(2.5, "pos"), nx(1, "neg"), nx(2.5, "neg"), nx(2.5, "pos")});
    ex_count_t p, n;
    symbol_t *wild = intern("*");
    wild->kind = WILDCARD;
    gsym_t ge = cond(0, OPGE, wild);
    set_trace_level(4);
    testing::internal::CaptureStdout();
    double th = best_threshold(&ge, pos, d, information(2, 2), 2, 2, &p, &n);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(th, 2.5);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(n, 1);
    char want[400];
    double v1 = 2 * (information(2, 2) - information(2, 2));
    double v2 = 2 * (information(2, 2) - information(2, 1));
    snprintf(want, sizeof want,
             "// finding threshold for x>='*'\n"
             "// threshold 1: lt=0/0,eq=0/1,gt=2/1,val=%g\n"
             "// threshold 2.5: lt=0/1,eq=2/1,gt=0/0,val=%g\n"
             "// threshold is 2.5 [val=%g, 2/1]\n",
             v1, v2, v2);
    EXPECT_EQ(out, want);
}

// The best threshold over thousands of examples with negative values and many equal ones,
// against every candidate counted directly: whole weights (where any sort by value gives the
// same sweep) and halves (where the library sort orders the pairs) alike.
TEST_F(MdbOpt, ThresholdOnManyExamplesMatchesDirectCounts) {
    for (float unit : {1.0f, 1.5f}) {
        DATA *d = dataset({});
        for (int i = 0; i < 3000; i++) {
            double x = (double)((i * 7919) % 401 - 200) * 0.37;
            if (i % 97 == 0) x = 1e30 * (i % 2 ? 1 : -1);
            add(d, nx(x, (i * 31) % 7 < 3 ? "pos" : "neg", unit * (float)(1 + i % 3)));
        }
        std::map<float, std::pair<double, double>> at_value; // weights of pos and neg
        double allp = 0, alln = 0;
        for (int i = 0; i < vmax(d); i++) {
            example_t &e = at(d, i);
            float v = (float)vbase<aval_t>(e.inst)[0].u.num;
            (e.lab.nom == pos ? at_value[v].first : at_value[v].second) += e.wt;
            (e.lab.nom == pos ? allp : alln) += e.wt;
        }
        double old = information((ex_count_t)allp, (ex_count_t)alln);
        for (int ge : {0, 1}) {
            double best_val = -INFINITY, below_p = 0, below_n = 0;
            float want = 0;
            ex_count_t want_p = 0, want_n = 0;
            for (auto &[v, w] : at_value) {
                double p = ge ? allp - below_p : below_p + w.first;
                double n = ge ? alln - below_n : below_n + w.second;
                double val = info_gain(nullptr, old, allp, alln, p, n);
                if (val >= best_val) best_val = val, want = v, want_p = p, want_n = n;
                below_p += w.first;
                below_n += w.second;
            }
            gsym_t g = cond(0, ge ? OPGE : OPLE, nullptr);
            ex_count_t p, n;
            EXPECT_EQ(best_threshold(&g, pos, d, old, allp, alln, &p, &n), want) << unit << ge;
            EXPECT_EQ(p, want_p);
            EXPECT_EQ(n, want_n);
        }
    }
}

TEST_F(MdbOpt, SymbolSearchAndNegation) {
    // red: 2 positives; blue: 1 negative.
    DATA *d = dataset({example({missing(), sym("red"), missing()}, "pos"),
                       example({missing(), sym("blue"), missing()}, "neg"),
                       example({missing(), sym("red"), missing()}, "pos")});
    double old = information(2, 1);
    ex_count_t p, n;
    compute_field_stats(pos, 1, d);
    ASSERT_EQ(n_visited_symbols(), 2);
    EXPECT_EQ(visited_symbol(0), val("red"));
    EXPECT_EQ(visited_symbol(1), val("blue"));
    neg_field_stat(val("red"), &p, &n);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(n, 1);
    neg_field_stat(val("blue"), &p, &n);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(pos_symbol_gain(val("red"), old), 2 * old);
    EXPECT_EQ(neg_symbol_gain(val("red"), old), 0.0);

    gsym_t eq = cond(1, OPEQ, nullptr), neq = cond(1, OPNEQ, nullptr);
    EXPECT_EQ(best_symbol(&eq, pos, d, old, 2, 1, &p, &n), val("red"));
    EXPECT_EQ(p, 2);
    EXPECT_EQ(n, 0);
    set_trace_level(3);
    testing::internal::CaptureStdout();
    EXPECT_EQ(best_symbol(&neq, pos, d, old, 2, 1, &p, &n), val("blue"));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(p, 2);
    EXPECT_EQ(n, 0);
    char want[200];
    snprintf(want, sizeof want, "// nval(red)=0 (covers  2/0)\n// nval(blue)=%g (covers  0/1)\n",
             2 * old);
    EXPECT_EQ(out, want);
}

TEST_F(MdbOpt, SymbolTiesGoToTheFirstMet) {
    Value_function = pos_cvg;
    DATA *d = dataset({example({missing(), sym("green"), missing()}, "neg"),
                       example({missing(), sym("teal"), missing()}, "pos"),
                       example({missing(), sym("olive"), missing()}, "pos")});
    ex_count_t p, n;
    gsym_t eq = cond(1, OPEQ, nullptr);
    EXPECT_EQ(best_symbol(&eq, pos, d, 0, 2, 1, &p, &n), val("teal"));
    EXPECT_EQ(p, 1);
}

// A word repeated in one example counts once; the trace names every element.
TEST_F(MdbOpt, SetStatisticsCountAWordOncePerExample) {
    DATA *d = dataset({example({missing(), missing(), set({"cheap", "cheap", "pills"})}, "pos", 2),
                       example({missing(), missing(), set({"pills"})}, "neg"),
                       example({missing(), missing(), missing()}, "neg", 5)});
    set_trace_level(4);
    testing::internal::CaptureStdout();
    compute_field_stats(pos, 2, d);
    std::string out = testing::internal::GetCapturedStdout();
    ex_count_t p, n;
    pos_field_stat(val("cheap"), &p, &n);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(n, 0);
    pos_field_stat(val("pills"), &p, &n);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(n, 1);
    neg_field_stat(val("cheap"), &p, &n); // the missing set counts nowhere
    EXPECT_EQ(p, 0);
    EXPECT_EQ(n, 1);
    char want[300];
    int c = val("cheap")->index, pl = val("pills")->index;
    snprintf(want, sizeof want,
             "// sym 0: stats for cheap[%d] now 2/0\n// sym 0: stats for cheap[%d] now 2/0\n"
             "// sym 0: stats for pills[%d] now 2/0\n// sym 1: stats for pills[%d] now 2/1\n",
             c, c, pl, pl);
    EXPECT_EQ(out, want);
}

// A second call starts from zero for the symbols of the first call.
TEST_F(MdbOpt, StatisticsAreReset) {
    DATA *d1 = dataset({example({missing(), sym("red"), missing()}, "pos")});
    DATA *d2 = dataset({example({missing(), sym("blue"), missing()}, "pos")});
    compute_field_stats(pos, 1, d1);
    compute_field_stats(pos, 1, d2);
    ex_count_t p, n;
    pos_field_stat(val("red"), &p, &n);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(n_visited_symbols(), 1);
    EXPECT_EQ(visited_symbol(0), val("blue"));
    EXPECT_EQ(visited_symbol(1), nullptr);
}

// Values registered after the first statistics (a test file read after the training file)
// get entries of their own: nothing is indexed past the end of the tables.
TEST_F(MdbOpt, TablesGrowWithLaterValues) {
    DATA *d = dataset({example({missing(), missing(), set({"alpha"})}, "pos")});
    compute_field_stats(pos, 2, d);
    char w[32];
    for (int i = 0; i < 3000; i++) {
        snprintf(w, sizeof w, "later%d", i);
        add(d, example({missing(), missing(), set({w, "alpha"})}, i % 2 ? "pos" : "neg"));
    }
    compute_field_stats(pos, 2, d);
    EXPECT_EQ(n_visited_symbols(), 3001);
    ex_count_t p, n;
    pos_field_stat(val("alpha"), &p, &n);
    EXPECT_EQ(p, 1501);
    EXPECT_EQ(n, 1500);
    pos_field_stat(val("later2999"), &p, &n);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(n, 0);
}

// Symbols that are no attribute values (a class name used as a word, the missing mark
// inside a set) have no entry and are left out of the statistics.
TEST_F(MdbOpt, NonValueSymbolsAreLeftOut) {
    symbol_t *q = intern("?");
    q->kind = MISSING_MARK;
    example_t e = example({missing(), missing(), set({"ok"})}, "pos");
    vec_t *words = vref(aval_t, e.inst, 2)->u.set;
    symbol_t *neg = cls("neg");
    ext_vec(symbol_t *, words, &q);
    ext_vec(symbol_t *, words, &neg);
    DATA *d = dataset({e});
    compute_field_stats(pos, 2, d);
    EXPECT_EQ(n_visited_symbols(), 1);
    ex_count_t p, n;
    pos_field_stat(neg, &p, &n);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(n, 0);
}

// An order test on a symbolic attribute and a value test on a continuous one find nothing.
TEST_F(MdbOpt, OperatorNotFittingTheAttribute) {
    DATA *d = dataset({example({num(1), sym("red"), missing()}, "pos"),
                       example({num(2), sym("blue"), missing()}, "neg")});
    ex_count_t p = 9, n = 9;
    gsym_t le = cond(1, OPLE, nullptr), eq = cond(0, OPEQ, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(best_threshold(&le, pos, d, 0, 1, 1, &p, &n), 0.0);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(n, 0);
    p = n = 9;
    EXPECT_EQ(best_symbol(&eq, pos, d, 0, 1, 1, &p, &n), nullptr);
    EXPECT_EQ(best_threshold(&le, pos, d, 0, 1, 1, &p, &n), 0.0); // warned once only
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p, 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(err, "warning: order test on attribute color, which is not continuous: no "
                   "threshold\nwarning: value test on attribute x, which is continuous: no "
                   "value\n");
}

} // namespace
