// The command line of every program, run as a user would: bad numbers, unknown words and
// options, arguments after the stem, missing and unreadable files, and inputs with errors or
// surprises. Each case gives the exit status (0 done, 1 fatal, 2 done with counted input
// errors), a fragment of standard error that must appear exactly once, and the files that the
// run must leave as they were (an existing stem.hyp byte for byte; "*" for the whole directory,
// so that a refused command line has read and written nothing).
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include "fixture.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// One row of the table, built by aggregate initialisation, so the values go by position: a row
// that needs a later field must spell out the ones before it, as in {}, "", "^$". The char
// pointers are not owned, so the strings behind them must outlive the call of run_case. The last
// test meets this with locals that stay alive during each call.
struct CommandCase {
    const char *name;
    const char *program;
    const char *args;
    int status;
    // An empty string is a check too: standard error must then be empty.
    std::string err;                       // appears exactly once on standard error
    // A named file must keep both its existence and its bytes, so a file that was absent has to
    // stay absent.
    std::vector<std::string> unchanged;    // file names, or "*" for every file of the directory
    // Empty means the standard set, which run_case picks by program; a row that wants fewer files
    // has to list the ones it keeps.
    Files files = {};                      // in place of the standard files of the program
    // Runs after the files are written and before the first snapshot, so what it creates counts as
    // the starting state.
    std::string setup = "";                // shell commands run in the directory first
    // Searched for anywhere in the output unless the pattern is anchored; "^$" asks for no output
    // at all, and an empty string skips the check.
    std::string out = "";                  // a regular expression that standard output matches
    // Checked for existence only, not for content.
    std::vector<std::string> written = {}; // files that must exist afterwards
};

// The first line declares the classes and the next ones the attributes in the order of the data
// fields. Messages number fields from zero, so field 1 is size.
const std::string Names = "yes, no.\ncolor: red, blue.\nsize: continuous.\n";
const std::string Data = "red, 1, yes.\nred, 2, yes.\nblue, 3, no.\nred, 4, yes.\n"
                         "blue, 5, no.\nblue, 6, no.\nred, 7, yes.\nblue, 8, no.\n";
const std::string Test = "red, 2, yes.\nblue, 5, no.\n";
// Agrees with Data: color = red covers four yes rows and no others, and the rule with the empty
// body takes the remaining four as the default. The lone period ends the ruleset.
const std::string Old_hyp = "yes 4 0 IF color = red .\nno 4 0 IF .\n.\n";
// Built from the strings above and used by Cases below. These are objects initialised in order of
// definition within the file, so moving one after its user would copy a string that is not yet
// constructed.
const Files Weather = {{"t.names", Names}, {"t.data", Data}, {"t.test", Test}, {"t.hyp", Old_hyp}};
// The single attribute is a set of words, so a data row is free text up to the comma, followed by
// the class.
const std::string Words_names = "spam, ham.\nwords: set.\n";
const std::string Words_data = "buy now cheap, spam.\nhello friend, ham.\ncheap pills, spam.\n"
                               "lunch friend, ham.\n";
// Includes t_f.data, one of the files that wordsift writes, so that a refused command which
// touched its output would show up in the "*" comparison.
const Files Words = {{"t.names", Words_names},
                     {"t.data", Words_data},
                     {"t.test", "cheap lunch, spam.\n"},
                     {"t_f.data", "old\n"}};

// Returns a copy of a file set with one file replaced, or added if the set lacks it. The set is
// taken by value, so Weather itself stays as it is for the other rows. Calls can be nested to
// change two files, as VintrelErrorsInTwoFiles does with t.names and t.data.
Files with(Files base, const std::string &file, const std::string &text) {
    for (auto &[name, content] : base)
        if (name == file) {
            // The binding is a reference into the local copy, so this assignment changes the set
            // that is returned.
            content = text;
            return base;
        }
    base.emplace_back(file, text);
    return base;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const CommandCase &c, std::ostream *os) {
    *os << c.name;
}

