// Tests of a fresh run as a library operation: learning from the same files twice in one
// process, with redundant conditions (which install their own value function for the rest of
// the process), gives the first ruleset both times when reset_library comes between, as two
// fresh processes would. Without the reset the second run learns only the default rule.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <string>
#include "learn_util.h"
#include "../bench/gen_learn.h"

namespace {

// Loads the stem's names and data with the default grammar and learns with redundant
// conditions, quietly; the ruleset as hypothesis-file text.
std::string learn_with_redundancy(const std::string &stem) {
    EXPECT_EQ(ld_names((stem + ".names").c_str()), 1);
    DATA *d = ld_data((stem + ".data").c_str());
    EXPECT_TRUE(d && vmax(d) > 0);
    EXPECT_EQ(ld_grammar((stem + ".no-grammar").c_str(), 1, d), 1);
    Add_redundancy = 1;
    set_trace_level(NONE);
    concept_t *c = model(d);
    set_trace_level(SUMM);
    std::string text = hyp_text(c);
    free_concept(c);
    free_dataset(d);
    return text;
}

TEST(ResetLibrary, LearningTwiceWithRedundancyGivesTheFirstRulesetBothTimes) {
    std::string gen = "/tmp/reset_gen_" + std::to_string(getpid());
    ASSERT_TRUE(gen_learn::write_problem(gen, 2000, 3, false));
    reset_library();
    std::string first = learn_with_redundancy(gen);
    EXPECT_GE(std::count(first.begin(), first.end(), '\n'), 4) << first; // rules, default, "."
    EXPECT_EQ(Value_function, pos_cvg); // what the first run leaves for the reset to undo
    reset_library();
    EXPECT_EQ(learn_with_redundancy(gen), first);
    reset_library();
    EXPECT_EQ(learn_with_redundancy(gen), first); // and again
    reset_library();
    for (const char *ext : {".names", ".data", ".test"}) unlink((gen + ext).c_str());
}

} // namespace
