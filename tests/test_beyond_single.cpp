// Numbers that single precision cannot hold, end to end through the programs: weights whose
// total would overflow the learner's counts, values beyond the single-precision range, and
// non-finite counts in a ruleset. Each is refused where it is read, with the file and line,
// and no program prints or writes an infinite or NaN count or threshold.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <string>
#include "fixture.h"

namespace {

struct program_run {
    int status;
    std::string out, err, hyp;
};

// Runs "program args" in a fresh directory holding the files given (name, text), then reads
// back the standard output, the standard error and t.hyp.
program_run run_in_dir(const std::string &cmd,
                       std::initializer_list<std::pair<const char *, std::string>> files) {
    char tmpl[] = "/tmp/vintrel-bsp-XXXXXX";
    EXPECT_NE(mkdtemp(tmpl), nullptr);
    std::string d = tmpl;
    for (auto &f : files) spill(d + "/" + f.first, f.second);
    int rc = system(("cd " + d + " && { " BIN_DIR "/" + cmd + "; } >out 2>err").c_str());
    program_run r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(d + "/out"), slurp(d + "/err"),
                  slurp(d + "/t.hyp")};
    EXPECT_EQ(system(("rm -rf " + d).c_str()), 0);
    return r;
}

bool holds_non_finite(const std::string &text) {
    return text.find("inf") != std::string::npos || text.find("nan") != std::string::npos;
}

const char *const Names = "y, n.\na: continuous.\n";

// Two weights of 3e38 summed to infinity, and the learner wrote "y inf -nan IF .".
TEST(BeyondSinglePrecision, WeightsWhoseTotalOverflowsAreRefused) {
    program_run r = run_in_dir("vintrel -v0 t", {{"t.names", Names},
                                                 {"t.data", "1, y : 1e38.\n2, y : 3e38.\n"
                                                            "3, y : 3e38.\n4, n.\n5, n.\n"}});
    EXPECT_NE(r.err.find("t.data:2: the total weight of the examples passes 1.70141e+38"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("t.data:3: the total weight"), std::string::npos) << r.err;
    EXPECT_FALSE(holds_non_finite(r.hyp)) << r.hyp;
    EXPECT_NE(r.hyp, "");
}

// A value beyond the range became infinity, and the learner wrote "a >= inf", a ruleset that
// does not read back.
TEST(BeyondSinglePrecision, ValuesBeyondTheRangeAreMissingAndTheRulesetReadsBack) {
    std::string data;
    for (int i = 0; i < 12; i++) data += std::to_string(i) + (i < 6 ? ", n.\n" : ", y.\n");
    data += "1e39, y.\n1e40, y.\n";
    program_run r = run_in_dir("vintrel -v0 t; " BIN_DIR "/hyp-predict -v0 t",
                               {{"t.names", Names}, {"t.data", data}, {"t.test", data}});
    EXPECT_EQ(r.err, "t.data:13: value of field 0 is beyond the range of single precision\n"
                     "t.data:14: value of field 0 is beyond the range of single precision\n"
                     "vintrel: 2 input errors (2 in t.data): exit status 2\n"
                     "t.test:13: value of field 0 is beyond the range of single precision\n"
                     "t.test:14: value of field 0 is beyond the range of single precision\n"
                     "hyp-predict: 2 input errors (2 in t.test): exit status 2\n");
    EXPECT_FALSE(holds_non_finite(r.hyp)) << r.hyp;
}

// Counts 1e400 and nan printed as "inf -inf -nan" in hyp-predict.
TEST(BeyondSinglePrecision, NonFiniteCountsInARulesetAreRefused) {
    program_run r =
        run_in_dir("hyp-predict t", {{"t.names", Names},
                                     {"t.hyp", "y 1e400 nan IF a >= 2 .\nn -inf 0 IF .\n.\n"},
                                     {"t.test", "3, y.\n1, n.\n"}});
    for (const char *word : {"'1e400' of rule 1", "'nan' of rule 1", "'-inf' of rule 2"})
        EXPECT_NE(r.err.find(std::string("count ") + word + " is not a number"), std::string::npos)
            << r.err;
    EXPECT_FALSE(holds_non_finite(r.out)) << r.out;
}

} // namespace
