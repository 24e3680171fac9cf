// The bad-input catalogue: files users did not write (cut short, empty, binary, overlong
// tokens, CRLF line ends, a byte-order mark, the wrong kind of file, garbage counts) run
// through the programs; each must end in the system's own messages and exit status.
#include <gtest/gtest.h>
#include <regex>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include "adversary.h"
#include "desref.h"
#include "error.h"
#include "fixture.h"
#include "gram.h"
#include "intern.h"
#include "mdb_load.h"
#include "mdb_names.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

struct BadInput {
    const char *name;
    const char *program;
    const char *args;
    Files files;
    std::string want_stdout; // "*" when not compared
    std::string want_stderr;
    int status;
    std::string setup = "";     // shell commands run in the case directory before the program
    std::string stdout_to = ""; // where standard output goes instead of a file of the case
    Files after = {};           // files that must hold these contents afterwards
};

const std::string Weather = "yes, no.\ncolor: red, blue.\nsize: continuous.\n";
const std::string Bom = "\xef\xbb\xbf";
const std::string Long_word(100000, 'w');
const std::string Nul_error = std::string("error: illegal char ") + '\0' + " at line 1\n";
const std::string Weather_hyp = "yes 0 0 IF color = red .\nno 0 0 IF .\n.\n";
const std::string Weather_test = "red, 3, yes.\nblue, 4, no.\n";
// A ruleset longer than one 512-byte block, for a file-size limit of one block.
const std::string Long_hyp = [] {
    std::string s;
    for (int i = 0; i < 30; i++) s += "yes 0 0 IF color = red .\n";
    return s + "no 0 0 IF .\n.\n";
}();

std::string loaded(const char *file, int n, int feats, int vals) {
    return "// loading " + std::string(file) + "...\n// loaded " + std::to_string(n) +
           " examples " + std::to_string(feats) + " features " + std::to_string(vals) +
           " values in T sec\n";
}

// Runs the case's program in a directory of its own and compares what it did.
void run_case(const BadInput &c) {
    char dir[] = "/tmp/vintrel-bad-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string d = dir;
    bool has_stdin = false;
    for (auto &[name, text] : c.files) {
        spill(d + "/" + name, text);
        has_stdin |= name == "stdin";
    }
    std::string cmd = "cd " + d + " && " + c.setup + " " BIN_DIR "/" + c.program + " " + c.args +
                      " <" + (has_stdin ? "stdin" : "/dev/null") + " >" +
                      (c.stdout_to.empty() ? "out" : c.stdout_to) + " 2>err";
    int rc = system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), c.status);
    for (auto &[name, text] : c.after) EXPECT_EQ(slurp(d + "/" + name), text) << name;
    // No temporary file of an output (name.ext.XXXXXX) outlives the run.
    std::string left = slurp_command("cd " + d + " && ls -a");
    EXPECT_FALSE(std::regex_search(left, std::regex("\\.[a-z]+\\.[A-Za-z0-9]{6}\n"))) << left;
    std::string out = std::regex_replace(slurp(d + "/out"), std::regex(" in [0-9]+\\.[0-9]+ sec\n"),
                                         " in T sec\n");
    if (c.want_stdout != "*") {
        EXPECT_EQ(out, c.want_stdout);
    }
    EXPECT_EQ(slurp(d + "/err"), c.want_stderr);
    EXPECT_EQ(system(("rm -rf " + d).c_str()), 0);
}

