// Tests of the tokenizer in both modes: names, quoted names, numbers in single precision,
// punctuation runs, comments, line counting, long tokens and the located error reports.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "error.h"
#include "intern.h"
#include "lex.h"

namespace {

// Writes fixture text to a temporary file and removes it afterwards.
struct temp_file {
    std::string path;
    explicit temp_file(const std::string &text) {
        char tmpl[] = "/tmp/test_lex_XXXXXX";
        int fd = mkstemp(tmpl);
        if (write(fd, text.data(), text.size()) != (ssize_t)text.size()) abort();
        close(fd);
        path = tmpl;
    }
    ~temp_file() { remove(path.c_str()); }
};

// A token as text: a symbol as its name, a number as "#" and its value.
std::string describe(const atom_t *t) {
    if (t->nom) {
        EXPECT_EQ(t->num, 0.0f) << t->nom->name;
        return t->nom->name;
    }
    char buf[64];
    snprintf(buf, sizeof buf, "#%.9g", (double)t->num);
    return buf;
}

class Lex : public testing::Test {
  protected:
    void SetUp() override { total_errors = 0; }
    void TearDown() override { lex_close(); }

    // Opens the text and reads it to the end in one mode.
    std::vector<std::string> tokens(const std::string &text, bool word_mode) {
        temp_file f(text);
        EXPECT_EQ(lex_open(f.path.c_str()), 1);
        std::vector<std::string> out;
        while (const atom_t *t = word_mode ? lex_word() : lex()) out.push_back(describe(t));
        lex_close();
        return out;
    }
};

using toks = std::vector<std::string>;

struct lex_case {
    const char *text;
    toks full;
    toks word;
};

void PrintTo(const lex_case &c, std::ostream *os) {
    *os << '"' << c.text << '"';
}

class LexBothModes : public Lex, public testing::WithParamInterface<lex_case> {};

TEST_P(LexBothModes, Tokens) {
    const lex_case &c = GetParam();
    EXPECT_EQ(tokens(c.text, false), c.full) << "full mode: " << c.text;
    EXPECT_EQ(tokens(c.text, true), c.word) << "word mode: " << c.text;
    EXPECT_EQ(total_errors, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LexBothModes,
    testing::Values(
        lex_case{"a1_b, 'x y' -2.5e1 <= 3abc.",
                 {"a1_b", ",", "x y", "#-25", "<=", "#3", "abc", "."},
                 {"a1_b", ",", "x y", "-2", ".", "5e1", "<=", "3abc", "."}},
        lex_case{"3\n.", {"#3", "."}, {"3", "."}},
        lex_case{"3.x", {"#3", ".", "x"}, {"3", ".", "x"}},
        lex_case{"1.5.2", {"#1.5", ".", "#2"}, {"1", ".", "5", ".", "2"}},
        lex_case{"3east", {"#3", "ast"}, {"3east"}},
        lex_case{"red-car 3.5 (x)",
                 {"red", "-", "car", "#3.5", "(", "x", ")"},
                 {"red-car", "3", ".", "5", "(x)"}},
        lex_case{"% a comment\nb", {"b"}, {"%", "a", "comment", "b"}},
        lex_case{"x:-y,z>=1;w!=2",
                 {"x", ":-", "y", ",", "z", ">=", "#1", ";", "w", "!=", "#2"},
                 {"x:-y", ",", "z>=1;w!=2"}},
        // "-" not before a digit starts a run; "+" is never part of a number.
        lex_case{"--5 +5 -x <=_%y",
                 {"--", "#5", "+", "#5", "-", "x", "<=_%", "y"},
                 {"--5", "+5", "-x", "<=_%y"}},
        lex_case{"?x (a)? _1a", {"?", "x", "(", "a", ")", "?", "_1a"}, {"?x", "(a)?", "_1a"}},
        lex_case{"it's x' ''", {"it", "s x", ""}, {"it's", "x'", ""}},
        lex_case{"1e3 2E-2 1.5e+1x 4e",
                 {"#1000", "#0.0199999996", "#15", "x", "#4"},
                 {"1e3", "2E-2", "1", ".", "5e+1x", "4e"}},
        lex_case{"7.", {"#7", "."}, {"7", "."}},
        lex_case{"<'a b' x\"y", {"<", "a b", "x", "\"", "y"}, {"<'a", "b'", "x\"y"}},
        lex_case{"", {}, {}}, lex_case{" \t\r\f\v\n", {}, {}}));

// Numbers are accumulated in single precision, each step rounded.
TEST_F(Lex, NumbersInSinglePrecision) {
    struct {
        const char *text;
        float value;
    } cases[] = {
        {"16777217", 16777216.0f}, // 2^24 + 1 is not a float
        {"-16777217", -16777216.0f},
        {"3.14159", 0x1.921f9cp+1f}, // a correctly rounded reading gives 0x1.921fa0p+1
        {"0.7e22", 0x1.7b7884p+72f}, // the power of ten is taken in double precision
        {"1.1e-3", 0x1.205bcp-10f},
        {"0.5", 0.5f},
        {"0010", 10.0f},
    };
    for (const auto &c : cases) {
        temp_file f(c.text);
        ASSERT_EQ(lex_open(f.path.c_str()), 1);
        const atom_t *t = lex();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->nom, nullptr);
        EXPECT_EQ(t->num, c.value) << c.text;
        EXPECT_EQ(lex(), nullptr);
        lex_close();
        int ok = 0;
        EXPECT_EQ(lex_number_value(c.text, &ok), c.value) << c.text;
        EXPECT_EQ(ok, 1) << c.text;
    }
}

// The text of one number converts as the reader reads it; a text that is not exactly one
// number token gives the value of its leading number (0 if none) and not ok.
TEST(LexNumberValue, WholeTextOrNot) {
    struct {
        const char *text;
        float value;
        int ok;
    } cases[] = {
        {"-2.5e1", -25.0f, 1}, {"4e", 4.0f, 1},        {"1E+2", 100.0f, 1}, {"7e-1", 0.7f, 1},
        {"3.", 3.0f, 0},       {"3.x", 3.0f, 0},       {"1.5.2", 1.5f, 0},  {"3east", 3.0f, 0},
        {"2 ", 2.0f, 0},       {" 2", 0.0f, 0},        {"", 0.0f, 0},       {"-", 0.0f, 0},
        {"+1", 0.0f, 0},       {".5", 0.0f, 0},        {"inf", 0.0f, 0},    {"nan", 0.0f, 0},
        {"0x10", 0.0f, 0},     {"1e400", INFINITY, 1}, {"--1", 0.0f, 0},
    };
    for (const auto &c : cases) {
        int ok = -1;
        EXPECT_EQ(lex_number_value(c.text, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    EXPECT_EQ(lex_number_value("12.25", nullptr), 12.25f);
}

TEST_F(Lex, CountsLines) {
    temp_file f("a\nb\n\n% note\n% more\n  c 'q\nd");
    ASSERT_EQ(lex_open(f.path.c_str()), 1);
    EXPECT_EQ(lex_line(), 1);
    std::vector<int> lines;
    testing::internal::CaptureStderr();
    while (lex()) lines.push_back(lex_line());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 6, 6, 7}));
    lex_close();
    EXPECT_EQ(lex_line(), 0);
    EXPECT_EQ(lex_file(), f.path);
}

TEST_F(Lex, ModesShareTheLookahead) {
    temp_file f("3.5 x.y 2");
    ASSERT_EQ(lex_open(f.path.c_str()), 1);
    EXPECT_EQ(describe(lex()), "#3.5");
    EXPECT_EQ(describe(lex_word()), "x");
    EXPECT_EQ(describe(lex_word()), ".");
    EXPECT_EQ(describe(lex()), "y");
    EXPECT_EQ(describe(lex_word()), "2");
    EXPECT_EQ(lex_word(), nullptr);
    EXPECT_EQ(last_lex()->nom, nullptr);
}

// lex_skip reads the one-character token it is given, as lex() would, or nothing but white
// space; a comment before it is left for lex().
TEST_F(Lex, SkipReadsOnlyTheGivenToken) {
    temp_file f(" ,x\n  . % c\n,");
    ASSERT_EQ(lex_open(f.path.c_str()), 1);
    EXPECT_EQ(lex_skip(','), 1);
    EXPECT_EQ(describe(last_lex()), ",");
    EXPECT_EQ(lex_skip(','), 0);
    EXPECT_EQ(describe(lex()), "x");
    EXPECT_EQ(lex_skip('.'), 1);
    EXPECT_EQ(lex_line(), 2);
    EXPECT_EQ(lex_skip(','), 0);
    EXPECT_EQ(describe(lex()), ",");
    EXPECT_EQ(lex_line(), 3);
    EXPECT_EQ(lex_skip(','), 0);
    EXPECT_EQ(lex(), nullptr);
}

TEST_F(Lex, SymbolsAreInterned) {
    temp_file f("abc 'abc'");
    ASSERT_EQ(lex_open(f.path.c_str()), 1);
    EXPECT_EQ(lex()->nom, intern("abc"));
    EXPECT_EQ(lex_word()->nom, intern("abc"));
}

// An open quote ends at the end of the line: the error names the position of the quote, the
// text so far is the token, and reading goes on with the next line.
TEST_F(Lex, MissingCloseQuote) {
    for (bool word_mode : {false, true}) {
        temp_file f("'abc\nd 'abcdefghij");
        ASSERT_EQ(lex_open(f.path.c_str()), 1);
        testing::internal::CaptureStderr();
        std::vector<std::string> got;
        std::vector<int> lines;
        while (const atom_t *t = word_mode ? lex_word() : lex()) {
            got.push_back(describe(t));
            lines.push_back(lex_line());
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, (toks{"abc", "d", "abcdefghij"}));
        EXPECT_EQ(lines, (std::vector<int>{1, 2, 2}));
        EXPECT_EQ(err, f.path + ":1: missing close quote for '     abc...'\n" + f.path +
                           ":2: missing close quote for 'abcdefghij...'\n");
        EXPECT_EQ(total_errors, 2 + 2 * word_mode);
        lex_close();
    }
}

TEST_F(Lex, IllegalCharactersAreReportedAndSkipped) {
    for (bool word_mode : {false, true}) {
        testing::internal::CaptureStderr();
        toks got = tokens("a\x01"
                          "b\n\xe9 c",
                          word_mode);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, (toks{"a", "b", "c"}));
        EXPECT_EQ(err, "error: illegal char \x01 at line 1\nerror: illegal char \xe9 at line 2\n");
    }
    EXPECT_EQ(total_errors, 4);
}

