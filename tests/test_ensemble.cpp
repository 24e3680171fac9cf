// The settings table, boosted rulesets and the ensemble file, settings chosen by inner
// cross-validation: the table against the library's own reset, boosting against a single
// run, the file written and read back, every fault of a hand-edited file with its line, and
// the choice of settings against learning with the chosen options.
#include <gtest/gtest.h>
#include <math.h>
#include <string>
#include <utility>
#include "protos.h"
#include "fixture.h"
#include "learn_util.h"
#include "settings.h"
#include "ensemble.h"
#include "tune.h"

namespace {

double setting_number(const setting_t &s) {
    if (s.int_value) return *s.int_value;
    if (s.double_value) return *s.double_value;
    return *s.order_value;
}

// Every entry away from its default, each by a value of its own kind.
void move_every_setting() {
    for (int i = 0; i < N_learner_settings; i++) {
        const setting_t &s = Learner_settings[i];
        if (s.int_value) *s.int_value = (int)s.default_number + 3;
        if (s.double_value) *s.double_value = s.default_number + 0.5;
        if (s.order_value) *s.order_value = DECFREQ;
        if (s.function_value) *s.function_value = pos_cvg;
    }
}

void expect_moved(bool moved) {
    for (int i = 0; i < N_learner_settings; i++) {
        const setting_t &s = Learner_settings[i];
        if (s.function_value) {
            EXPECT_EQ(*s.function_value, moved ? pos_cvg : info_gain) << s.name;
            continue;
        }
        double want = !moved           ? s.default_number
                      : s.int_value    ? s.default_number + 3
                      : s.double_value ? s.default_number + 0.5
                                       : (double)DECFREQ;
        EXPECT_EQ(setting_number(s), want) << s.name;
    }
}

// The table's defaults are the library's: its reset puts every entry back to them.
TEST(SettingsTable, SnapshotRestoresEveryEntryAndTheDefaultsAreTheLibrarys) {
    move_every_setting();
    settings_snapshot_t moved = snapshot_settings();
    default_settings();
    expect_moved(false);
    restore_settings(moved);
    expect_moved(true);
    reset_library();
    expect_moved(false);
}

// The learner program parses each option of the table by its entry: every default lies in
// its entry's range, a switch turns a 0..1 int entry over, and a letter that sets an entry
// as its value or switch names that entry alone; the mapped letters and the others none.
TEST(SettingsTable, RangesHoldTheDefaultsAndEachLetterSetsOneEntry) {
    for (int i = 0; i < N_learner_settings; i++) {
        const setting_t &s = Learner_settings[i];
        SCOPED_TRACE(s.name);
        EXPECT_LE(s.low, s.default_number);
        EXPECT_LE(s.default_number, s.high);
        EXPECT_EQ(s.option == 0, s.use == NO_OPTION);
        if (s.use == OPTION_SWITCH) {
            EXPECT_TRUE(s.int_value && s.low == 0 && s.high == 1);
        }
        if (s.use == OPTION_VALUE || s.use == OPTION_SWITCH) {
            EXPECT_EQ(option_setting(s.option), i);
        }
    }
    for (int letter : {(int)'L', (int)'!', (int)'k', 0})
        EXPECT_EQ(option_setting(letter), -1) << (char)letter;
}

// A noisy problem of three classes over one number: a below 20, b from 20 to 39, c above,
// with every seventh label shifted to the next class.
const char *Names3 = "a, b, c.\nx: continuous.\n";
std::string noisy_data(int n) {
    std::string s;
    const char *cl[] = {"a", "b", "c"};
    for (int i = 0; i < n; i++) {
        int x = (i * 37) % 60, k = x / 20;
        if (i % 7 == 3) k = (k + 1) % 3;
        s += std::to_string(x) + ", " + cl[k] + ".\n";
    }
    return s;
}

// A dataset of the same examples in the same order: learning reorders the one it is given.
DATA *copy_of(DATA *data) {
    DATA *copy = new_data(vmax(data));
    for (int i = 0; i < vmax(data); i++) ext_vec(example_t, copy, vref(example_t, data, i));
    return copy;
}

struct Boosting : testing::Test {
    void SetUp() override {
        reset_library();
        set_trace_level(0);
        data = load_problem(Names3, noisy_data(120));
        srandom(1);
        start = save_run_start(1);
    }
    void TearDown() override {
        reset_library();
        set_trace_level(1);
    }
    DATA *data = nullptr;
    run_start_t start;
};

// One round is the ordinary run: the same ruleset as model from the same start.
TEST_F(Boosting, OneRoundIsTheSingleRuleset) {
    ensemble_t *e = boost(data, 1, start);
    ASSERT_EQ(e->members.size(), 1u);
    std::string boosted = hyp_text(e->members[0].c);
    restore_run_start(start);
    concept_t *c = model(copy_of(data));
    EXPECT_EQ(boosted, hyp_text(c));
    EXPECT_GT(e->members[0].weight, 0);
    release_concept(c);
    release_ensemble(e);
}

// Later members see other data, every vote weight is finite and positive, and the class list
// is back in its order, as the votes are indexed by it.
TEST_F(Boosting, MembersDifferAndKeepTheClassOrder) {
    ensemble_t *e = boost(data, 6, start);
    ASSERT_GE(e->members.size(), 2u);
    EXPECT_NE(hyp_text(e->members[0].c), hyp_text(e->members[1].c));
    for (const member_t &m : e->members) EXPECT_TRUE(isfinite(m.weight) && m.weight > 0);
    EXPECT_EQ(class_order(), "a b c");
    release_ensemble(e);
}

// The summed votes decide: two weaker members outvote a stronger one; equal votes go to the
// class first in the class list.
TEST_F(Boosting, TheLargestSummedVoteWins) {
    std::string text = "ensemble 3\nmember 1 weight 1\nc 1 0 IF .\n.\nmember 2 weight W\n"
                       "b 1 0 IF x <= 30 .\nc 1 0 IF .\n.\nmember 3 weight W\nb 1 0 IF .\n.\n";
    // The first example has x = 0: member 2 votes b for it.
    for (auto [w, winner] : {std::pair{"0.6", "b"}, {"0.4", "c"}, {"0.5", "b"}}) {
        std::string t = text;
        for (size_t p; (p = t.find(" W")) != std::string::npos;)
            t.replace(p, 2, std::string(" ") + w);
        FILE *fp = fmemopen(t.data(), t.size(), "r");
        ensemble_t *e = ld_ensemble(fp, "v.ens");
        fclose(fp);
        ASSERT_TRUE(e);
        std::vector<double> votes;
        EXPECT_STREQ(ensemble_classify(e, vbase<example_t>(data)[0].inst, &votes)->name, winner)
            << w;
        double sum = 0;
        for (double v : votes) sum += v;
        EXPECT_DOUBLE_EQ(sum, 1 + 2 * atof(w));
        release_ensemble(e);
    }
}

// A member learned from data where every label is one class: nothing to boost.
TEST_F(Boosting, OneClassGivesOneMember) {
    reset_library();
    data = load_problem(Names3, "1, a.\n2, a.\n3, a.\n");
    ensemble_t *e = boost(data, 5, save_run_start(1));
    EXPECT_EQ(e->members.size(), 1u);
    release_ensemble(e);
}

// Written and read back: the same members, weights exactly, and the same text again.
TEST_F(Boosting, TheFileReadsBackAsTheSameEnsemble) {
    ensemble_t *e = boost(data, 4, start);
    std::string text = printed([&](FILE *fp) { fshow_ensemble(fp, e); });
    FILE *fp = fmemopen(text.data(), text.size(), "r");
    ensemble_t *back = ld_ensemble(fp, "t.ens");
    fclose(fp);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->members.size(), e->members.size());
    for (size_t i = 0; i < e->members.size(); i++)
        EXPECT_EQ(back->members[i].weight, e->members[i].weight);
    EXPECT_EQ(printed([&](FILE *f) { fshow_ensemble(f, back); }), text);
    example_t *ex = vbase<example_t>(data);
    for (int i = 0; i < vmax(data); i++)
        EXPECT_EQ(ensemble_classify(back, ex[i].inst, nullptr),
                  ensemble_classify(e, ex[i].inst, nullptr));
    release_ensemble(back);
    release_ensemble(e);
}

