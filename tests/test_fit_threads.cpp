// The learner's threads change no result: a seeded rule-rich problem with fractional weights
// learned with one thread or several (also when threads cannot be started) gives the same
// hypothesis text; so do the passes over rows and examples split into small parts on several
// threads, and the steps whose searches run in one piece with the passes over the orders of
// numbers that repeat, counted ahead in parts. (That the fast paths change none either is
// test_fast_paths.)
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string>
#include "learn_problems.h"
#include "fit_threads.h"
#include "workers.h"

extern int Thread_start_limit;

namespace {

struct FitThreads : testing::Test {
    void TearDown() override {
        N_threads = 1;
        Thread_start_limit = -1;
        Part_items = 32768;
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

// Parts of 256 examples or rows split every pass of these problems that runs in parts: the row
// marks, the coverage from them, the rows of a dataset and the numbers' distinct values.
TEST_F(FitThreads, PassesInSmallPartsLearnTheSame) {
    for (int weights : {NO_WEIGHTS, WHOLE_WEIGHTS}) {
        SCOPED_TRACE(weights_name(weights));
        std::string stem = rich_problem(6000, 11, weights);
        std::string serial = learned(stem, [] { N_threads = 1; });
        EXPECT_EQ(learned(stem,
                          [] {
                              N_threads = 8;
                              Part_items = 256;
                          }),
                  serial);
        remove_problem(stem);
    }
}

// Rewrites every number of stem.data as the nearest whole number (a zero keeping its sign), so
// that each number of the table repeats in many examples.
void round_numbers(const std::string &stem) {
    std::ifstream in(stem + ".data");
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        for (int k = 0; std::getline(fields, field, ','); k++) {
            char *end, text[32];
            double v = strtod(field.c_str(), &end);
            if (end != field.c_str() && *end == 0) {
                snprintf(text, sizeof text, " %.0f", nearbyint(v));
                field = text;
            }
            out << (k ? "," : "") << field;
        }
        out << "\n";
    }
    std::ofstream(stem + ".data") << out.str();
}

// A step's searches run in one piece with the runs of the numbers' orders counted ahead in
// parts, each attribute's searches started by the thread that counts its last part: learned on
// 3 and 8 threads with parts of 256 entries, the problem gives the serial hypothesis.
TEST_F(FitThreads, SearchesAfterTheirPartsLearnTheSame) {
    for (int weights : {NO_WEIGHTS, WHOLE_WEIGHTS}) {
        SCOPED_TRACE(weights_name(weights));
        std::string stem = problem_stem("rounded", 5, weights);
        ASSERT_TRUE(gen_rich::write_problem(stem, 8000, 5, false, gen_rich::shape_of(20, 3)));
        round_numbers(stem);
        weigh_examples(stem, weights);
        std::string serial = learned(stem, [] { N_threads = 1; });
        for (int threads : {3, 8})
            EXPECT_EQ(learned(stem,
                              [threads] {
                                  N_threads = threads;
                                  Part_items = 256;
                              }),
                      serial)
                << threads << " threads";
        remove_problem(stem);
    }
}

} // namespace
