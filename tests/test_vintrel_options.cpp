// The learner program's options: each option's effect on the learner's settings, as vintrel
// shows them at trace level 2 before it reads anything, and the bad values that end a run
// with a fatal message before any file is read or written.
#include <gtest/gtest.h>
#include <map>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "fixture.h"

namespace {

// What is left of one run once its directory is gone. The status is the exit code, or -1 when the
// command did not exit normally, for example when a signal ended it.
struct run_result {
    int status;
    std::string out, err;
    bool wrote_hyp;
};

// Runs vintrel with args in a fresh directory that holds the small dataset w (14 examples),
// and the test file w.test when test_text is given.
run_result run_vintrel(const std::string &args, const char *test_text = nullptr) {
    // mkdtemp replaces the X's in place, so this must be a writable array, and the path may be
    // copied into d only after the call.
    char dir[] = "/tmp/vintrel-opt-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    std::string d = dir;
    spill(d + "/w.names", "yes, no.\ncolor: red, blue.\nsize: continuous.\n");
    std::string data;
    // Every third example from 0 on is blue and no, the rest are red and yes: 5 against 9, so
    // color alone separates the classes.
    for (int i = 0; i < 14; i++)
        data += std::string(i % 3 ? "red, " : "blue, ") + std::to_string(i) +
                (i % 3 ? ", yes.\n" : ", no.\n");
    spill(d + "/w.data", data);
    // The test is on the pointer, not on the length of the text: only a null pointer leaves w.test
    // absent, which the program reports differently from a file without examples.
    if (test_text) spill(d + "/w.test", test_text);
    // The args go to the shell unquoted, so one string can hold several options, and a row must
    // quote any value that needs it. Changing directory first keeps the temporary path out of the
    // messages, which the tests compare in full. With /dev/null as input a run can't wait for a
    // terminal.
    std::string cmd = "cd " + d + " && " BIN_DIR "/vintrel " + args + " </dev/null >out 2>err";
    int rc = system(cmd.c_str());
    // The output files and the check for w.hyp must be read here, before the directory is removed
    // below.
    run_result r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(d + "/out"), slurp(d + "/err"),
                 access((d + "/w.hyp").c_str(), F_OK) == 0};
    std::string rm = "rm -rf " + d;
    EXPECT_EQ(system(rm.c_str()), 0);
    return r;
}

// The settings block vintrel prints at trace level 2, with the defaults replaced by changed.
std::string settings_block(const std::map<std::string, std::string> &changed) {
    // The block is compared as one string, so the rows must stand in the order the program prints
    // them. The map can't supply that order, since it sorts by name.
    static const char *const order[][2] = {
        {"Class_ordering", "freq"},  {"Optimizations", "2"}, {"Simplify", "1"},
        {"Max_decompression", "64"}, {"Min_coverage", "1"},  {"Max_sample", "0"},
        {"MDL_theory_factor", "1"},  {"FP_cost", "1"},       {"FN_cost", "1"},
        {"Eq_negations", "0"},       {"Set_negations", "0"}, {"Add_redundancy", "0"},
        {"randomized", "0"},         {"folds", "-1"}};
    std::string s = "// settings:\n";
    for (auto &kv : order) {
        // A name in changed that matches no row here is ignored without notice, so a misspelt key
        // leaves the default in the expected text.
        auto it = changed.find(kv[0]);
        char line[96];
        // The name is padded to 20 columns after the comment sign and three spaces; the longest,
        // Max_decompression with 17 letters, still leaves three blanks before its value.
        snprintf(line, sizeof line, "//   %-20s%s\n", kv[0],
                 it == changed.end() ? kv[1] : it->second.c_str());
        s += line;
    }
    return s;
}

// One row: the options to pass and only those settings that differ from the defaults. Values are
// text because they are compared as printed, so 2/3 has to be written 0.666667.
struct setting_case {
    const char *args;
    std::map<std::string, std::string> changed;
};

class VintrelSettings : public ::testing::TestWithParam<setting_case> {};