const BadInput Cases[] = {
    {"EmptyNamesFileInfersSchema",
     "corrupt",
     "-p 0 t",
     {{"t.names", ""}, {"t.data", "a, x.\n"}},
     loaded("t.data", 1, 1, 1) + "a,x.\n",
     "",
     0},
    {"NamesCutInClassList",
     "corrupt",
     "-p 0 t",
     {{"t.names", "yes, no\n"}, {"t.data", "yes.\n"}},
     loaded("t.data", 1, 0, 0) + "yes.\n",
     "t.names:2: premature end of file\n"
     "corrupt: 1 input error (1 in t.names): exit status 2\n",
     2},
    {"NamesCutInValueList",
     "corrupt",
     "-p 0 t",
     {{"t.names", "yes, no.\ncolor: red, bl"}, {"t.data", "bl, no.\n"}},
     loaded("t.data", 1, 1, 2) + "bl,no.\n",
     "t.names:2: premature end of file\n"
     "corrupt: 1 input error (1 in t.names): exit status 2\n",
     2},
    {"NamesCutAfterColon",
     "corrupt",
     "-p 0 t",
     {{"t.names", "yes, no.\ncolor:"}, {"t.data", "red, no.\n"}},
     loaded("t.data", 1, 1, 2) + "red,no.\n",
     "t.names:2: premature end of file\nt.names:2: premature end of file\n"
     "warning: t.data:1: value 'red' of attribute color is not declared in t.names\n"
     "corrupt: 2 input errors (2 in t.names): exit status 2\n",
     2},
    // The example cut off by the end of input is reported once and dropped: no class "." is
    // made up for it.
    {"DataCutInExample",
     "corrupt",
     "-p 0 t",
     {{"t.names", Weather}, {"t.data", "red, 3, yes.\nblue, 4"}},
     loaded("t.data", 1, 2, 2) + "red,3,yes.\n",
     "t.data:2: premature end of file\n"
     "corrupt: 1 input error (1 in t.data): exit status 2\n",
     2},
    {"TrailingCommentInWordModeData",
     "corrupt",
     "-p 0 t",
     {{"t.names", "yes, no.\nwords: set.\n"}, {"t.data", "a b, yes.\nc, no.\n% the end\n"}},
     loaded("t.data", 2, 1, 3) + "a b,yes.\nc,no.\n",
     "t.data:4: premature end of file\n"
     "corrupt: 1 input error (1 in t.data): exit status 2\n",
     2},
    // Weights too large for a count are refused; the ranking then sees no infinite weight
    // (which made the score of a word in both examples NaN). A negative weight is kept with
    // one warning per file.
    {"WeightsThatAreNotFinite",
     "wordsift",
     "-v2 t",
     {{"t.names", "yes, no.\nwords: set.\n"},
      {"t.data", "a b, yes : 1e39.\nb, no : -1e39.\na, no : -1.\nb, no : -2.\n"}},
     loaded("t.data", 4, 1, 2) + "// loading t.test...\n// no data found on file t.test\n"
                                 "// 1 retained features:\n//         -1 (-1/0) a\n"
                                 "// creating file t_f.data...\n",
     "t.data:1: weight must be numeric\nt.data:2: weight must be numeric\n"
     "warning: t.data:3: negative weight -1\n"
     "wordsift: 2 input errors (2 in t.data): exit status 2\n",
     2},
    {"EmptyDataFile",
     "corrupt",
     "t",
     {{"t.names", Weather}, {"t.data", ""}},
     loaded("t.data", 0, 2, 2),
     "fatal: no data!\n",
     1},
    // A byte outside every character class is skipped; here it splits the label in two, and
    // the second half draws the missing-period recovery.
    {"BinaryBytesAreSkipped",
     "corrupt",
     "-p 0 t",
     {{"t.names", Weather},
      {"t.data", std::string("red, 3\x01, y\x7f"
                             "es.\n",
                             14)}},
     loaded("t.data", 1, 2, 2) + "red,3,y.\n",
     "error: illegal char \x01 at line 1\nerror: illegal char \x7f at line 1\n"
     "t.data:1: example doesn't end with period ...scanning for period\n"
     "error: scanned to line 1\nwarning: t.data:1: class 'y' is not declared in t.names\n"
     "corrupt: 4 input errors (4 in t.data): exit status 2\n",
     2},
    {"LongTokenIsKeptWhole",
     "corrupt",
     "-p 0 t",
     {{"t.names", "yes, no.\nname: symbolic.\n"}, {"t.data", Long_word + ", yes.\n"}},
     loaded("t.data", 1, 1, 1) + Long_word + ",yes.\n",
     "",
     0},
    {"CrlfLineEnds",
     "label-focus",
     "-c yes t",
     {{"t.names", "yes, no.\r\ncolor: red, blue.\r\n"}, {"t.data", "red, yes.\r\nblue, no.\r\n"}},
     "red,yes.\nblue,default_class.\n",
     "",
     0},
    {"ByteOrderMarkInNames",
     "label-focus",
     "-c yes t",
     {{"t.names", Bom + "yes, no.\ncolor: red, blue.\n"}, {"t.data", "red, yes.\n"}},
     "red,yes.\n",
     "error: illegal char \xef at line 1\nerror: illegal char \xbb at line 1\n"
     "error: illegal char \xbf at line 1\n"
     "label-focus: 3 input errors (3 in t.names): exit status 2\n",
     2},
    {"ByteOrderMarkInWordModeData",
     "label-focus",
     "-c yes t",
     {{"t.names", "yes, no.\ncolor: red, blue.\n"}, {"t.data", Bom + "red, yes.\n"}},
     "red,yes.\n",
     "error: illegal char \xef at line 1\nerror: illegal char \xbb at line 1\n"
     "error: illegal char \xbf at line 1\n"
     "label-focus: 3 input errors (3 in t.data): exit status 2\n",
     2},
    {"ThousandsOfErrorsHitTheLimit",
     "corrupt",
     "-p 0 t",
     {{"t.names", "yes, no.\nsize: continuous.\n"},
      {"t.data",
       [] {
           std::string s;
           for (int i = 0; i < 3000; i++) s += "big, yes.\n";
           return s;
       }()}},
     "*",
     [] {
         std::string s;
         for (int i = 1; i <= 21; i++)
             s += "t.data:" + std::to_string(i) + ": value of field 0 should be continuous\n";
         return s + "error limit exceeded, goodbye\n";
     }(),
     1},
    {"HypGarbageCounts",
     "hyp-show",
     "t",
     {{"t.names", Weather}, {"t.hyp", "yes abc 1 IF color = red .\nno 2 0 IF .\n.\n"}},
     "[covers 0 pos, 1 neg examples]\nyes :-\n\tcolor=red.\n\n"
     "[covers 2 pos, 0 neg examples]\nno :-\ttrue.\n",
     "t.hyp:1: count 'abc' of rule 1 is not a number\n"
     "hyp-show: 1 input error (1 in t.hyp): exit status 2\n",
     2},
    {"HypCutInCondition",
     "hyp-show",
     "t",
     {{"t.names", Weather}, {"t.hyp", "yes 3 1 IF color = red size <="}},
     "[covers 3 pos, 1 neg examples]\nyes :-\n\tcolor=red.\n\n",
     "t.hyp:1: premature end of concept file\nwarning: no default rule\n"
     "hyp-show: 1 input error (1 in t.hyp): exit status 2\n",
     2},
    {"HypLongWord",
     "hyp-show",
     "t",
     {{"t.names", Weather}, {"t.hyp", "yes 1 0 IF " + Long_word + " = red .\nno 0 0 IF .\n.\n"}},
     "[covers 0 pos, 0 neg examples]\nno :-\ttrue.\n",
     "t.hyp:1: bad attribute " + Long_word +
         " in rule condition\nwarning: rule 1 is dropped: a condition names no attribute\n" +
         "hyp-show: 1 input error (1 in t.hyp): exit status 2\n",
     2},
    {"EmptyHypFile",
     "hyp-eval",
     "t",
     {{"t.names", Weather}, {"t.hyp", ""}, {"t.test", "red, 3, yes.\n"}},
     "Initial hypothesis:\n" + loaded("t.test", 1, 2, 2) +
         "\nrule  conseq     yes      no   total\n   1  (none)       1       0       1\n",
     "t.hyp:1: premature end of concept file\nwarning: no default rule\n"
     "hyp-eval: 1 input error (1 in t.hyp): exit status 2\n",
     2},
    {"EmptyTestFile",
     "hyp-eval",
     "-v0 t",
     {{"t.names", Weather}, {"t.hyp", "no 0 0 IF .\n.\n"}, {"t.test", ""}},
     "",
     "fatal: no data!\n",
     1},
    {"NoExamplesOnStdin",
     "label-focus",
     "-c yes",
     {{"stdin", "% only a comment\n"}},
     "",
     "fatal: no examples\n",
     1},
    {"WordsiftNeedsOneSetAttribute",
     "wordsift",
     "t",
     {{"t.names", Weather}, {"t.data", "red, 3, yes.\n"}},
     "*",
     "fatal: word-sift only works on with one set-valued attribute\n",
     1},
    // A NUL byte in a ruleset is an illegal character: an endless run of them (a ruleset that
    // is /dev/zero) ends at the error limit instead of growing one word without end.
    {"HypFromDevZero",
     "hyp-show",
     "t",
     {{"t.names", Weather}},
     "",
     [] {
         std::string s;
         for (int i = 0; i < 21; i++) s += Nul_error;
         return s + "error limit exceeded, goodbye\n";
     }(),
     1,
     "ln -s /dev/zero t.hyp &&"},
    {"HypNulEndsAWord",
     "hyp-show",
     "t",
     {{"t.names", Weather},
      {"t.hyp", std::string("yes 1 0 IF color = red\0 .\nno 0 0 IF .\n.\n", 39)}},
     "[covers 1 pos, 0 neg examples]\nyes :-\n\tcolor=red.\n\n"
     "[covers 0 pos, 0 neg examples]\nno :-\ttrue.\n",
     Nul_error + "hyp-show: 1 input error (1 in t.hyp): exit status 2\n",
     2},
#ifndef __SANITIZE_ADDRESS__
    // An endless word of ordinary characters (a pipe that never ends) runs out of memory:
    // the library's "out of memory" fatal message, not an abort. (The sanitizer's allocator cannot
    // run under a memory limit.)
    {"HypEndlessWordRunsOutOfMemory",
     "hyp-show",
     "t",
     {{"t.names", Weather}},
     "",
     "fatal: out of memory\n",
     1,
     "mkfifo t.hyp && (yes | tr -d '\\n' >t.hyp 2>/dev/null &) && ulimit -v 100000 &&"},
#endif
    // A directory where a file should be is a file that cannot be opened, with the reason.
    {"DirectoryAsRuleset",
     "hyp-eval",
     "t",
     {{"t.names", Weather}, {"t.test", Weather_test}},
     "",
     "fatal: can't open concept file t.hyp for read: Is a directory\n",
     1,
     "mkdir t.hyp &&"},
    {"DirectoryAsNamesFile",
     "corrupt",
     "-p 0 t",
     {{"t.data", "red, 3, yes.\n"}},
     loaded("t.data", 1, 2, 1) + "red,3,yes.\n",
     "warning: can't open names file t.names: Is a directory\n",
     0,
     "mkdir t.names &&"},
    {"DirectoryAsDataFile",
     "corrupt",
     "-p 0 t",
     {{"t.names", Weather}},
     "// loading t.data...\n// no data found on file t.data: Is a directory\n",
     "fatal: can't open data file t.data for read: Is a directory\n",
     1,
     "mkdir t.data &&"},
    // Output files and standard output.
    {"UpdateWritesTheFileALinkNames",
     "hyp-eval",
     "-v0 -u t",
     {{"t.names", Weather}, {"rules", Weather_hyp}, {"t.test", Weather_test}},
     "",
     "",
     0,
     "ln -s rules t.hyp &&",
     "",
     {{"rules", "yes 1 0 IF color = red .\nno 1 0 IF .\n.\n"}}},
    {"UpdateThatCannotBeWrittenKeepsTheOldRuleset",
     "hyp-eval",
     "-v0 -u t",
     {{"t.names", Weather}, {"t.hyp", Long_hyp}, {"t.test", Weather_test}},
     "",
     "fatal: can't write concept file t.hyp: File too large\n",
     1,
     "trap '' XFSZ; ulimit -f 1;",
     "",
     {{"t.hyp", Long_hyp}}},
    {"WordsiftOutputThatCannotBeWritten",
     "wordsift",
     "-v0 t",
     {{"t.names", "yes, no.\nwords: set.\n"},
      {"t.data",
       [] {
           std::string s;
           for (int i = 0; i < 100; i++) s += "alpha beta gamma, yes.\ndelta, no.\n";
           return s;
       }()},
      {"t_f.data", "old\n"}},
     "",
     "fatal: can't write t_f.data: File too large\n",
     1,
     "trap '' XFSZ; ulimit -f 1;",
     "",
     {{"t_f.data", "old\n"}}},
    {"DataOnAFullStandardOutput",
     "corrupt",
     "-p 0 t",
     {{"t.names", Weather}, {"t.data", Weather_test}},
     "*",
     "fatal: can't write standard output: No space left on device\n",
     1,
     "",
     "/dev/full"},
    // The listing is flushed at once, so the failure is seen long before the end of the run.
    {"ListingOnAFullStandardOutput",
     "hyp-eval",
     "t",
     {{"t.names", Weather}, {"t.hyp", Weather_hyp}, {"t.test", Weather_test}},
     "*",
     "fatal: can't write standard output: No space left on device\n",
     1,
     "",
     "/dev/full"},
    {"HelpOnAFullStandardOutput",
     "hyp-show",
     "-h",
     {},
     "*",
     "fatal: can't write standard output: No space left on device\n",
     1,
     "",
     "/dev/full"},
    {"FatalOnAFullStandardOutputSaysOnlyItsOwnMessage",
     "hyp-show",
     "",
     {},
     "*",
     "fatal: no file stem specified\n",
     1,
     "",
     "/dev/full"},
};

