// csv2stem from the outside: CSV files as users have them (a byte-order mark, CRLF, quoted
// fields holding commas, quotes and line breaks, names the files cannot carry) turn into the
// names and data files the other programs read; bad CSV ends with a message naming file and
// line and writes nothing; the holdout split is stratified and repeatable; the name map reaches
// hyp-show; a data word that is a grammar nonterminal is warned about.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "fixture.h"

namespace {

struct run_t {
    int status;
    std::string out, err;
    std::map<std::string, std::string> files; // every file of the directory after the run
};

// Runs a shell command line in a fresh directory holding the given files.
run_t run_in_dir(const std::map<std::string, std::string> &files, const std::string &cmd) {
    char dir[] = "/tmp/vintrel-csv-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    std::string d = dir;
    for (auto &[name, text] : files) spill(d + "/" + name, text);
    int rc = system(("cd " + d + " && " + cmd + " >out 2>err").c_str());
    run_t r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = slurp(d + "/out");
    r.err = slurp(d + "/err");
    for (const std::string &f : dir_entries(d))
        if (f != "out" && f != "err") r.files[f] = slurp(d + "/" + f);
    EXPECT_EQ(system(("rm -rf " + d).c_str()), 0);
    return r;
}

run_t csv2stem(const std::string &csv, const std::string &args,
               std::map<std::string, std::string> more = {}) {
    more["t.csv"] = csv;
    return run_in_dir(more, BIN_DIR "/csv2stem -v0 " + args);
}

TEST(Csv2stem, Rfc4180FieldsKindsMissingValuesAndTheNameMap) {
    std::string csv = "\xef\xbb\xbf"
                      "age,home city,smoker,\"note, \"\"quoted\"\"\",class\r\n"
                      "30,new york,yes,\"two\nlines\",yes\r\n"
                      "+4.50,paris,no,\"a,b\",no\r\n"
                      ",body,NA,?,yes\r\n"
                      ".5,paris,null,NaN,no\r\n"
                      "-2e3,,yes,x,no";
    run_t r = csv2stem(csv, "t.csv t");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.files["t.names"], "% name attribute home_city \"home city\"\n"
                                  "% name attribute note,_\"quoted\" \"note, \\\"quoted\\\"\"\n"
                                  "% name value new_york \"new york\"\n"
                                  "% name value body_2 \"body\"\n"
                                  "% name value yes_2 \"yes\"\n"
                                  "% name value no_2 \"no\"\n"
                                  "% name value two_lines \"two\\nlines\"\n"
                                  "yes, no.\n"
                                  "age: continuous.\n"
                                  "home_city: new_york, paris, body_2.\n"
                                  "smoker: yes_2, no_2.\n"
                                  "'note,_\"quoted\"': two_lines, 'a,b', x.\n")
        << r.files["t.names"];
    EXPECT_EQ(r.files["t.data"], "30, new_york, yes_2, two_lines, yes.\n"
                                 "4.50, paris, no_2, 'a,b', no.\n"
                                 "?, body_2, ?, ?, yes.\n"
                                 "0.5, paris, ?, ?, no.\n"
                                 "-2e3, ?, yes_2, x, no.\n");
    EXPECT_EQ(r.files.count("t.test"), 0u);
}

TEST(Csv2stem, ColumnOptionsAndPlainDataKeptAsWritten) {
    std::string csv = "id;words;label;w;x\n"
                      "1;cheap buy  now;spam;2;1.5\n"
                      "2;meet noon;ham;0.5;?\n"
                      "3;;spam;1;3\n";
    run_t r = csv2stem(csv, "-d ';' -t label -w w -s words -i id t.csv t");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.files["t.names"], "spam, ham.\nwords: set.\nx: continuous.\n");
    EXPECT_EQ(r.files["t.data"], "cheap buy now, 1.5, spam : 2.\n"
                                 "meet noon, ?, ham : 0.5.\n"
                                 "?, 3, spam : 1.\n");
}

TEST(Csv2stem, OneClassIsWarnedAboutAndStillWritten) {
    run_t r = csv2stem("a,c\nx,yes\ny,yes\n", "t.csv t");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "warning: t.csv: the class column 'c' holds the one value 'yes'\n");
    EXPECT_EQ(r.files["t.data"], "x, yes.\ny, yes.\n");
}

