// The learner's table shared by the runs of a cross-validation: a fold learned on the table
// made once for the whole arrangement gives, byte for byte, the ruleset the same fold gives on
// a table of its own, fold after fold in one process, whatever order the classes take in each.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string>
#include <vector>
#include "learn_util.h"
#include "settings.h"

namespace {

// A problem of three classes of unequal frequency (so that the class order of a fold differs
// from the names file's), numbers of both signs with zeros of both signs and missing values,
// and a symbolic attribute; rows made by a fixed generator, not by random().
std::string rows(int n) {
    std::string s;
    uint32_t x = 12345;
    auto next = [&]() { return x = x * 1103515245u + 12345u, (x >> 8) % 1000; };
    const char *zero[] = {"0", "-0", "-0.000"};
    for (int i = 0; i < n; i++) {
        int a = (int)next() - 500, b = (int)next() - 500, v = (int)next() % 4;
        const char *cl = a > 150 ? "rare" : b < -100 || v == 2 ? "mid" : "common";
        if (next() < 80) cl = "mid"; // class noise
        std::string av = next() < 30 ? "?" : next() < 60 ? zero[next() % 3] : std::to_string(a);
        s += av + ", " + std::to_string(b / 10.0) + ", v" + std::to_string(v) + ", " + cl + ".\n";
    }
    return s;
}

std::vector<std::string> fold_rulesets(DATA *data, int folds, const run_start_t &start) {
    int n = vmax(data);
    DATA *part = new_data(n), *hold = new_data(n);
    std::vector<std::string> out;
    for (int i = 0; i < folds; i++) {
        ith_stratified_partition(data, i, folds, part, hold);
        restore_run_start(start);
        concept_t *c = model(part);
        out.push_back(hyp_text(c));
        free_concept(c);
    }
    free_vec(part);
    free_vec(hold);
    return out;
}

TEST(SharedTable, FoldsLearnWhatTheirOwnTablesLearn) {
    reset_library();
    Trace_level = NONE;
    DATA *data = load_problem(
        "common, mid, rare.\na: continuous.\nb: continuous.\ns: v0, v1, v2, v3.\n", rows(3000));
    run_start_t start = save_run_start(1);
    stratify_and_shuffle_data(data, 3);
    std::vector<std::string> own = fold_rulesets(data, 3, start);
    ASSERT_EQ(share_field_table(data), 1);
    EXPECT_EQ(share_field_table(data), 0); // the shared table holds data already
    std::vector<std::string> shared = fold_rulesets(data, 3, start);
    share_field_table(nullptr);
    EXPECT_EQ(shared, own);
    EXPECT_NE(own[0].find(" IF "), std::string::npos) << own[0];
    EXPECT_NE(own[0], own[1]); // the folds differ
    // After the shared table is released, a fold makes its own again.
    EXPECT_EQ(fold_rulesets(data, 3, start), own);
    free_dataset(data);
    reset_library();
}

} // namespace