// Maps each file name in the directory to its content. Comparing two such maps detects a file
// created, removed or altered in a single step.
std::map<std::string, std::string> snapshot(const std::string &dir) {
    std::map<std::string, std::string> m;
    for (const std::string &f : dir_entries(dir)) m[f] = slurp(dir + "/" + f);
    return m;
}

// Counts occurrences, overlapping ones included, because the search resumes one character after
// the last hit: "aa" occurs twice in "aaa". An empty part would match at each position and give
// the text's length plus one, so run_case handles an empty expectation separately.
int count_of(const std::string &text, const std::string &part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// Runs one case in a fresh directory: write the files, run the setup, take a snapshot, run the
// program through the shell, then compare status, both output streams and the directory. It
// returns void because the ASSERT macros need that; a failed one returns at once and skips the
// removal at the end, while a failed EXPECT lets the remaining checks and the removal go on.
void run_case(const CommandCase &c) {
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/vintrel-cl-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string d = tmpl;
    // All three operands are const lvalues of the same type, so the reference binds to the chosen
    // set without a copy. The program is compared as a string because its pointer may come from a
    // literal or from a local string.
    const Files &files = !c.files.empty()                       ? c.files
                         : std::string(c.program) == "wordsift" ? Words
                                                                : Weather;
    // Comes before the setup, so the setup commands see these files. A plain mkdir or ln -s fails
    // on a name that exists, which is why the rows using them leave that file out of their set.
    for (auto &[name, text] : files) spill(d + "/" + name, text);
    if (!c.setup.empty()) {
        // Stops here if the setup fails, since the program would otherwise be judged on a
        // directory that the row does not describe.
        ASSERT_EQ(system(("cd " + d + " && " + c.setup).c_str()), 0);
    }
    // Taken after the setup and before the run, so that only the program's own changes count as
    // differences.
    auto before = snapshot(d);
    // A file named stdin in the set becomes the program's standard input. Otherwise /dev/null
    // gives immediate end of file, so a program that reads standard input cannot wait on a
    // terminal.
    std::string in = dir_entries(d).count("stdin") ? "stdin" : "/dev/null";
    // The cd makes the stem t relative, so messages say t.data and not a path that differs from
    // run to run. Both streams go to files beside the directory, its name plus .out and .err,
    // because files inside it would appear in the second snapshot and break the "*" comparison.
    // The arguments are split into words by the shell. BIN_DIR must be a string literal, as it is
    // joined to its neighbours at compile time.
    std::string cmd = "cd " + d + " && " BIN_DIR "/" + c.program + " " + c.args + " <" + in + " >" +
                      d + ".out 2>" + d + ".err";
    // The value is a wait status and not an exit status, so it has to be unpacked with the macros
    // below.
    int rc = system(cmd.c_str());
    std::string out = slurp(d + ".out"), err = slurp(d + ".err");
    // WEXITSTATUS means something only after a normal exit. A program killed by a signal either
    // fails here or is commonly reported by the shell as 128 plus the signal number, which none of
    // the rows expects.
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), c.status) << err;
    if (c.err.empty()) {
        EXPECT_EQ(err, "");
    } else {
        // Exactly one occurrence, so a repeated message fails as well as a missing one.
        // UndeclaredClassWarnsOnce relies on this: its class 'mayb' stands in rows 2 and 3, and
        // only the first may be reported.
        EXPECT_EQ(count_of(err, c.err), 1) << err;
    }
    // The optional s accepts both "1 input error" and "2 input errors", and the newline before $
    // ties the match to the end of the text. The program name goes into the pattern unescaped,
    // which works because these names hold just letters and hyphens.
    if (c.status == 2) {
        // The last line says how many input errors there were, and where.
        EXPECT_TRUE(std::regex_search(err, std::regex(std::string(c.program) +
                                                      ": [0-9]+ input errors? \\([^)]+\\): exit "
                                                      "status 2\n$")))
            << err;
    }
    // A dot does not match a newline in this regex grammar, so a pattern that spans lines uses
    // [\s\S]*, as VintrelHelp does.
    if (!c.out.empty()) {
        EXPECT_TRUE(std::regex_search(out, std::regex(c.out))) << out;
    }
    auto after = snapshot(d);
    for (const std::string &f : c.unchanged) {
        if (f == "*") {
            EXPECT_EQ(after, before);
        } else {
            // Compares presence first, so a file that the run created or deleted is reported by
            // name.
            EXPECT_EQ(after.count(f), before.count(f)) << f;
            // Skips files absent before the run. Indexing a map inserts an empty entry for a
            // missing key, so without this test the lookup would add names to the snapshots.
            if (before.count(f)) {
                EXPECT_EQ(after[f], before[f]) << f;
            }
        }
    }
    for (const std::string &f : c.written) EXPECT_TRUE(after.count(f)) << f;
    // The directory and the two stream files have separate names, so all three are given to rm.
    EXPECT_EQ(system(("rm -rf " + d + " " + d + ".out " + d + ".err").c_str()), 0);
}