// What the reader makes of an ensemble file: null and the message at its line, or a result.
std::string read_ensemble(const std::string &text, ensemble_t **out) {
    FILE *fp = fmemopen((void *)text.data(), text.size(), "r");
    if (text.empty()) fp = fopen("/dev/null", "r");
    testing::internal::CaptureStderr();
    *out = ld_ensemble(fp, "s.ens");
    std::string err = testing::internal::GetCapturedStderr();
    fclose(fp);
    return err;
}

TEST(EnsembleFile, EveryFaultIsReportedAtItsLine) {
    reset_library();
    set_trace_level(0);
    load_problem("a, member.\nx: continuous.\n", "1, a.\n5, member.\n");
    const std::string ok = "a 1 0 IF .\n.\n";
    struct {
        std::string text, message;
    } cases[] = {
        {"", "s.ens:1: the file is empty, not an ensemble"},
        {"ensemble 0\n", "s.ens:1: the first line must be 'ensemble N' with N members"},
        {"ensembles 1\nmember 1 weight 1\n" + ok, "s.ens:1: the first line must be"},
        {"ensemble 1\nmember 1 weight -0.5\n" + ok, "s.ens:2: the weight -0.5 of member 1 is "
                                                    "negative"},
        {"ensemble 1\nmember 1\n" + ok, "s.ens:2: member 1 has no weight"},
        {"ensemble 1\nmember 1 weight\n" + ok, "s.ens:2: member 1 has no weight"},
        {"ensemble 1\nmember 1 weight abc\n" + ok, "s.ens:2: the weight 'abc' of member 1 is not "
                                                   "a finite number"},
        {"ensemble 1\nmember 1 weight inf\n" + ok, "'inf' of member 1 is not a finite number"},
        {"ensemble 1\nmember 1 weight 1 2\n" + ok, "s.ens:2: '2' after the weight of member 1"},
        {"ensemble 1\nmember 2 weight 1\n" + ok, "s.ens:2: member 1 was expected here, not "
                                                 "'member 2'"},
        {"ensemble 1\nhello\nmember 1 weight 1\n" + ok, "s.ens:2: 'hello' stands where a member "
                                                        "line was expected"},
        {"ensemble 2\nmember 1 weight 1\n" + ok, "s.ens:4: 2 members were announced, 1 found"},
        {"ensemble 1\nmember 1 weight 1\n", "s.ens:2: member 1 has no ruleset"},
        {"ensemble 1\nmember 1 weight 1\na 1 0 IF x <= 3\n",
         "s.ens:3: member 1 (lines 3-3) does not read as a ruleset"},
        {"ensemble 2\nmember 1 weight 1\na 1 0 IF y = 2 .\na 1 0 IF .\n.\nmember 2 weight 1\n" + ok,
         "s.ens:3: member 1 (lines 3-5) does not read as a ruleset"},
        {"ensemble 1\nmember 1 weight 1\na 1 0 IF x <= 3 .\n.\n",
         "s.ens:3: member 1 (lines 3-4) has no default rule"},
        {"ensemble 1\nmember 1 weight 1\nzz 1 0 IF .\n.\n",
         "s.ens:3: member 1 predicts 'zz', which is not a class"},
        {"ensemble 1\nmember 1 weight 1\n" + ok + ok, "s.ens:3: member 1 (lines 3-6) has text "
                                                      "after its ruleset"},
    };
    for (auto &c : cases) {
        ensemble_t *e = nullptr;
        std::string err = read_ensemble(c.text, &e);
        EXPECT_EQ(e, nullptr) << c.text;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.text << "\ngot: " << err;
        release_ensemble(e);
    }
    EXPECT_LE(total_errors, 20);
    total_errors = 0;
    // A rule of a class named member is a rule, not a member line; a weight of 0 is allowed,
    // and an unordered member keeps its strategy.
    ensemble_t *e = nullptr;
    std::string err = read_ensemble("ensemble 2\nmember 1 weight 0.25\nmember 3 1 IF x >= 3 .\n" +
                                        ok + "member 2 weight 0\n" + ok + "use_best_rule\n",
                                    &e);
    ASSERT_TRUE(e) << err;
    EXPECT_EQ(err, "");
    ASSERT_EQ(e->members.size(), 2u);
    EXPECT_EQ(e->members[0].weight, 0.25);
    EXPECT_EQ(vmax(e->members[0].c->rules), 1);
    EXPECT_EQ(e->members[1].c->res, BEST);
    release_ensemble(e);
    reset_library();
    set_trace_level(1);
}