TEST(Csv2stem, HoldoutThatLeavesAPartEmptyIsWarnedAbout) {
    const std::string two = "a,c\nx,yes\ny,no\n", four = two + "z,yes\nw,no\n";
    const struct {
        std::string csv;
        const char *args, *err;
    } cases[] = {
        {two, "-x 0.2 t.csv t",
         "warning: t.csv: -x 0.2 puts none of the 2 rows in the test part\n"},
        {two, "-x 0.6 t.csv t",
         "warning: t.csv: -x 0.6 puts every one of the 2 rows in the test part\n"},
        {four, "-x 0.5 t.csv t", ""},
    };
    for (const auto &c : cases) {
        run_t r = csv2stem(c.csv, c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_EQ(r.files.count("t.test"), 1u) << c.args;
    }
}

// The rows of a data file, and how many of them end in the class.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

size_t count_class(const std::string &text, const std::string &cls) {
    size_t n = 0;
    for (const std::string &l : lines_of(text))
        n += l.size() > cls.size() + 1 &&
             l.compare(l.size() - cls.size() - 1, std::string::npos, cls + ".") == 0;
    return n;
}

TEST(Csv2stem, HoldoutIsStratifiedRepeatableAndDrawnBySeed) {
    std::string csv = "x,c\n";
    for (int i = 0; i < 90; i++) csv += std::to_string(i) + "," + (i % 3 ? "a" : "b") + "\n";
    run_t r1 = csv2stem(csv, "-x 0.25 -r 7 t.csv t"), r2 = csv2stem(csv, "-x 0.25 -r 7 t.csv t"),
          r3 = csv2stem(csv, "-x 0.25 -r 8 t.csv t");
    ASSERT_EQ(r1.status, 0) << r1.err;
    // 60 of class a, 30 of b: a quarter of each, rounded.
    EXPECT_EQ(count_class(r1.files["t.test"], "a"), 15u);
    EXPECT_EQ(count_class(r1.files["t.test"], "b"), 8u);
    EXPECT_EQ(lines_of(r1.files["t.data"]).size() + lines_of(r1.files["t.test"]).size(), 90u);
    EXPECT_EQ(r1.files, r2.files);
    EXPECT_NE(r1.files["t.test"], r3.files["t.test"]);
    // Both parts keep the file's order of rows.
    for (const std::string &part : {r1.files["t.data"], r1.files["t.test"]}) {
        int last = -1;
        for (const std::string &l : lines_of(part)) {
            int x = atoi(l.c_str());
            EXPECT_LT(last, x);
            last = x;
        }
    }
}

struct bad_csv_t {
    const char *name;
    std::string csv; // "-" for no file
    const char *args, *message;
};

const bad_csv_t Bad[] = {
    {"Ragged", "a,b,c\n1,2,3\n1,2\n", "t.csv t", "fatal: t.csv:3: expected 3 fields, saw 2\n"},
    {"RaggedAfterQuotedLineBreak", "a,b\n\"x\ny\",1\n2,3,4\n", "t.csv t",
     "fatal: t.csv:4: expected 2 fields, saw 3\n"},
    {"UnterminatedQuote", "a,b\n1,2\n3,\"open\n4,5\n", "t.csv t",
     "fatal: t.csv:3: a quoted field is not closed\n"},
    {"QuoteInsideField", "a,b\n1,x\"y\n", "t.csv t",
     "fatal: t.csv:2: a quote stands inside an unquoted field or after a closing quote\n"},
    {"NoHeader", "1,2,3\n4,5,6\n", "t.csv t",
     "fatal: t.csv:1: no header: the first row holds only numbers\n"},
    {"UnknownClassColumn", "a,b\n1,x\n", "-t k t.csv t",
     "fatal: t.csv:1: no column named 'k' (option -t)\n"},
    {"UnknownSetColumn", "a,b\n1,x\n", "-s k t.csv t",
     "fatal: t.csv:1: no column named 'k' (option -s)\n"},
    {"DuplicateColumn", "a,b,a\n1,2,x\n", "t.csv t",
     "fatal: t.csv:1: duplicate column name 'a' (columns 1 and 3)\n"},
    {"EmptyFile", "", "t.csv t", "fatal: t.csv:1: the file is empty\n"},
    {"OnlyAByteOrderMark", "\xef\xbb\xbf", "t.csv t", "fatal: t.csv:1: the file is empty\n"},
    {"HeaderOnly", "a,b\n", "t.csv t", "fatal: t.csv:1: no rows after the header\n"},
    {"BinaryJunk",
     std::string("a,b\n1,\x7f"
                 "ELF\x02\x01\x01\x00\x00\n",
                 14),
     "t.csv t", "fatal: t.csv:2: binary data (the byte 0x02), not a CSV file\n"},
    {"BadWeight", "a,w,c\n1,2,x\n1,heavy,y\n", "-w w t.csv t",
     "fatal: t.csv:3: the weight 'heavy' is not a number of 0 or more\n"},
    {"NegativeWeight", "a,w,c\n1,-2,x\n", "-w w t.csv t",
     "fatal: t.csv:2: the weight '-2' is not a number of 0 or more\n"},
    {"ClassColumnIgnored", "a,c\n1,x\n", "-i c t.csv t",
     "fatal: t.csv:1: the class column 'c' cannot also be a set, ignored or weight column\n"},
    {"HoldoutOne", "a,c\n1,x\n", "-x 1 t.csv t",
     "fatal: -x: the holdout fraction must lie strictly between 0 and 1, not '1'\n"},
    {"HoldoutZero", "a,c\n1,x\n", "-x 0 t.csv t",
     "fatal: -x: the holdout fraction must lie strictly between 0 and 1, not '0'\n"},
    {"HoldoutNotANumber", "a,c\n1,x\n", "-x half t.csv t",
     "fatal: -x: the holdout fraction must lie strictly between 0 and 1, not 'half'\n"},
    {"NoSuchFile", "-", "gone.csv t", "fatal: can't open gone.csv: No such file or directory\n"},
};

class BadCsv : public testing::TestWithParam<bad_csv_t> {};

// Each bad input ends with its message and status 1, and the files of the stem keep what they
// held (here: an older names file stays, no data file appears, no temporary file is left).
TEST_P(BadCsv, EndsWithItsMessageAndWritesNothing) {
    const bad_csv_t &c = GetParam();
    std::map<std::string, std::string> files = {{"t.names", "old\n"}};
    if (c.csv != "-") files["t.csv"] = c.csv;
    run_t r = run_in_dir(files, BIN_DIR "/csv2stem -v0 " + std::string(c.args));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.files, files);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadCsv, testing::ValuesIn(Bad),
                         [](const auto &info) { return std::string(info.param.name); });