// A link to itself fails to open even for root, whom permission bits would not stop. The -f lets
// the link replace a t.data that is already there. Rows that use mkdir instead expect "Is a
// directory" as the reason.
const std::string Loop = "ln -sf t.data t.data"; // a file that cannot be opened: ELOOP
// An entry may carry options after the first blank; the last test splits them off and puts them
// before the stem.
const char *const All_programs[] = {"vintrel", "hyp-eval", "hyp-show",          "hyp-predict",
                                    "corrupt", "wordsift", "label-focus -c yes"};

// Line numbers in the expected messages count the lines of the file given in the same row, blank
// ones included: HypPredictBadOperator has an empty second line, so its bad operator is at
// t.hyp:3. An error count is not a count of bad rows: the single row "blue, 5 no." in
// HypEvalUpdateWithDataErrors gives two errors. Changing a file's text therefore means checking
// the numbers in its message. Rows that expect status 2 also go through the check of the closing
// line in run_case.
const CommandCase Cases[] = {
    // Numbers: the whole word, within range.
    {"VintrelTraceNotANumber",
     "vintrel",
     "-v abc t",
     1,
     "fatal: option -v needs a whole number from 0 to 4, not 'abc'",
     {"*"}},
    {"VintrelTraceAttachedText", "vintrel", "-vabc t", 1, "not 'abc'", {"*"}},
    {"VintrelTraceNegative", "vintrel", "-v -1 t", 1, "not '-1'", {"*"}},
    {"VintrelTraceTooHigh", "vintrel", "-v 5 t", 1, "not '5'", {"*"}},
    {"VintrelCountNotWhole",
     "vintrel",
     "-O 2.5 t",
     1,
     "fatal: option -O needs a whole number from 0 to 1000, not '2.5'",
     {"*"}},
    {"HypEvalTraceNotANumber", "hyp-eval", "-v1x t", 1, "option -v needs a whole number", {"*"}},
    {"HypShowTraceTooHigh", "hyp-show", "-v 9 t", 1, "not '9'", {"*"}},
    {"HypPredictTraceNotANumber", "hyp-predict", "-v two t", 1, "not 'two'", {"*"}},
    {"LabelFocusTraceNegative", "label-focus", "-c yes -v -2 t", 1, "not '-2'", {"*"}},
    {"WordsiftTraceNotANumber", "wordsift", "-v x t", 1, "not 'x'", {"*"}},
    {"CorruptRateNotANumber",
     "corrupt",
     "-p abc t",
     1,
     "fatal: option -p needs a number, not 'abc'",
     {"*"},
     {},
     "",
     "^$"},
    {"CorruptRateHexadecimal", "corrupt", "-p 0x10 t", 1, "not '0x10'", {"*"}},
    // Out of range, refused before the data are read (no progress lines).
    {"CorruptRateOutOfRange",
     "corrupt",
     "-p 100 t",
     1,
     "fatal: p must be between 0 and 100",
     {"*"},
     {},
     "",
     "^$"},
    {"WordsiftRetainNotANumber",
     "wordsift",
     "-r 3x t",
     1,
     "fatal: option -r needs a non-negative number, not '3x'",
     {"*"}},
    {"WordsiftDiscardNegative", "wordsift", "-d -1 t", 1, "not '-1'", {"*"}},
    {"WordsiftKeepNotANumber",
     "wordsift",
     "-k high t",
     1,
     "fatal: option -k needs a number, not 'high'",
     {"*"}},
    {"WordsiftGainOutOfRange",
     "wordsift",
     "-k g200 t",
     1,
     "fatal: option -k needs g and a whole number from -128 to 127, not 'g200'",
     {"*"}},
    // Words from a list.
    {"VintrelUnknownOrdering",
     "vintrel",
     "-a frequency t",
     1,
     "fatal: option -a takes given, mdl, freq, decfreq or unordered, not 'frequency'",
     {"*"}},
    {"WordsiftUnknownFilter",
     "wordsift",
     "-f nosuch t",
     1,
     "fatal: option -f takes entropy, pos_entropy, neg_entropy, frequency, gain, e, p, n, f or "
     "g, not 'nosuch'",
     {"*"}},
    {"WordsiftFilterByLetter",
     "wordsift",
     "-v0 -f g t",
     0,
     "",
     {"t.data"},
     {},
     "",
     "FOIL gain",
     {"t_f.data", "t_f.test"}},
    {"WordsiftUnknownOrder",
     "wordsift",
     "-a x t",
     1,
     "fatal: option -a takes g or given, not 'x'",
     {"*"}},
    // A class that the names file does not declare would relabel every example.
    {"LabelFocusUndeclaredClass",
     "label-focus",
     "-c nosuch t",
     1,
     "fatal: option -c: nosuch is not a class of t.names",
     {"*"},
     {},
     "",
     "^$"},
    {"LabelFocusClassNotInData",
     "label-focus",
     "-c nosuch",
     1,
     "fatal: option -c: nosuch is not a class of the data",
     {"*"},
     {{"stdin", "a, yes.\n"}}},
    {"HypPredictEvidenceNotAClass",
     "hyp-predict",
     "-V nosuch t",
     1,
     "fatal: -V: nosuch is not a class",
     {"*"}},
    {"HypPredictEvidenceWarnsUnderItsName",
     "hyp-predict",
     "-V yes -v0 t",
     0,
     "warning: hyp-predict -V should not be used on rulesets with ordered classes",
     {"*"}},
    // Arguments after the stem: refused before anything is read or written, so the
    // cross-validation asked for is not replaced by learning over the old ruleset.
    {"VintrelOptionAfterStem",
     "vintrel",
     "t -k 10",
     1,
     "fatal: unexpected argument '-k' after the stem t: options go before the stem",
     {"*"},
     {},
     "",
     "^$"},
    {"HypEvalOptionAfterStem", "hyp-eval", "t -u", 1, "after the stem t", {"*"}, {}, "", "^$"},
    {"HypShowSecondStem", "hyp-show", "t u", 1, "unexpected argument 'u' after the stem t", {"*"}},
    {"HypPredictOptionAfterStem", "hyp-predict", "t -n", 1, "after the stem t", {"*"}},
    {"CorruptOptionAfterStem", "corrupt", "t -p 10", 1, "after the stem t", {"*"}, {}, "", "^$"},
    {"LabelFocusArgumentAfterStem",
     "label-focus",
     "-c yes t extra",
     1,
     "'extra' after the stem",
     {"*"}},
    {"WordsiftOptionAfterStem", "wordsift", "t -r 2", 1, "'-r' after the stem", {"*"}},
    // Options: unknown ones and missing arguments are named; --help and --version end well.
    {"VintrelUnknownOption", "vintrel", "-x t", 1, "fatal: unknown option -x", {"*"}},
    {"VintrelOptionWithoutArgument",
     "vintrel",
     "-O",
     1,
     "fatal: option -O needs an argument",
     {"*"}},
    {"HypEvalListedButNotImplemented",
     "hyp-eval",
     "-t t",
     1,
     "fatal: option -t not implemented",
     {"*"}},
    {"VintrelUnknownLongOption",
     "vintrel",
     "--verbose t",
     1,
     "fatal: unknown option --verbose",
     {"*"}},
    {"VintrelHelp",
     "vintrel",
     "--help",
     0,
     "",
     {"*"},
     {},
     "",
     "syntax: vintrel [\\s\\S]*exit status: 0"},
    {"HypShowHelpLetter", "hyp-show", "-h", 0, "", {"*"}, {}, "", "exit status: 0 done; 1 "},
    {"CorruptVersion", "corrupt", "--version", 0, "", {"*"}, {}, "", "^corrupt [0-9]+\\.[0-9]+"},
    {"HypPredictVersionBeforeStem",
     "hyp-predict",
     "--version t",
     0,
     "",
     {"*"},
     {},
     "",
     "^hyp-predict [0-9]"},
    // Files that are missing or cannot be read are named, with the system's reason.
    {"HypEvalMissingRuleset",
     "hyp-eval",
     "u",
     1,
     "fatal: can't open concept file u.hyp for read: No such file or directory",
     {"*"}},
    {"HypShowUnreadableRuleset",
     "hyp-show",
     "t",
     1,
     "fatal: can't open concept file t.hyp for read: Too many levels of symbolic links",
     {"*"},
     {{"t.names", Names}},
     "ln -s t.hyp t.hyp"},
    {"HypPredictMissingTestFile",
     "hyp-predict",
     "t",
     1,
     "fatal: can't open test file t.test for read: No such file or directory",
     {"*"},
     {{"t.names", Names}, {"t.hyp", Old_hyp}}},
    {"HypPredictMissingEnsemble",
     "hyp-predict",
     "-e t",
     1,
     "fatal: can't open ensemble file t.ens for read: No such file or directory",
     {"*"}},
    {"HypReportMissingData",
     "hyp-report",
     "t",
     1,
     "fatal: can't open data file t.data for read: No such file or directory",
     {"*"},
     {{"t.names", Names}, {"t.hyp", Old_hyp}}},
    {"VintrelMissingData",
     "vintrel",
     "u",
     1,
     "fatal: can't open data file u.data for read: No such file or directory",
     {"*"}},
    {"VintrelUnreadableData",
     "vintrel",
     "t",
     1,
     "fatal: can't open data file t.data for read: Too many levels of symbolic links",
     {"*"},
     {{"t.names", Names}, {"t.hyp", Old_hyp}},
     Loop},
    {"CorruptMissingData",
     "corrupt",
     "u",
     1,
     "can't open data file u.data for read: No such file",
     {"*"}},
    {"LabelFocusUnreadableData",
     "label-focus",
     "-c yes t",
     1,
     "can't open data file t.data for read: Too many levels",
     {"*"},
     {{"t.names", Names}},
     Loop},
    {"WordsiftMissingData",
     "wordsift",
     "u",
     1,
     "can't open data file u.data for read: No such",
     {"*"}},
    {"HypEvalUnreadableTestFile",
     "hyp-eval",
     "t",
     1,
     "fatal: can't open test file t.test for read: Is a directory",
     {"*"},
     {{"t.names", Names}, {"t.hyp", Old_hyp}},
     "mkdir t.test"},
    {"HypShowMissingRuleset",
     "hyp-show",
     "u",
     1,
     "fatal: can't open concept file u.hyp for read: No such file or directory",
     {"*"}},
    {"HypPredictUnreadableRuleset",
     "hyp-predict",
     "t",
     1,
     "fatal: can't open concept file t.hyp for read: Is a directory",
     {"*"},
     {{"t.names", Names}},
     "mkdir t.hyp"},
    {"CorruptUnreadableData",
     "corrupt",
     "t",
     1,
     "fatal: can't open data file t.data for read: Too many levels of symbolic links",
     {"*"},
     {{"t.names", Names}},
     Loop},
    {"LabelFocusMissingData",
     "label-focus",
     "-c yes u",
     1,
     "fatal: can't open data file u.data for read: No such file or directory",
     {"*"}},
    {"WordsiftUnreadableData",
     "wordsift",
     "t",
     1,
     "fatal: can't open data file t.data for read: Is a directory",
     {"*"},
     {{"t.names", Words_names}},
     "mkdir t.data"},
    {"WordsiftUnreadableTestFileWarns",
     "wordsift",
     "-v0 t",
     0,
     "warning: can't open test file t.test for read: Is a directory",
     {"t.test"},
     {{"t.names", Words_names}, {"t.data", Words_data}},
     "mkdir t.test",
     "",
     {"t_f.data"}},
    {"CorruptUnreadableNamesFileWarns",
     "corrupt",
     "-p 0 t",
     0,
     "warning: can't open names file t.names: Too many levels of symbolic links",
     {"*"},
     {{"t.data", Data}},
     "ln -s t.names t.names"},
    // Counted input errors: the run completes, its outputs are written, the status is 2.
    {"VintrelShortRow",
     "vintrel",
     "-v0 t",
     2,
     "t.data:2: value of field 1 should be continuous",
     {},
     with(Weather, "t.data", "red, 1, yes.\nblue, no.\nblue, 3, no.\nred, 4, yes.\n"),
     "",
     "",
     {"t.hyp"}},
    {"VintrelErrorsInTwoFiles",
     "vintrel",
     "-v0 t",
     2,
     "vintrel: 2 input errors (1 in t.names, 1 in t.data): exit status 2",
     {},
     with(with(Weather, "t.names", "yes, no.\ncolor: red, blue.\nsize: continuous\n"), "t.data",
          "red, 1, yes.\nblue, x, no.\nred, 3, yes.\n")},
    {"CorruptNumberInSymbolField",
     "corrupt",
     "-p 0 t",
     2,
     "corrupt: 1 input error (1 in t.data): exit status 2",
     {},
     with(Weather, "t.data", "red, big, yes.\nblue, 2, no.\n"),
     "",
     "blue,2,no\\."},
    {"HypEvalUpdateWithDataErrors",
     "hyp-eval",
     "-v0 -u t",
     2,
     "hyp-eval: 2 input errors (2 in t.test): exit status 2",
     {},
     with(Weather, "t.test", "red, 2, yes.\nblue, 5 no.\n")},
    {"LabelFocusErrorsOnStdin",
     "label-focus",
     "-c yes",
     2,
     "label-focus: 2 input errors (2 in standard input): exit status 2",
     {},
     {{"stdin", "a, yes.\nb, c, no.\n"}}},
    // The ruleset reader's errors name the hypothesis file and line; a condition on an
    // attribute the names file does not declare is never read as one on another attribute:
    // its rule is dropped.
    {"HypShowMisspeltAttribute",
     "hyp-show",
     "t",
     2,
     "t.hyp:2: bad attribute colr in rule condition",
     {"*"},
     with(Weather, "t.hyp", "yes 4 0 IF color = red .\nyes 1 0 IF colr = blue .\nno 3 0 IF .\n.\n"),
     "",
     "^\\[covers 4 pos, 0 neg examples\\]\nyes :-\n\tcolor=red\\.\n\n\\[covers 3 pos"},
    {"HypShowDroppedRuleIsSaid",
     "hyp-show",
     "t",
     2,
     "warning: rule 2 is dropped: a condition names no attribute",
     {"*"},
     with(Weather, "t.hyp",
          "yes 4 0 IF color = red .\nyes 1 0 IF colr = blue .\nno 3 0 IF .\n.\n")},
    {"HypEvalDroppedRuleCoversNothing",
     "hyp-eval",
     "t",
     2,
     "t.hyp:1: bad attribute outlok",
     {"*"},
     with(Weather, "t.hyp", "no 4 0 IF outlok = red .\nyes 4 0 IF .\n.\n"),
     "",
     "   1     yes       1       1       2\n"},
    {"HypEvalDoesNotRewriteARulesetWithErrors",
     "hyp-eval",
     "-u t",
     1,
     "fatal: t.hyp holds 1 error: not rewritten with -u",
     {"*"},
     with(Weather, "t.hyp", "no 4 0 IF outlok = red .\nyes 4 0 IF .\n.\n")},
    {"HypPredictBadOperator",
     "hyp-predict",
     "-v0 t",
     2,
     "t.hyp:3: bad operator <> in rule condition",
     {"*"},
     with(Weather, "t.hyp",
          "yes 4 0 IF color = red .\n\nyes 1 0 IF size <> 3 .\nno 3 0 IF .\n.\n")},
    {"HypShowValueNotANumber",
     "hyp-show",
     "t",
     2,
     "t.hyp:1: attribute 'size' should have a continuous value",
     {"*"},
     with(Weather, "t.hyp", "yes 4 0 IF size <= big .\nno 3 0 IF .\n.\n")},
    {"HypShowCountNotANumber",
     "hyp-show",
     "t",
     2,
     "t.hyp:2: count 'many' of rule 2 is not a number",
     {"*"},
     with(Weather, "t.hyp", "yes 4 0 IF color = red .\nno many 0 IF .\n.\n")},
    // Legal data that probably mean something else: a warning once per symbol or attribute,
    // and nothing else changes.
    {"UndeclaredClassWarnsOnce",
     "corrupt",
     "-p 0 t",
     0,
     "warning: t.data:2: class 'mayb' is not declared in t.names",
     {},
     with(Weather, "t.data", "red, 1, yes.\nblue, 2, mayb.\nred, 3, mayb.\n"),
     "",
     "mayb\\.\n"},
    {"UndeclaredValueWarnsOnce",
     "vintrel",
     "-v0 t",
     0,
     "warning: t.data:10: value 'green' of attribute color is not declared in t.names",
     {},
     with(Weather, "t.data", Data + "red, 9, yes.\ngreen, 10, no.\ngreen, 11, no.\n")},
    {"MisspeltKindWarnsOncePerAttribute",
     "hyp-predict",
     "-v0 t",
     0,
     "warning: t.test:1: attribute size, declared in t.names with the single value 'continous', "
     "receives the number 2: is its kind misspelt?",
     {"*"},
     with(Weather, "t.names", "yes, no.\ncolor: red, blue.\nsize: continous.\n")},
};