// The program run of a case of the catalogue.
class BadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, EndsInOwnMessages) {
    run_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Catalogue, BadInputTest, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

// 40,000 word scores crafted against the library sort's pivot choice (made in the test, which
// takes a while): the ranking used to recurse once per word and overflowed a 1 MB stack.
TEST(BadInputCrafted, WordRankingCraftedAgainstTheSort) {
    run_case({"WordRankingCraftedAgainstTheSort",
              "wordsift",
              "-v0 t",
              {{"t.names", "yes, no.\nwords: set.\n"}, {"t.data", adversary::ranked_words(40000)}},
              "",
              "",
              0,
              "ulimit -s 1024 &&"});
}

// Grammars go through no program; the library's loader must refuse or bound them itself.
class BadGrammarTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        spill(dir() + "/g.names", "yes, no.\ncolor: red, blue.\nsize: continuous.\n");
        spill(dir() + "/g.data", "red, 1, yes.\nblue, 2, no.\n");
        ld_names((dir() + "/g.names").c_str());
        Train = ld_data((dir() + "/g.data").c_str());
    }
    static void TearDownTestSuite() { EXPECT_EQ(system(("rm -rf " + dir()).c_str()), 0); }
    // A directory of this process's own: ctest runs the cases of this suite in parallel.
    static std::string dir() {
        static std::string d = [] {
            char tmpl[] = "/tmp/vintrel-gram-XXXXXX";
            if (!mkdtemp(tmpl)) abort();
            return std::string(tmpl);
        }();
        return d;
    }
    static int load(const std::string &text) {
        spill(dir() + "/g.gram", text);
        return ld_grammar((dir() + "/g.gram").c_str(), 0, Train);
    }
    static DATA *Train;
};
DATA *BadGrammarTest::Train = nullptr;

TEST_F(BadGrammarTest, UndefinedNonterminalIsRefused) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(load("body --> foo.\n"), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "error: undefined nonterminal foo\nerror: grammar is incomplete\n");
}

TEST_F(BadGrammarTest, LeftRecursionIsBoundedByTheChainMarks) {
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(load("body --> body, cond | .\n"), 1);
    ::testing::internal::GetCapturedStdout();
    vec_t *u = new_vec(gsym_t);
    make_the_universe(intern("yes"), u);
    compute_designated_refinements(u, nullptr, 0);
    // Within one chain the recursive rule is applied once: body,cond; then cond (body
    // emptied), body,cond_color; body,color=W; body,cond_size; body,size<=W; body,size>=W;
    // and the empty body.
    EXPECT_EQ(n_designated_refinements(), 8);
    free_vec(u);
}

} // namespace