// The choice of settings: the grid, its distances, and the learning it leaves ready.
struct Tuning : Boosting {};

TEST_F(Tuning, TheGridStartsAtTheDefaultsAndNamesItsOptions) {
    std::vector<grid_point_t> grid = tune_grid();
    ASSERT_EQ(grid.size(), 32u);
    EXPECT_EQ(grid_point_options(grid[0]), "-a freq -D 64");
    EXPECT_EQ(grid_point_distance(grid[0], start.settings), 0);
    EXPECT_EQ(grid_point_options(grid.back()), "-a unordered -S -! n -D 32");
    EXPECT_EQ(grid_point_distance(grid.back(), start.settings), 4);
    // Each point with != conditions comes two after its twin without them.
    for (size_t k = 0; k < grid.size(); k++)
        if (grid[k].eq_negations) {
            EXPECT_EQ(grid[k - 2].eq_negations, 0);
            EXPECT_EQ(grid[k - 2].order, grid[k].order);
            EXPECT_EQ(grid[k - 2].simplify, grid[k].simplify);
            EXPECT_EQ(grid[k - 2].max_decompression, grid[k].max_decompression);
        }
}

// After the choice, learning is that of a fresh run with the chosen options, and the data keep
// their order; the scores do not depend on the workers.
TEST_F(Tuning, TheChoiceLeavesAFreshRunWithTheChosenSettings) {
    tune_spec_t spec;
    spec.grammar_file = "/nonexistent/default.gram";
    spec.grammar_is_default = 1;
    std::string order_before = printed([&](FILE *fp) { fprint_data(fp, data); });
    std::vector<grid_score_t> one, three;
    int chosen = tune_settings(data, start, spec, &one);
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(printed([&](FILE *fp) { fprint_data(fp, data); }), order_before);
    std::string tuned = hyp_text(model(copy_of(data)));
    restore_run_start(start);
    apply_grid_point(tune_grid()[(size_t)chosen]);
    EXPECT_EQ(hyp_text(model(copy_of(data))), tuned);
    spec.jobs = 3;
    EXPECT_EQ(tune_settings(data, start, spec, &three), chosen);
    for (size_t k = 0; k < one.size(); k++) EXPECT_EQ(one[k].error, three[k].error) << k;
}

TEST_F(Tuning, TooFewExamplesWarnAndUseFewerFolds) {
    reset_library();
    data = load_problem(Names3, "1, a.\n2, b.\n30, b.\n");
    tune_spec_t spec;
    spec.grammar_file = "/nonexistent/default.gram";
    spec.grammar_is_default = 1;
    testing::internal::CaptureStderr();
    EXPECT_GE(tune_settings(data, save_run_start(1), spec), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: 3 examples for 5 inner folds; using 3\n");
    reset_library();
    data = load_problem(Names3, "1, a.\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(tune_settings(data, save_run_start(1), spec), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: 1 examples are too few to choose settings by cross-validation\n");
}

} // namespace
