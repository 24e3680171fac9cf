// The learner's threads change no result: a seeded rule-rich problem with fractional weights
// learned with one thread or several (also when threads cannot be started) gives the same
// hypothesis text. (That the fast paths change none either is test_fast_paths.)
#include <gtest/gtest.h>
#include <string>
#include "learn_problems.h"
#include "fit_threads.h"

extern int Thread_start_limit;

namespace {

struct FitThreads : testing::Test {
    void TearDown() override {
        N_threads = 1;
        Thread_start_limit = -1;
        reset_library();
        set_trace_level(1);
    }
};

TEST_F(FitThreads, ThreadsLearnTheSameEvenWhenTheyCannotStart) {
    std::string stem = rich_problem(9000, 4, FRACTIONAL_WEIGHTS);
    std::string serial = learned(stem, [] { N_threads = 1; });
    // The workers, once started, stay for the process: the refused starts come first.
    testing::internal::CaptureStderr();
    std::string fewer = learned(stem, [] {
        N_threads = 6;
        Thread_start_limit = 2;
    });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fewer, serial);
    EXPECT_NE(err.find("warning: cannot start search thread 4 of 6"), std::string::npos) << err;
    EXPECT_EQ(learned(stem, [] { N_threads = 6; }), serial);
    remove_problem(stem);
}

} // namespace