// The stem names no dataset, so the run stops at the missing data after showing the settings.
TEST_P(VintrelSettings, OptionSetsItsSetting) {
    const setting_case &c = GetParam();
    // The row's options follow -v2 and precede the stem, so a row must not name a stem of its own.
    run_result r = run_vintrel(std::string("-v2 ") + c.args + " none");
    // Only the text before the loader's first line is compared. If that line never came, find
    // would return npos and substr would take the whole output.
    EXPECT_EQ(r.out.substr(0, r.out.find("// loading")), settings_block(c.changed));
    // A missing names file only warns and the run goes on; the missing data file is what ends it
    // with status 1.
    EXPECT_EQ(r.err, "warning: can't open names file none.names: No such file or directory\nfatal: "
                     "can't open data file none.data for read: No such file or directory\n");
    EXPECT_EQ(r.status, 1);
}

// The -L rows show one ratio r split into two costs that sum to 2: FP_cost is 2r/(r+1) and FN_cost
// is 2/(r+1). For 3 that gives 6/4 = 1.5 and 2/4 = 0.5, and for 1 both stay at the default 1. The
// last row repeats options to check that the later value wins.
INSTANTIATE_TEST_SUITE_P(
    Table, VintrelSettings,
    ::testing::Values(
        setting_case{"", {}}, setting_case{"-a given", {{"Class_ordering", "given"}}},
        setting_case{"-a mdl", {{"Class_ordering", "mdl"}}},
        setting_case{"-a freq", {{"Class_ordering", "freq"}}},
        setting_case{"-a decfreq", {{"Class_ordering", "decfreq"}}},
        setting_case{"-a unordered", {{"Class_ordering", "unordered"}}},
        setting_case{"-O 0", {{"Optimizations", "0"}}},
        setting_case{"-O7", {{"Optimizations", "7"}}}, setting_case{"-S", {{"Simplify", "0"}}},
        setting_case{"-D 12.5", {{"Max_decompression", "12.5"}}},
        setting_case{"-D 0", {{"Max_decompression", "0"}}},
        setting_case{"-F 3", {{"Min_coverage", "3"}}},
        setting_case{"-M 500", {{"Max_sample", "500"}}},
        setting_case{"-I 0.25", {{"MDL_theory_factor", "0.25"}}},
        setting_case{"-L 3", {{"FP_cost", "1.5"}, {"FN_cost", "0.5"}}},
        setting_case{"-L 0.5", {{"FP_cost", "0.666667"}, {"FN_cost", "1.33333"}}},
        setting_case{"-L 1", {}}, setting_case{"-! n", {{"Eq_negations", "1"}}},
        setting_case{"-! s", {{"Set_negations", "1"}}},
        setting_case{"-! ns", {{"Eq_negations", "1"}, {"Set_negations", "1"}}},
        setting_case{"-A", {{"Add_redundancy", "1"}}}, setting_case{"-R", {{"randomized", "1"}}},
        setting_case{"-k 10", {{"folds", "10"}}}, setting_case{"-k 0", {{"folds", "0"}}},
        setting_case{"-O 3 -O 4 -a mdl -a given",
                     {{"Optimizations", "4"}, {"Class_ordering", "given"}}}));

// One failing command line and its complete error output. Rows that leave out the third value get
// a null test_text, and so no w.test.
struct bad_case {
    const char *args;
    const char *want_err;
    const char *test_text = nullptr; // w.test, when there is one
};

class VintrelBadValues : public ::testing::TestWithParam<bad_case> {};

// No ruleset file is written, and for a bad option value not even the loader's progress lines
// appear. A test file without examples is found only after learning, but still before stem.hyp
// is committed.
TEST_P(VintrelBadValues, FatalBeforeAnythingIsWritten) {
    const bad_case &c = GetParam();
    run_result r = run_vintrel(c.args, c.test_text);
    EXPECT_EQ(r.err, c.want_err);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.wrote_hyp);
    // The word "option" in the expected message picks out the rows where a bad value is refused.
    // The other rows, such as a missing test file, may have printed progress by then, so their
    // output is not checked.
    if (std::string(c.want_err).find("option") != std::string::npos) {
        EXPECT_EQ(r.out, "");
    }
}

// Builds the command and the message from the same value, so the two can't drift apart. Both
// arguments must be string literals, as they are joined by adjacency, and the value must hold no
// single quote, since the shell sees it inside a pair of them. WHOLE("F", "-3") runs -F '-3' w.
#define WHOLE(letter, value)                                                                       \
    bad_case {                                                                                     \
        "-" letter " '" value "' w",                                                               \
            "fatal: option -" letter " needs a whole number of 0 or more, not '" value "'\n"       \
    }
