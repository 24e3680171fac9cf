// The learner's fast paths change no result: seeded generated problems (numbers with zeros of
// both signs and with many values, symbols, sets of words; no weights, fractional and whole
// ones) learned with Fast_searches on and with it off (no table of the run's values, every
// pass through the instances, every search in data order with the library sort) give the same
// ruleset files, byte for byte, under the settings that take other paths of the learner; and
// the trace of every candidate is the same both ways.
#include <gtest/gtest.h>
#include <string>
#include "learn_problems.h"
#include "add-redundancy.h"
#include "fit.h"
#include "gramaux.h"
#include "mdb_opt.h"
#include "model.h"

namespace {

struct FastPaths : testing::Test {
    void TearDown() override {
        Fast_searches = 1;
        reset_library();
        set_trace_level(1);
    }
};

// The learner program's options that take other paths, as the settings they set: -a unordered,
// -M, -! ns, -A and -E (the extended ruleset written after the ruleset).
const struct {
    const char *option;
    void (*set)();
    bool extend;
} Options[] = {
    {"", [] {}, false},
    {"-a unordered", [] { Class_ordering = UNORDERED; }, false},
    {"-M 400", [] { Max_sample = 400; }, false},
    {"-! ns", [] { Eq_negations = Set_negations = 1; }, false},
    {"-A", [] { Add_redundancy = 1; }, false},
    {"-E", [] {}, true},
};

// The problems: each generator with weights of every kind it is learned with.
const struct {
    const char *what;
    std::string (*make)(long n, unsigned seed, int weights);
    long n;
    int weights;
} Problems[] = {
    {"rich", rich_problem, 3000, NO_WEIGHTS},
    {"rich", rich_problem, 3000, FRACTIONAL_WEIGHTS},
    {"rich", rich_problem, 3000, WHOLE_WEIGHTS},
    {"noisy", noisy_problem, 2000, NO_WEIGHTS},
    {"noisy", noisy_problem, 2000, FRACTIONAL_WEIGHTS},
    {"docs", docs_problem, 300, NO_WEIGHTS},
    {"docs", docs_problem, 300, WHOLE_WEIGHTS},
};

TEST_F(FastPaths, OffLearnsTheSameFiles) {
    for (const auto &p : Problems) {
        std::string stem = p.make(p.n, 7 + p.weights, p.weights);
        for (const auto &o : Options) {
            SCOPED_TRACE(std::string(p.what) + ", " + weights_name(p.weights) + ", options '" +
                         o.option + "'");
            std::string fast = learned(stem, o.set, o.extend);
            std::string plain = learned(
                stem,
                [&] {
                    o.set();
                    Fast_searches = 0;
                },
                o.extend);
            EXPECT_EQ(fast, plain);
            EXPECT_NE(fast.find("IF"), std::string::npos); // rules were learned
        }
        remove_problem(stem);
    }
}

// Where two texts first differ: the line number and both lines; "" when they are equal. (A
// trace is too long for the comparison of whole strings to show.)
std::string first_difference(const std::string &a, const std::string &b) {
    if (a == b) return "";
    size_t at = 0, line = 1;
    while (at < a.size() && at < b.size() && a[at] == b[at]) line += a[at++] == '\n';
    size_t from = a.rfind('\n', at ? at - 1 : 0);
    from = from == std::string::npos || at == 0 ? 0 : from + 1;
    auto line_at = [&](const std::string &s) { return s.substr(from, s.find('\n', from) - from); };
    return "line " + std::to_string(line) + ":\n  " + line_at(a) + "\n  " + line_at(b);
}

// What learning stem prints at trace level, with set() applied to the settings, less the lines
// that report elapsed times (which differ from run to run).
std::string trace_of(const std::string &stem, int level, void (*set)()) {
    testing::internal::CaptureStdout();
    learned(stem, [&] {
        set();
        set_trace_level(level);
    });
    std::string all = testing::internal::GetCapturedStdout(), kept;
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        end = end == std::string::npos ? all.size() : end + 1;
        std::string line = all.substr(at, end - at);
        if (line.find(" sec\n") == std::string::npos) kept += line;
        at = end;
    }
    return kept;
}

// At the levels that print every candidate (each value of a symbol search, each threshold
// of a sweep with its sums), the fast paths print what the searches in data order print.
TEST_F(FastPaths, OffTracesTheSameCandidates) {
    for (const auto &p : {Problems[0], Problems[3]}) {
        std::string stem = p.make(400, 3, p.weights);
        for (int level : {DBUG, DBG1}) {
            SCOPED_TRACE(std::string(p.what) + " at trace level " + std::to_string(level));
            std::string fast = trace_of(stem, level, [] {});
            std::string plain = trace_of(stem, level, [] { Fast_searches = 0; });
            EXPECT_EQ(first_difference(fast, plain), "");
            EXPECT_NE(fast.find(level == DBUG ? "val(" : "// threshold "), std::string::npos);
        }
        remove_problem(stem);
    }
}

} // namespace