// Learning from a mapped stem: the ruleset holds tokens, hyp-show the user's own strings; the
// feature whose values are also the classes is used (it decides the class).
TEST(Csv2stem, MappedStemLearnsAndShowsTheUsersNames) {
    std::string csv = "home city,smoker,class\n";
    const char *cities[] = {"new york", "paris", "body"};
    for (int i = 0; i < 40; i++)
        csv += std::string(cities[i % 3]) + "," + (i % 2 ? "yes" : "no") + "," +
               (i % 2 ? "yes" : "no") + "\n";
    run_t r = run_in_dir({{"t.csv", csv}}, BIN_DIR "/csv2stem -v0 t.csv t && " BIN_DIR
                                                   "/vintrel -v0 t && " BIN_DIR "/hyp-show t");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.files["t.hyp"], "no 20 0 IF smoker = no_2 .\nyes 20 0 IF .\n.\n");
    EXPECT_EQ(r.out, "[covers 20 pos, 0 neg examples]\nno :-\n\tsmoker=no.\n\n"
                     "[covers 20 pos, 0 neg examples]\nyes :-\ttrue.\n");
}

// A word of the data that the default grammar uses as a nonterminal is never tested: the
// learner says so once, however often the word occurs.
TEST(Csv2stem, DataWordThatIsAGrammarNonterminalIsWarnedAboutOnce) {
    run_t r = run_in_dir({{"t.names", "yes, no.\nw: set.\nc: symbolic.\n"},
                          {"t.data", "body cheap, cond, yes.\nbody, x, no.\nhello, cond, no.\n"}},
                         BIN_DIR "/vintrel -v0 t");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "warning: attribute value 'body' is a nonterminal of the grammar and will be "
                     "ignored in learning\n"
                     "warning: attribute value 'cond' is a nonterminal of the grammar and will be "
                     "ignored in learning\n");
}

} // namespace
