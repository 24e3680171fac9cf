// The learner's shortcuts and threads change no result: seeded rule-rich problems (zeros of
// both signs, whole and fractional weights) learned with the searches' shortcuts on and off,
// and with one thread or several (also when threads cannot be started), give the same
// hypothesis text under the settings that take other paths.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include "learn_util.h"
#include "add-redundancy.h"
#include "fit_threads.h"
#include "gramaux.h"
#include "mdb_opt.h"
#include "model.h"
#include "../bench/gen_rich.h"

extern int Thread_start_limit;

namespace {

// A seeded problem of n examples in files under /tmp; weights: 0 none, 1 fractional (a tenth
// to seven tenths), 2 whole (1 to 3).
std::string problem(long n, unsigned seed, int weights) {
    std::string stem = "/tmp/fit_threads_" + std::to_string(getpid()) + "_" + std::to_string(seed) +
                       "_" + std::to_string(weights);
    EXPECT_TRUE(gen_rich::write_problem(stem, n, seed, false, gen_rich::shape_of(20, 3)));
    if (weights) {
        std::ifstream in(stem + ".data");
        std::ostringstream out;
        std::string line;
        for (int k = 0; std::getline(in, line); k++) {
            line.pop_back(); // the period
            out << line << (weights == 1 ? " : 0." : " : ")
                << (weights == 1 ? k % 7 + 1 : k % 3 + 1) << ".\n";
        }
        std::ofstream(stem + ".data") << out.str();
    }
    return stem;
}

void remove_problem(const std::string &stem) {
    for (const char *ext : {".names", ".data", ".test"}) unlink((stem + ext).c_str());
}

// The hypothesis text learned from stem in a reset library, with set() applied to the settings
// after the reset.
std::string learned(const std::string &stem, const std::function<void()> &set) {
    reset_library();
    set_trace_level(0);
    set();
    ld_names((stem + ".names").c_str());
    DATA *d = ld_data((stem + ".data").c_str());
    ld_grammar((stem + ".no-grammar").c_str(), 1, d);
    concept_t *c = model(d);
    std::string text = hyp_text(c);
    free_concept(c);
    return text;
}

struct FitThreads : testing::Test {
    void TearDown() override {
        Fast_searches = 1;
        N_threads = 1;
        Thread_start_limit = -1;
        reset_library();
        set_trace_level(1);
    }
};

// The settings that take other paths of the learner: each with the shortcuts on and off.
const struct {
    const char *what;
    void (*set)();
} Settings[] = {
    {"defaults", [] {}},
    {"unordered", [] { Class_ordering = UNORDERED; }},
    {"negations", [] { Eq_negations = 1; }},
    {"redundancy", [] { Add_redundancy = 1; }},
};

TEST_F(FitThreads, ShortcutsOffLearnTheSame) {
    for (int weights : {0, 1, 2}) {
        std::string stem = problem(3000, 7 + weights, weights);
        for (const auto &s : Settings) {
            SCOPED_TRACE(std::string(s.what) + ", weights " + std::to_string(weights));
            std::string fast = learned(stem, [&] { s.set(); });
            std::string plain = learned(stem, [&] {
                s.set();
                Fast_searches = 0;
            });
            EXPECT_EQ(fast, plain);
            EXPECT_NE(fast.find("IF"), std::string::npos);
        }
        remove_problem(stem);
    }
}

TEST_F(FitThreads, ThreadsLearnTheSameEvenWhenTheyCannotStart) {
    std::string stem = problem(9000, 4, 1);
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
