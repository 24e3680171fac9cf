// The learner's table shared by the runs of a cross-validation: a fold learned on the table
// made once for the whole arrangement gives, byte for byte, the ruleset the same fold gives on
// a table of its own, fold after fold in one process, whatever order the classes take in each.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string>
#include <vector>
#include "fixture.h"
#include "learn_util.h"
#include "mdb_table.h"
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

// A shared table serves a dataset only while every example has the instance, label and weight
// of its row: the rows keep their labels past the 255th distinct one (a code cannot name them)
// and their weights when every weight is 1 (the table keeps none then). Each change to one
// example is seen, on a table of weights 1 and on one of mixed weights.
TEST(SharedTable, ATableKnowsEveryRowsLabelAndWeight) {
    reset_library();
    make_tcw_schema();
    struct change {
        const char *what;
        int row;
        const char *label; // null: the weight changes to 2
    };
    const change changes[] = {{"none", -1, nullptr},
                              {"a label of a listed row", 7, "L300"},
                              {"a label past the 255th", 280, "L3"},
                              {"the label past the 255th to a listed one", 299, "L0"},
                              {"a weight", 290, nullptr}};
    for (bool unit : {true, false})
        for (const change &c : changes) {
            SCOPED_TRACE(std::string(c.what) + (unit ? ", weights 1" : ", mixed weights"));
            DATA *d = new_vec(example_t);
            for (int i = 0; i < 300; i++) {
                std::string lab = "L" + std::to_string(i);
                ws::add(d, ws::example({ws::num(i % 7), ws::missing(), ws::missing()}, lab.c_str(),
                                       unit || i % 3 ? 1.0f : 0.5f));
            }
            ASSERT_EQ(share_field_table(d), 1);
            for (int r : {0, 254, 255, 299}) EXPECT_EQ(row_label(r), ws::at(d, r).lab.nom) << r;
            EXPECT_EQ(share_field_table(d), 0);
            if (c.row >= 0 && c.label) ws::at(d, c.row).lab.nom = intern(c.label);
            if (c.row >= 0 && !c.label) ws::at(d, c.row).wt = 2;
            EXPECT_EQ(share_field_table(d), c.row >= 0 ? 1 : 0);
            share_field_table(nullptr);
            free_dataset(d);
        }
    reset_library();
}

} // namespace