TEST_F(Lex, SafeReadsAtEndOfInput) {
    temp_file f("x\n");
    ASSERT_EQ(lex_open(f.path.c_str()), 1);
    EXPECT_EQ(describe(safe_lex()), "x");
    testing::internal::CaptureStderr();
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(safe_lex()->nom, intern("."));
        EXPECT_EQ(safe_lex_word()->nom, intern("."));
        EXPECT_EQ(last_lex()->num, 0.0f);
    }
    std::string line = f.path + ":2: premature end of file\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line + line + line);
    EXPECT_EQ(total_errors, 4);
}

TEST_F(Lex, VerifyReportsWithoutConsuming) {
    temp_file f(". 2.5 x )");
    ASSERT_EQ(lex_open(f.path.c_str()), 1);
    symbol_t *period = intern(".");
    testing::internal::CaptureStderr();
    lex_verify(lex(), period);
    lex_verify(lex(), period);
    lex_verify(lex(), period);
    EXPECT_EQ(describe(last_lex()), "x");
    EXPECT_EQ(describe(lex()), ")");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              f.path + ":1: expected the token '.' but saw '2.5'\n" + f.path +
                  ":1: expected the token '.' but saw 'x'\n");
    EXPECT_EQ(total_errors, 2);
}

// Tokens longer than 1023 characters are read whole.
TEST_F(Lex, LongTokensAreReadWhole) {
    std::string name(5000, 'n'), quoted(3000, ' '), run(2000, '<'), word(4000, '(');
    std::string text = name + " '" + quoted + "' " + run + " " + word;
    toks full = tokens(text, false);
    ASSERT_EQ(full.size(), 3u + 4000u);
    EXPECT_EQ(full[0], name);
    EXPECT_EQ(full[1], quoted);
    EXPECT_EQ(full[2], run);
    EXPECT_EQ(tokens(text, true), (toks{name, quoted, run, word}));
    EXPECT_EQ(total_errors, 0);
}

TEST_F(Lex, MissingFileCannotBeOpened) {
    EXPECT_EQ(lex_open("/nonexistent/dir/file.data"), 0);
}

// Standard input is named "standard input" in messages; once closed, a second open of it
// reads an empty input.
TEST_F(Lex, StandardInput) {
    temp_file f("a\nb");
    ASSERT_NE(freopen(f.path.c_str(), "r", stdin), nullptr);
    ASSERT_EQ(lex_open(nullptr), 1);
    EXPECT_STREQ(lex_file(), "standard input");
    EXPECT_EQ(describe(lex()), "a");
    EXPECT_EQ(describe(lex()), "b");
    testing::internal::CaptureStderr();
    lex_error("bad %s %d", "thing", 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "standard input:2: bad thing 7\n");
    lex_close();
    ASSERT_EQ(lex_open(nullptr), 1);
    EXPECT_EQ(lex(), nullptr);
    EXPECT_EQ(lex_word(), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(safe_lex()->nom, intern("."));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "standard input:1: premature end of file\n");
    lex_close();
}

} // namespace