// -O is bounded: every pass draws new random splits, so passes cannot stop early.
#define PASSES(value)                                                                              \
    bad_case {                                                                                     \
        "-O '" value "' w",                                                                        \
            "fatal: option -O needs a whole number from 0 to 1000, not '" value "'\n"              \
    }
// The rows 0 and 1025 lie just outside both ends of the range.
#define THREADS(value)                                                                             \
    bad_case {                                                                                     \
        "-T '" value "' w",                                                                        \
            "fatal: option -T needs a whole number from 1 to 1024, not '" value "'\n"              \
    }
// The rows nan, inf, 0x10 and 1e999 are all forms that strtod reads as numbers, the last by
// overflowing to infinity, so a successful conversion alone is not enough to accept a value. In
// 1,5 the number ends at the comma and text is left over.
#define NONNEG(letter, value)                                                                      \
    bad_case {                                                                                     \
        "-" letter " '" value "' w",                                                               \
            "fatal: option -" letter " needs a non-negative number, not '" value "'\n"             \
    }

// Some options are checked in two stages with different messages: -k -2 is no whole number of 0 or
// more, while -k 1 is one but makes too few folds; -j -4 and -j 0 differ in the same way. The last
// two rows use -v0 and need a w.test that exists but holds no examples, with and without -E.
INSTANTIATE_TEST_SUITE_P(
    Table, VintrelBadValues,
    ::testing::Values(
        bad_case{"-a foo w",
                 "fatal: option -a takes given, mdl, freq, decfreq or unordered, not 'foo'\n"},
        bad_case{"-a FREQ w",
                 "fatal: option -a takes given, mdl, freq, decfreq or unordered, not 'FREQ'\n"},
        PASSES("-1"), PASSES("2x"), PASSES(""), PASSES("1e3"), PASSES("99999999999"), PASSES("+2"),
        bad_case{"-O 1001 w", "fatal: option -O needs a whole number from 0 to 1000, not '1001'\n"},
        WHOLE("F", "-3"), WHOLE("F", "0x10"), WHOLE("M", "abc"), WHOLE("M", "2.5"),
        WHOLE("k", "-2"), NONNEG("D", "nan"), NONNEG("D", "inf"), NONNEG("D", "-0.5"),
        NONNEG("D", "0x10"), NONNEG("D", "1e999"), NONNEG("I", ""), NONNEG("I", "1,5"),
        bad_case{"-L 0 w", "fatal: option -L needs a positive number, not '0'\n"},
        bad_case{"-L -1 w", "fatal: option -L needs a positive number, not '-1'\n"},
        bad_case{"-L 2:1 w", "fatal: option -L needs a positive number, not '2:1'\n"},
        bad_case{"-! x w", "fatal: option -! takes n, s, ns or sn, not 'x'\n"},
        bad_case{"-! '' w", "fatal: option -! takes n, s, ns or sn, not ''\n"},
        bad_case{"-! nsx w", "fatal: option -! takes n, s, ns or sn, not 'nsx'\n"},
        bad_case{"-k 1 w",
                 "fatal: option -k needs 0 (one fold per example) or at least 2 folds, not 1\n"},
        WHOLE("j", "-4"), WHOLE("j", "two"),
        bad_case{"-k 3 -j 0 w", "fatal: option -j needs at least 1 process, not 0\n"},
        THREADS("-1"), THREADS("abc"), THREADS("0"), THREADS("1025"),
        bad_case{"-g missing.gram w",
                 "fatal: can't open grammar file missing.gram: No such file or directory\n"},
        bad_case{"-t w", "fatal: can't open test file w.test: No such file or directory\n"},
        bad_case{"none",
                 "warning: can't open names file none.names: No such file or directory\nfatal: "
                 "can't open data file none.data for read: No such file or directory\n"},
        bad_case{"-s w", "fatal: no examples\n"},
        bad_case{"-v0 -t w", "fatal: no test examples\n", ""},
        bad_case{"-v0 -t -E w", "fatal: no test examples\n", "\n\n"}));

} // namespace