// Adds nothing to the base, which supplies GetParam; the class exists to give the parameterised
// suite its name.
class CommandLine : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, SaysWhatAndWhere) {
    run_case(GetParam());
}

// The row's name becomes the end of the test's name, as in
// Table/CommandLine.SaysWhatAndWhere/VintrelHelp, so one row can be picked with a filter.
// GoogleTest requires these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, CommandLine, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Every program answers the frame's words the same way.
TEST(CommandLineFrame, EveryProgramRefusesAnArgumentAfterTheStemAndAnswersHelp) {
    for (const char *p : All_programs) {
        std::string prog = p, opts;
        size_t blank = prog.find(' ');
        // The options must be copied before resize cuts them off. For "label-focus -c yes" the
        // blank is at index 11, so opts becomes " -c yes " and prog "label-focus". An entry
        // without a blank leaves opts empty.
        if (blank != std::string::npos) opts = prog.substr(blank) + " ", prog.resize(blank);
        // One test covers the whole list, so this adds the program's name to any failure reported
        // from run_case.
        SCOPED_TRACE(prog);
        // For label-focus these become " -c yes t extra" and " -c yes -Y t". They are named
        // variables because CommandCase keeps only pointers to their characters.
        std::string after = opts + "t extra", unknown = opts + "-Y t";
        // No files are given, so run_case chooses the set by program: wordsift gets Words and the
        // others Weather.
        run_case({"AfterStem",
                  prog.c_str(),
                  after.c_str(),
                  1,
                  "fatal: unexpected argument 'extra' after the stem t",
                  {"*"}});
        // Passes --help alone, without the entry's options, so help has to work even where a run
        // is given -c.
        run_case({"Help",
                  prog.c_str(),
                  "--help",
                  0,
                  "",
                  {"*"},
                  {},
                  "",
                  "exit status: 0 done; 1 a fatal error; 2 done"});
        // Depends on -Y being an option of none of the listed programs; one that adopts it needs
        // another letter here.
        run_case({"Unknown", prog.c_str(), unknown.c_str(), 1, "fatal: unknown option -Y", {"*"}});
    }
}

} // namespace
