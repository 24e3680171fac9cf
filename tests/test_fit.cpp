// Tests of rule growing and pruning (the completion and rejection tests, priority levels,
// truncated counts, the pruning metric and its ties, subsampling, and a rule grown and pruned
// on a small hand-checked dataset whose trace is kept as a fixture) and of the ruleset builder
// (the stopping rule's reasons, one pass without pruning or passes, the choice among the
// variants of a rule, skipped rules, a class without positives).
#include <math.h>
#include <fstream>
#include <sstream>
#include "fixture.h"

using namespace fitfix;
using ws::cond;

namespace {

gsym_t nt(const char *name) {
    return {intern(name), -1, NULLOP, {nullptr, 0}};
}

std::string file_text(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A value function that counts its calls and otherwise is the information gain.
int Scored = 0;
double counting_gain(vec_t *f, double oi, ex_count_t op, ex_count_t on, ex_count_t p,
                     ex_count_t n) {
    Scored++;
    return info_gain(f, oi, op, on, p, n);
}

using Growing = Learner;

TEST_F(Growing, StopRefining) {
    grammar("body --> cond_temp.\ncond_temp --> temp <= * .\nopt --> .\n");
    gsym_t le = cond(0, OPLE, nullptr, 3);
    struct {
        std::vector<gsym_t> form;
        int n, want;
    } cases[] = {
        {{le}, 0, 1},
        {{le}, 1, 0},
        {{}, 0, 1},
        {{le, nt("opt")}, 0, 1},       // nullable nonterminal
        {{le, nt("cond_temp")}, 0, 0}, // cannot derive the empty body: still incomplete
        {{nt("body")}, 0, 0},
        {{le, nt("unknown")}, 0, 0}, // no rules at all
    };
    for (auto &c : cases) {
        vec_t *f = new_vec(gsym_t);
        for (auto &g : c.form) ext_vec(gsym_t, f, &g);
        EXPECT_EQ(stop_refining(f, 5, c.n), c.want) << form_text(f) << " n=" << c.n;
    }
}

TEST_F(Growing, RejectRefinement) {
    struct {
        int max_priority, min_coverage, priority, pi, ni, pj, nj, want;
    } cases[] = {
        {0, 1, 0, 5, 3, 0, 0, 1}, // too few positives
        {0, 1, 0, 5, 3, 4, 3, 1}, // top level, no negative removed
        {0, 1, 0, 5, 3, 4, 2, 0},
        {1, 1, 0, 5, 3, 4, 3, 0}, // below the top level: taken
        {1, 1, 1, 5, 3, 4, 3, 1},
        {1, 3, 0, 5, 3, 2, 0, 1}, // Min_coverage 3
        {1, 3, 0, 5, 3, 3, 0, 0},
        {0, 0, 0, 0, 3, 0, 2, 0}, // Min_coverage 0 admits an empty coverage
    };
    for (auto &c : cases) {
        Max_priority = c.max_priority;
        Min_coverage = c.min_coverage;
        EXPECT_EQ(reject_refinement(c.priority, c.pi, c.ni, c.pj, c.nj), c.want)
            << c.max_priority << " " << c.min_coverage << " " << c.priority << " " << c.pj << "/"
            << c.nj;
    }
}

// Bodies that are complete before growing starts come back unchanged, nothing scored: no
// negative, a negative weight below 1, zero weights, empty data.
TEST_F(Growing, CompleteBodyIsNotRefined) {
    DATA *half = ws::dataset({tc(1, "red", "pos"), tc(2, "red", "neg", 0.5f)});
    DATA *zero = ws::dataset({tc(1, "red", "pos", 0), tc(2, "red", "neg", 0)});
    DATA *none = ws::dataset({});
    DATA *far = ws::dataset({tc(1, "red", "pos"), tc(9, "red", "neg")});
    vec_t *le3 = ws::form({cond(0, OPLE, nullptr, 3)});
    struct {
        vec_t *form;
        DATA *data;
    } cases[] = {{universe(), half}, {le3, half}, {universe(), zero}, {le3, zero},
                 {universe(), none}, {le3, none}, {le3, far}};
    Value_function = counting_gain;
    for (auto &c : cases) {
        vec_t *deriv = new_vec(deriv_step_t);
        std::string before = form_text(c.form);
        Scored = 0;
        std::string out = traced(LONG, [&] { refine(c.form, deriv, pos, c.data); });
        EXPECT_EQ(Scored, 0) << before;
        EXPECT_EQ(form_text(c.form), before);
        EXPECT_EQ(out, "// refining:  " + before + "\n");
    }
}

// A candidate scoring NaN is never taken: only the rewrite without a condition (0) is left,
// and it is rejected.
TEST_F(Growing, NanScoresAreNeverTaken) {
    Value_function = [](vec_t *, double, ex_count_t, ex_count_t, ex_count_t, ex_count_t) {
        return (double)NAN;
    };
    vec_t *u = universe(), *deriv = new_vec(deriv_step_t);
    DATA *d = ws::dataset({tc(1, "red", "pos"), tc(9, "blue", "neg")});
    std::string out = traced(LONG, [&] { refine(u, deriv, pos, d); });
    EXPECT_EQ(out, "// refining:   body\n"
                   "// stopped refining (1/1)  body_conds\n");
    EXPECT_EQ(vmax(deriv), 0);
}

// A body with no negative that still holds a nonterminal which cannot derive the empty body
// keeps growing. At the top level a candidate that removes no negative is rejected; below it
// (here level 0 of two) a candidate with a positive score is taken anyway.
TEST_F(Growing, IncompleteBodyKeepsGrowing) {
    DATA *d = ws::dataset({tc(1, "red", "pos"), tc(3, "red", "pos")});
    grammar("body --> cond_temp.\ncond_temp --> temp <= * .\n");
    vec_t *u = universe(), *deriv = new_vec(deriv_step_t);
    std::string out = traced(LONG, [&] { refine(u, deriv, pos, d); });
    EXPECT_EQ(out, "// refining:   body\n"
                   "// stopped refining (2/0)  temp<=3\n");
    EXPECT_EQ(form_text(u), " body");

    grammar("body --> cond_temp.\ncond_temp --> temp <= * .\n! cond_temp --> temp >= * .\n");
    u = universe();
    out = traced(LONG, [&] { refine(u, deriv, pos, d); });
    EXPECT_EQ(out, "// refining:   body\n"
                   "// refined to (2/0):  temp<=3\n");
    EXPECT_EQ(vmax(deriv), 2);
}

// A candidate keeping fewer than Min_coverage positives, after truncation, is rejected.
TEST_F(Growing, MinCoverageOnTruncatedCounts) {
    DATA *d = ws::dataset({tc(1, "red", "pos", 0.9f), tc(5, "red", "neg")});
    vec_t *u = universe(), *deriv = new_vec(deriv_step_t);
    std::string out = traced(LONG, [&] { refine(u, deriv, pos, d); });
    EXPECT_EQ(out, "// refining:   body\n"
                   "// stopped refining (0.9/0)  temp<=1 body_conds\n");
    Min_coverage = 0;
    out = traced(LONG, [&] { refine(u, deriv, pos, d); });
    EXPECT_EQ(out, "// refining:   body\n"
                   "// refined to (0.9/0):  temp<=1 body_conds\n");
}

// When every level-0 score is 0 or below, the search goes on to level 1.
TEST_F(Growing, SearchMovesUpWhenLevelZeroGainsNothing) {
    grammar("body --> .\nbody --> cond, body.\ncond --> temp <= * .\n! cond --> color = * .\n");
    DATA *d = ws::dataset({tc(1, "red", "pos"), tc(1, "red", "pos"), tc(1, "blue", "neg")});
    vec_t *u = universe(), *deriv = new_vec(deriv_step_t);
    std::string out = traced(LONG, [&] { refine(u, deriv, pos, d); });
    EXPECT_EQ(out, "// refining:   body\n"
                   "// refined to (2/0):  color=red body\n");
    // At the top level the best is taken even when it gains nothing (here the first, the
    // empty rewrite), then rejected: no negative is gone.
    DATA *flat = ws::dataset({tc(1, "red", "pos"), tc(1, "red", "neg")});
    u = universe();
    out = traced(LONG, [&] { refine(u, deriv, pos, flat); });
    EXPECT_EQ(out, "// refining:   body\n"
                   "// stopped refining (1/1) \n");
}

// The first strictly best candidate is taken: temp <= 1 and temp >= 2 both cover 1/0 here,
// and temp <= * comes first in the pool.
TEST_F(Growing, FirstBestCandidateWins) {
    DATA *d = ws::dataset({tc(1, nullptr, "pos"), tc(2, nullptr, "neg")});
    vec_t *u = universe(), *deriv = new_vec(deriv_step_t);
    refine(u, deriv, pos, d);
    EXPECT_EQ(form_text(u), " temp<=1 body_conds");
}

// The counts that decide are those on all the data, not on the sample.
TEST_F(Growing, SampleScoresAllDataCounts) {
    DATA *d = ws::dataset({});
    for (int i = 0; i < 40; i++) ws::add(d, tc(i, nullptr, i < 20 ? "pos" : "neg"));
    Max_sample = 10;
    vec_t *u = universe(), *deriv = new_vec(deriv_step_t);
    std::string out = traced(LONG, [&] { refine(u, deriv, pos, d); });
    EXPECT_EQ(vmax(d), 40);
    // The threshold is one the sample saw; the trace reports its counts on the 40 examples.
    gsym_t *g = vref(gsym_t, u, 0);
    int below = (int)g->value.num + 1;
    char want[100];
    snprintf(want, sizeof want, "// refined to (%d/0): ", below);
    EXPECT_NE(out.find(want), std::string::npos) << out;
}

TEST_F(Growing, RuleValue) {
    vec_t *rules = new_vec(rule_t);
    DATA *d = ws::dataset({tc(1, "red", "pos"), tc(2, "red", "pos"), tc(3, "red", "pos"),
                           tc(4, "red", "neg"), tc(9, "blue", "neg")});
    vec_t *le4 = ws::form({cond(0, OPLE, nullptr, 4)}),
          *le0 = ws::form({cond(0, OPLE, nullptr, 0)});
    EXPECT_DOUBLE_EQ(rule_value(le4, pos, rules, 0, d), 2.0 / 6); // 3/1
    EXPECT_EQ(rule_value(le0, pos, rules, 0, d), 0);              // covers nothing
    FP_cost = 2;
    EXPECT_EQ(rule_value(le4, pos, rules, 0, d), 0.0); // (4 - 4) / (3 + 4 + 1)
    FP_cost = 1;
    // A replacement for rule 0: one minus the error rate over the number of examples.
    rule_t r = {pos, le0, 0, 0, nullptr};
    ext_vec(rule_t, rules, &r);
    EXPECT_DOUBLE_EQ(rule_value(le4, pos, rules, 0, d), 1 - 1.0 / 5); // fp 1, fn 0
    EXPECT_DOUBLE_EQ(rule_value(le0, pos, rules, 0, d), 1 - 3.0 / 5); // fn 3
    vref(example_t, d, 0)->wt = 3; // m counts examples, not weight
    EXPECT_DOUBLE_EQ(rule_value(le0, pos, rules, 0, d), 1 - 5.0 / 5);
    FN_cost = 0.5;
    EXPECT_DOUBLE_EQ(rule_value(le0, pos, rules, 0, d), 1 - 2.5 / 5);
    FN_cost = 1;
    EXPECT_EQ(rule_value(le4, pos, rules, 0, ws::dataset({})), 0); // no example
    EXPECT_EQ(rule_value(le4, pos, rules, 1, ws::dataset({})), 0); // new rule, nothing: 0
}

TEST_F(Growing, AdequateSubsample) {
    DATA *d = ws::dataset({});
    for (int i = 0; i < 20; i++) ws::add(d, tc(i, nullptr, i % 2 ? "pos" : "neg"));
    DATA *space = nullptr;
    EXPECT_EQ(adequate_subsample(pos, d, &space), d); // Max_sample 0
    Max_sample = 20;
    EXPECT_EQ(adequate_subsample(pos, d, &space), d); // no more than Max_sample
    EXPECT_EQ(space, nullptr);
    Max_sample = 5;
    DATA *s = adequate_subsample(pos, d, &space);
    ASSERT_EQ(s, space);
    EXPECT_EQ(vmax(s), 5);
    EXPECT_EQ(vref(example_t, s, 0)->wt, 4.0f); // stands for all 20
    EXPECT_EQ(vmax(d), 20);
    EXPECT_EQ(adequate_subsample(pos, d, &space), s); // the buffer is refilled
}

// The body temp<=3 color=red body_conds, derived as 0:0 2:0 3:0 7:0 2:1 4:1 6:1, with the
// generalizations body, body_conds and temp<=3 body_conds.
struct Pruning : Learner {
    void SetUp() override {
        Learner::SetUp();
        form =
            ws::form({cond(0, OPLE, nullptr, 3), cond(1, OPEQ, ws::cls("red")), nt("body_conds")});
        deriv = ws::deriv_of({{0, 0}, {2, 0}, {3, 0}, {7, 0}, {2, 1}, {4, 1}, {6, 1}});
        rules = new_vec(rule_t);
    }
    vec_t *form = nullptr, *deriv = nullptr, *rules = nullptr;
};

// Every generalization ties with the body: each time the later one wins, and a tie with the
// current body replaces it, down to the universe.
TEST_F(Pruning, TiesGoToTheLaterGeneralization) {
    DATA *d = ws::dataset({tc(1, "red", "pos")});
    std::string out = traced(LONG, [&] { simplify(form, deriv, pos, rules, 0, d); });
    EXPECT_EQ(out, "// simplifying with 1 examples\n"
                   "// initial rule [1/0 val=0.333]:  temp<=3 color=red body_conds\n"
                   "// simplified to [1/0 val=0.333]  temp<=3 body_conds\n"
                   "// simplified to [1/0 val=0.333]  body_conds\n"
                   "// simplified to [1/0 val=0.333]  body\n"
                   "// final rule [1/0 val=0.333]:  body\n");
    EXPECT_EQ(vmax(deriv), 0);
}

// Every candidate is traced at level 3; a body better than all its generalizations stays.
TEST_F(Pruning, BestBodyStaysAndCandidatesAreTraced) {
    DATA *d = ws::dataset({tc(1, "red", "pos"), tc(2, "blue", "neg"), tc(9, "red", "neg")});
    std::string out = traced(DBUG, [&] { simplify(form, deriv, pos, rules, 0, d); });
    EXPECT_EQ(out, "// simplifying with 3 examples\n"
                   "// initial rule [1/0 val=0.333]:  temp<=3 color=red body_conds\n"
                   "// gen 0 [1/2 val=-0.200]:  body\n"
                   "// gen 1 [1/2 val=-0.200]:  body_conds\n"
                   "// gen 2 [1/1 val=0.000]:  temp<=3 body_conds\n"
                   "// final rule [1/0 val=0.333]:  temp<=3 color=red body_conds\n");
    EXPECT_EQ(vmax(deriv), 7);
}

// A rule grown on a small grow set and pruned on a prune set, checked by hand:
// grow: temp 1 red +, 2 red +, 3 blue +, 4 red -, 5 blue -, 6 green -, 2 green -.
//   From the universe (3/4, information 1): temp <= 3 covers 3/1 and gains
//   3 (1 - log2 5/4) = 2.03, above color = red (2/1, 1.17); then, on the four examples left
//   (information log2 5/4), color = red covers 2/0 and gains 0.64. No negative is left.
// prune: temp 1 red +, 3 blue +, 2 blue +, 5 red -.
//   The grown body covers 1/0: (1 + 1 - 1) / (1 + 1 + 1) = 0.333; temp <= 3 alone covers 3/0:
//   3/5 = 0.600; the universe covers 3/1: 2/6 = 0.333, below 0.600, so pruning stops.
TEST_F(Pruning, GrownAndPrunedRuleTrace) {
    DATA *grow = ws::dataset({tc(1, "red", "pos"), tc(2, "red", "pos"), tc(3, "blue", "pos"),
                              tc(4, "red", "neg"), tc(5, "blue", "neg"), tc(6, "green", "neg"),
                              tc(2, "green", "neg")});
    DATA *prune = ws::dataset(
        {tc(1, "red", "pos"), tc(3, "blue", "pos"), tc(2, "blue", "pos"), tc(5, "red", "neg")});
    vec_t *f = universe(), *dv = new_vec(deriv_step_t);
    std::string out = traced(LONG, [&] {
        refine(f, dv, pos, grow);
        simplify(f, dv, pos, rules, 0, prune);
    });
    EXPECT_EQ(out, file_text(TEST_DATA_DIR "/grow_prune_trace.txt"));
    EXPECT_EQ(form_text(f), " temp<=3 body_conds");
    EXPECT_EQ(vmax(grow), 7);
    EXPECT_EQ(vmax(prune), 4);
}

} // namespace

namespace {

// Six positives at temp 1 and six negatives at temp 9 (no color, no words): every growth from
// the universe gives temp<=1 body_conds, whatever the grow/prune split.
struct Building : Learner {
    void SetUp() override {
        Learner::SetUp();
        data = ws::dataset({});
        for (int i = 0; i < 6; i++) ws::add(data, tc(1, nullptr, "pos"));
        for (int i = 0; i < 6; i++) ws::add(data, tc(9, nullptr, "neg"));
        count_classes(data);
        srandom(1);
    }
    // A rule for pos with the given body and derivation.
    rule_t rule(vec_t *form, vec_t *deriv) { return {pos, form, 0, 0, deriv}; }
    DATA *data = nullptr;
};

// The stopping rule with its three reasons, first match winning; comp accumulates the bits the
// candidate saves (13.4902 for temp<=1 on these data) and best_comp follows its maximum.
TEST_F(Building, RejectRule) {
    vec_t *form = ws::form({cond(0, OPLE, nullptr, 1), nt("body_conds")});
    vec_t *rules = new_vec(rule_t);
    double saved = relative_compression(form, pos, rules, 0, data);
    ASSERT_NEAR(saved, 13.4902, 1e-4);
    struct {
        int p, n;
        double comp, best, max_dec, fp_cost, fn_cost;
        const char *reason;
    } cases[] = {
        {2, 2, 0, 0, 64, 1, 1, "error rate too large"}, // exactly 0.5
        {3, 2, 0, 0, 64, 1, 1, nullptr},
        {3, 2, 0, 0, 64, 2, 1, "error rate too large"}, // 4 / 7
        {3, 0, 0, 0, 64, 1, 0, nullptr},                // no weighted error at all: 0 / 0
        {3, 1, 0, 0, 64, 1, 0, "error rate too large"}, // 1 / 1
        {0, 0, 0, 0, 64, 1, 1, "too few positive examples"},
        {0, 2, 0, 0, 64, 1, 1, "too few positive examples"},
        {3, 0, 0, 100, 64, 1, 1, "description length too large"}, // 13.49 < 100 - 64
        {0, 0, 0, 100, 64, 1, 1, "description length too large"},
        {3, 0, 0, 100, 1000, 1, 1, nullptr},
        {3, 0, 20, 40, 0, 1, 1, "description length too large"}, // 33.49 < 40
        {3, 0, 30, 30, 0, 1, 1, nullptr},
    };
    for (auto &c : cases) {
        Max_decompression = c.max_dec;
        FP_cost = c.fp_cost;
        FN_cost = c.fn_cost;
        double saving = relative_compression(form, pos, rules, 0, data); // depends on the costs
        double comp = c.comp, best = c.best;
        int rejected = -1;
        std::string out = traced(
            SUMM, [&] { rejected = reject_rule(form, pos, c.p, c.n, rules, data, &comp, &best); });
        std::string label = std::to_string(c.p) + "/" + std::to_string(c.n) + " from " +
                            std::to_string(c.comp) + " best " + std::to_string(c.best);
        EXPECT_EQ(rejected, c.reason != nullptr) << label;
        EXPECT_EQ(out, c.reason ? "// rejected [" + std::string(c.reason) + "] temp<=1 body_conds\n"
                                : "")
            << label;
        EXPECT_DOUBLE_EQ(comp, c.comp + saving) << label;
        EXPECT_DOUBLE_EQ(best, std::max(c.best, c.comp + saving)) << label;
    }
    double comp = 0, best = 0;
    std::string out =
        traced(LONG, [&] { reject_rule(form, pos, 6, 0, rules, data, &comp, &best); });
    EXPECT_EQ(out, "// final rule compression is 13.4902 (best 13.4902)\n");
}

// With pruning off there is one covering pass on all the data: the rule, then one more rule
// grown after the positives ran out, rejected; no listing, no optimization, no sweep.
TEST_F(Building, SimplifyClearMakesOnePass) {
    Simplify = 0;
    vec_t *hyp = nullptr;
    std::string out = traced(LONG, [&] { hyp = fit(data, pos); });
    EXPECT_EQ(out, "// refining:   body\n"
                   "// refined to (6/0):  temp<=1 body_conds\n"
                   "// final rule compression is 13.4902 (best 13.4902)\n"
                   "// r1 added [m=6,v=1.000] pos :- temp<=1 (6/0).\n"
                   "// refining:   body\n"
                   "// stopped refining (0/6)  body_conds\n"
                   "// final rule compression is -1 (best 13.4902)\n"
                   "// rejected [too few positive examples] body\n");
    ASSERT_EQ(vmax(hyp), 1);
    EXPECT_EQ(vmax(data), 12);
}

TEST_F(Building, NoOptimizationPasses) {
    Optimizations = 0;
    std::string out = traced(SUMM, [&] { fit(data, pos); });
    EXPECT_EQ(out, "// r1 added [m=6,v=1.000] pos :- temp<=1 (6/0).\n"
                   "// rejected [too few positive examples] body\n"
                   "// current ruleset for pos\n"
                   "//    pos :- temp<=1 (6/0).\n");
}

// Each pass compares the three variants; here all three are the same body, so the unchanged
// rule is retained.
TEST_F(Building, EqualVariantsRetainTheRule) {
    vec_t *hyp = nullptr;
    std::string out = traced(SUMM, [&] { hyp = fit(data, pos); });
    std::string pass = "// r1 retained [m=6,c=13.490] pos :- temp<=1 (6/0).\n"
                       "// reduce_dlen: 12 examples, 1 rules\n"
                       "// current ruleset for pos\n"
                       "//    pos :- temp<=1 (6/0).\n";
    EXPECT_EQ(out, "// r1 added [m=6,v=1.000] pos :- temp<=1 (6/0).\n"
                   "// rejected [too few positive examples] body\n"
                   "// current ruleset for pos\n"
                   "//    pos :- temp<=1 (6/0).\n"
                   "// optimizing rules for class pos---pass 1 of 2\n" +
                       pass + "// optimizing rules for class pos---pass 2 of 2\n" + pass);
    EXPECT_EQ(vmax(hyp), 1);
}

// The old rule body_conds covers everything; its revision and its replacement both grow to
// temp<=1 body_conds and tie above it: the revision wins.
TEST_F(Building, RevisionWinsATieWithTheReplacement) {
    vec_t *rules = new_vec(rule_t);
    rule_t r = rule(ws::form({nt("body_conds")}), ws::deriv_of({{0, 0}}));
    ext_vec(rule_t, rules, &r);
    std::string out = traced(LONG, [&] { fit1(data, pos, rules); });
    double old_val, rev_val, new_val;
    size_t at = out.find("// value: ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(
        sscanf(out.c_str() + at, "// value: old=%lf rev=%lf new=%lf", &old_val, &rev_val, &new_val),
        3);
    EXPECT_EQ(rev_val, new_val);
    EXPECT_GT(rev_val, old_val);
    EXPECT_NE(out.find("// r1 revised [m=6,c=13.490] pos :- temp<=1 (6/0).\n"), std::string::npos)
        << out;
    ASSERT_EQ(vmax(rules), 1);
    EXPECT_EQ(vmax(vref(rule_t, rules, 0)->deriv), 4); // the revision's derivation
}

// A rule that covers no remaining example is skipped and left, with zero counts; new rules
// follow it.
TEST_F(Building, RuleCoveringNothingIsSkipped) {
    vec_t *rules = new_vec(rule_t);
    rule_t r = rule(ws::form({cond(0, OPGE, nullptr, 100), nt("body_conds")}),
                    ws::deriv_of({{0, 0}, {2, 0}, {3, 0}, {8, 0}}));
    r.nposx = 5;
    ext_vec(rule_t, rules, &r);
    std::string out = traced(SUMM, [&] { fit1(data, pos, rules); });
    EXPECT_EQ(out.rfind("// r1 skipped [null coverage] pos :- temp>=100 (0/0).\n"
                        "// r2 added [m=6,v=1.000] pos :- temp<=1 (6/0).\n",
                        0),
              0u)
        << out;
    ASSERT_EQ(vmax(rules), 2);
    EXPECT_EQ(vref(rule_t, rules, 0)->nposx, 0);
}

// A class without positives: no rule is grown, but the passes and sweeps are still traced.
TEST_F(Building, ClassWithoutPositives) {
    DATA *negs = ws::dataset({tc(1, nullptr, "neg"), tc(2, nullptr, "neg")});
    count_classes(negs);
    vec_t *hyp = nullptr;
    std::string out = traced(LONG, [&] { hyp = fit(negs, pos); });
    std::string pass = "// reduce_dlen: 2 examples, 0 rules\n"
                       "// current ruleset for pos\n";
    EXPECT_EQ(out, "// current ruleset for pos\n"
                   "// optimizing rules for class pos---pass 1 of 2\n" +
                       pass + "// optimizing rules for class pos---pass 2 of 2\n" + pass);
    EXPECT_EQ(vmax(hyp), 0);
}

// Degenerate data end without a crash and with every example kept: one example, zero
// weights, NaN values, positives and negatives alike, and sampling below the data size.
TEST_F(Building, DegenerateData) {
    double nan = NAN;
    struct {
        DATA *data;
        int max_sample;
    } cases[] = {
        {ws::dataset({tc(1, nullptr, "pos")}), 0},
        {ws::dataset({tc(1, nullptr, "pos"), tc(1, nullptr, "neg")}), 0},
        {ws::dataset({tc(1, "red", "pos", 0), tc(2, "red", "neg", 0), tc(3, "red", "pos", 0)}), 0},
        {ws::dataset({tc(nan, "red", "pos"), tc(nan, "blue", "neg"), tc(2, "red", "pos"),
                      tc(nan, "red", "pos"), tc(3, "blue", "neg"), tc(nan, nullptr, "neg")}),
         0},
        {ws::dataset({tc(1, "red", "pos"), tc(1, "red", "neg"), tc(1, "red", "pos"),
                      tc(1, "red", "neg"), tc(1, "red", "pos"), tc(1, "red", "neg")}),
         0},
        {data, 4},
    };
    for (auto &c : cases) {
        Max_sample = c.max_sample;
        count_classes(c.data);
        int m = vmax(c.data);
        vec_t *hyp = fit(c.data, pos);
        EXPECT_EQ(vmax(c.data), m);
        for (int i = 0; i < vmax(hyp); i++) EXPECT_EQ(vref(rule_t, hyp, i)->conseq, pos);
    }
}

} // namespace
