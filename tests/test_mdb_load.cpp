// Tests of the data-file reader and writers: the lexer mode of each token, fields by kind,
// weights, error recovery, reading without a schema, standard input, and plain records read
// in one pass alike with token by token.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <charconv>
#include <string>
#include <vector>
#include "error.h"
#include "fixture.h"
#include "intern.h"
#include "lex.h"
#include "mdb_declared.h"
#include "mdb_load.h"
#include "mdb_names.h"
#include "trace.h"
#include "workers.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// The trace level is kept at 0 unless a test sets it.
class Load : public SchemaFiles {
  protected:
    void SetUp() override {
        SchemaFiles::SetUp();
        total_errors = 0;
        set_trace_level(0);
    }
    void TearDown() override {
        SchemaFiles::TearDown();
        total_errors = 0;
        set_trace_level(1);
    }
    void names(const std::string &text) {
        CaptureStderr();
        ld_names(file(text).c_str());
        EXPECT_EQ(GetCapturedStderr(), "");
    }
    // Loads data from text; the messages go to err with the file name replaced by "F".
    DATA *data(const std::string &text) {
        std::string f = file(text);
        CaptureStderr();
        DATA *d = ld_data(f.c_str());
        err = unnamed(GetCapturedStderr(), f);
        return d;
    }
    std::string err;
};

static std::string written(DATA *d) {
    CaptureStdout();
    fprint_data(stdout, d);
    fflush(stdout);
    return GetCapturedStdout();
}

static example_t *ex(DATA *d, int i) {
    return vref(example_t, d, i);
}
static aval_t *val(DATA *d, int i, int f) {
    return vref(aval_t, ex(d, i)->inst, f);
}

static std::vector<std::string> members(aval_t *v) {
    std::vector<std::string> m;
    for (int i = 0; i < vmax(v->u.set); i++) m.push_back((*vref(symbol_t *, v->u.set, i))->name);
    return m;
}

TEST_F(Load, FieldsByKindWeightsAndTheWriter) {
    names("w1play, w1dont.\nw1outlook: w1sunny, w1rain.\nw1temp: continuous.\n"
          "w1words: set.\nw1id: ignore.\n");
    DATA *d = data("w1sunny, 85, big red car, x y 3.5, w1play.\n"
                   "w1rain, 71.50, , ?, w1dont : 2.\n"
                   "?, ?, ?, , w1play : 0.5.\n");
    EXPECT_EQ(err, "");
    ASSERT_EQ(vmax(d), 3);
    EXPECT_EQ(val(d, 0, 0)->kind, SYMBOL);
    EXPECT_EQ(val(d, 0, 0)->u.nom, intern("w1sunny"));
    EXPECT_EQ(val(d, 0, 1)->kind, CONTINUOUS);
    EXPECT_EQ(val(d, 0, 1)->u.num, 85.0);
    EXPECT_EQ(members(val(d, 0, 2)), (std::vector<std::string>{"big", "red", "car"}));
    EXPECT_EQ(val(d, 0, 3)->kind, MISSING_VALUE); // ignored
    EXPECT_EQ(ex(d, 0)->lab.nom, intern("w1play"));
    EXPECT_EQ(ex(d, 0)->wt, 1.0f);
    // Numbers are single precision widened to double.
    EXPECT_EQ(val(d, 1, 1)->u.num, (double)71.5f);
    EXPECT_EQ(val(d, 1, 2)->kind, SET);
    EXPECT_EQ(vmax(val(d, 1, 2)->u.set), 0);
    EXPECT_EQ(ex(d, 1)->wt, 2.0f);
    EXPECT_EQ(val(d, 2, 0)->kind, MISSING_VALUE);
    EXPECT_EQ(val(d, 2, 2)->kind, MISSING_VALUE);
    EXPECT_EQ(ex(d, 2)->wt, 0.5f);
    // Every example owns its vectors: the set of the first is not the reader's scratch.
    EXPECT_NE(val(d, 0, 2)->u.set, val(d, 1, 2)->u.set);
    EXPECT_EQ(written(d), "w1sunny,85,big red car,?,w1play.\n"
                          "w1rain,71.5,,?,w1dont.\n"
                          "?,?,?,?,w1play.\n");
}

TEST_F(Load, WrittenDataReadsBack) {
    names("rb1k, 'rb1 other'.\nrb1s: symbolic.\nrb1n: continuous.\nrb1w: set.\n");
    DATA *d = data("'rb1 a b', 1e6, 'rb1 q' rb1z, 'rb1 other'.\nrb1c, -0.125, , rb1k.\n");
    std::string once = written(d);
    EXPECT_EQ(once, "'rb1 a b',1e+06,'rb1 q' rb1z,'rb1 other'.\nrb1c,-0.125,,rb1k.\n");
    EXPECT_EQ(written(data(once)), once);
    EXPECT_EQ(err, "");
}

// Names are written as fprint_symbol writes them, the first time and every time after, long
// or short, quoted or not.
TEST_F(Load, NamesAreWrittenAlikeEveryTime) {
    names("ln1c.\nln1s: symbolic.\nln1w: set.\n");
    std::string longer = "ln1_a_name_of_forty_characters_for_test";
    std::string line = longer + ", 'ln1 q' ln1r 'x' " + longer + ", ln1c.\n";
    DATA *d = data(line + line + line);
    std::string want = longer + ",'ln1 q' ln1r x " + longer + ",ln1c.\n";
    EXPECT_EQ(written(d), want + want + want);
    EXPECT_EQ(err, "");
}

// Numbers are written as "%g" writes the value read, the first time and every time after,
// for more distinct values than the writer keeps texts of.
TEST_F(Load, NumbersAreWrittenAlikeEveryTime) {
    names("nw1c.\nnw1x: continuous.\nnw1y: continuous.\n");
    std::string text, want;
    char num[32], g[32];
    for (int i = 0; i < 12000; i++) {
        snprintf(num, sizeof num, "%d.%02d", (i * 7919) % 5003, i % 100);
        snprintf(g, sizeof g, "%g", (double)lex_number_value(num, nullptr));
        text += std::string(num) + ", " + num + ", nw1c.\n";
        want += std::string(g) + "," + g + ",nw1c.\n";
    }
    DATA *d = data(text);
    EXPECT_EQ(written(d), want);
    EXPECT_EQ(written(d), want);
    EXPECT_EQ(err, "");
}

// A dataset read by ld_data is released whole, blocks and all, even one that took several
// blocks; one made by hand is released example by example. (The sanitizer build checks that
// every release is of storage allocated so.)
TEST_F(Load, DatasetsAreReleased) {
    names("fr1a, fr1b.\nfr1s: symbolic.\nfr1n: continuous.\nfr1w: set.\n");
    std::string text;
    for (int i = 0; i < 6000; i++)
        text += "fr1v" + std::to_string(i % 7) + ", " + std::to_string(i) + ".5, fr1x fr1y" +
                std::string(i % 3, 'z') + ", fr1" + (i % 2 ? "a" : "b") + ".\n";
    DATA *first = data(text);
    ASSERT_EQ(vmax(first), 6000);
    std::string once = written(first);
    free_dataset(first);
    DATA *second = data(text);
    EXPECT_EQ(written(second), once);
    free_dataset(second);
    EXPECT_EQ(err, "");

    DATA *made = new_vec(example_t);
    example_t e = {};
    e.inst = new_vecn(aval_t, 3);
    aval_t v[3] = {};
    v[2].kind = SET;
    v[2].u.set = new_vec(symbol_t *);
    for (aval_t &a : v) ext_vec(aval_t, e.inst, &a);
    ext_vec(example_t, made, &e);
    free_dataset(made);
}

TEST(Writer, NumbersAreWrittenAsPercentG) {
    const double nums[] = {85,     71.5,    -0.125, 1e6,         999999.5,
                           123456, 1234567, 1e-5,   0.0001,      (double)0.1f,
                           0.0,    -0.0,    3e38,   1e39 * 1e10, -1e300 * 1e300};
    for (double x : nums) {
        aval_t v{};
        v.kind = CONTINUOUS;
        v.u.num = x;
        char want[64];
        snprintf(want, sizeof want, "%g", x);
        CaptureStdout();
        fprint_aval(stdout, &v);
        fflush(stdout);
        EXPECT_EQ(GetCapturedStdout(), want);
    }
    aval_t other{};
    other.kind = IGNORE;
    CaptureStdout();
    fprint_aval(stdout, &other);
    fflush(stdout);
    EXPECT_EQ(GetCapturedStdout(), "???");
}

TEST_F(Load, FirstTokenModeDependsOnTheFirstAttribute) {
    // A symbolic first attribute: the first token of an example is a word, so 3rd is one
    // symbol; in a later field it is the number 3 (the symbol 3) followed by rd.
    names("m1k.\nm1a: symbolic.\nm1b: symbolic.\n");
    DATA *d = data("3rd, m1x, m1k.\nm1y, 3rd, m1k.\n");
    ASSERT_EQ(vmax(d), 2);
    EXPECT_STREQ(val(d, 0, 0)->u.nom->name, "3rd");
    EXPECT_STREQ(val(d, 1, 1)->u.nom->name, "3");
    // The label read after the recovery is the comma, a class the names file does not declare.
    EXPECT_EQ(err, "F:2: expected the token ',' but saw 'rd'\n"
                   "F:2: example doesn't end with period ...scanning for period\n"
                   "error: scanned to line 2\n"
                   "warning: F:2: class ',' is not declared in " +
                       std::string(declared_names_file()) + "\n");
    // A numeric first attribute: full mode, where a comment may stand before the example.
    names("m2k.\nm2n: continuous.\n");
    d = data("% a comment\n2.50, m2k.\n");
    EXPECT_EQ(err, "");
    ASSERT_EQ(vmax(d), 1);
    EXPECT_EQ(val(d, 0, 0)->u.num, 2.5);
    // No attributes: each example is a label and a period, read in full mode.
    names("m3k, m3j.\n");
    d = data("m3k.\n% comment\nm3j : 4.\n");
    EXPECT_EQ(err, "");
    ASSERT_EQ(vmax(d), 2);
    EXPECT_EQ(ex(d, 1)->wt, 4.0f);
    EXPECT_EQ(written(d), "m3k.\nm3j.\n");
}

TEST_F(Load, NumbersAsSymbols) {
    names("n1k.\nn1n: continuous.\nn1s: symbolic.\nn1w: set.\n");
    DATA *d = data("1, 2.50, 1.50 n1a, n1k.\n2, 2.5, 1.5, n1k.\n");
    EXPECT_EQ(err, "");
    ASSERT_EQ(vmax(d), 2);
    EXPECT_EQ(val(d, 0, 1)->u.nom, intern("2.5"));
    EXPECT_EQ(val(d, 1, 1)->u.nom, intern("2.5"));
    EXPECT_EQ(vmax(vref(attr_def_t, Names, 1)->values), 1);
    // A set's first member is read in full mode, so a number there is the symbol of its text.
    EXPECT_EQ(members(val(d, 0, 2)), (std::vector<std::string>{"1.5", "n1a"}));
    EXPECT_EQ(members(val(d, 1, 2)), (std::vector<std::string>{"1.5"}));
}

TEST_F(Load, SetFields) {
    names("s1k.\ns1n: continuous.\ns1set: set.\ns1bag: bag.\n");
    DATA *d = data("1, s1a s1a s1b, s1a s1a s1b s1a, s1k.\n"
                   "2, s1p . s1q, , s1k.\n"
                   "3, 7 x-y (z), ?, s1k.\n");
    ASSERT_EQ(vmax(d), 3);
    EXPECT_EQ(members(val(d, 0, 1)), (std::vector<std::string>{"s1a", "s1a", "s1b"}));
    EXPECT_EQ(members(val(d, 0, 2)), (std::vector<std::string>{"s1a", "s1a__2", "s1b", "s1a__3"}));
    // A period among the members is reported and kept.
    EXPECT_EQ(members(val(d, 1, 1)), (std::vector<std::string>{"s1p", ".", "s1q"}));
    EXPECT_EQ(err, "F:2: the token '.' appears in a set-valued field\n");
    // Later members are words: punctuation is part of them.
    EXPECT_EQ(members(val(d, 2, 1)), (std::vector<std::string>{"7", "x-y", "(z)"}));
    EXPECT_EQ(val(d, 2, 2)->kind, MISSING_VALUE);
    EXPECT_EQ(written(d), "1,s1a s1a s1b,s1a s1a__2 s1b s1a__3,s1k.\n"
                          "2,s1p '.' s1q,,s1k.\n"
                          "3,'7' 'x-y' '(z)',?,s1k.\n");
}

// Each case: a data line for the schema b1k / b1x continuous / b1s symbolic, the messages, the
// number of examples kept and the data written back.
struct bad_data_case {
    const char *text, *err;
    int kept;
    const char *out;
};

TEST_F(Load, ErrorsAreReportedAndReadingGoesOn) {
    const bad_data_case cases[] = {
        {"b1sym, b1u, b1k.\n", "F:1: value of field 0 should be continuous\n", 1, "0,b1u,b1k.\n"},
        {"1, b1u, b1k : heavy.\n", "F:1: weight must be numeric\n", 1, "1,b1u,b1k.\n"},
        // The missing period: two messages, and the next example is lost up to its period.
        {"1, b1u, b1k\n2, b1v, b1k.\n3, b1w, b1k.\n",
         "F:2: example doesn't end with period ...scanning for period\n"
         "error: scanned to line 2\n",
         2, "1,b1u,b1k.\n3,b1w,b1k.\n"},
        // One field too many: the number is the label, and the rest is skipped.
        {"1, b1u, 2, b1k.\n",
         "F:1: example doesn't end with period ...scanning for period\n"
         "error: scanned to line 1\n",
         1, "1,b1u,2.\n"},
    };
    names("b1k.\nb1x: continuous.\nb1s: symbolic.\n");
    for (const bad_data_case &c : cases) {
        SCOPED_TRACE(c.text);
        DATA *d = data(c.text);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(vmax(d), c.kept);
        EXPECT_EQ(written(d), c.out);
        total_errors = 0;
    }
}

TEST_F(Load, WithoutSchema) {
    CaptureStderr();
    ld_names("/nonexistent/none.names"); // makes "?" the missing mark
    GetCapturedStderr();
    DATA *d = data("u1red, 3, u1a u1b u1c, u1yes : 2.\nu1blue, ?, u1d, u1no.\n");
    EXPECT_EQ(err, "");
    ASSERT_EQ(vmax(d), 2);
    EXPECT_EQ(val(d, 0, 0)->kind, SYMBOL);
    EXPECT_EQ(val(d, 0, 1)->kind, CONTINUOUS);
    EXPECT_EQ(members(val(d, 0, 2)), (std::vector<std::string>{"u1a", "u1b", "u1c"}));
    EXPECT_EQ(ex(d, 0)->wt, 2.0f);
    EXPECT_EQ(ex(d, 0)->lab.nom, intern("u1yes"));
    // The schema was complete after the first example, so the second is read by it: u1d is
    // a one-member set.
    EXPECT_EQ(members(val(d, 1, 2)), (std::vector<std::string>{"u1d"}));
    EXPECT_EQ(names_defined(), 1);
    EXPECT_EQ(n_fields(), 3);
    EXPECT_EQ(vmax(Classes), 2);
}

TEST_F(Load, InferenceSwitchesReadersWhenComplete) {
    CaptureStderr();
    ld_names("/nonexistent/none.names");
    GetCapturedStderr();
    DATA *d = data("?, i1a i1b, i1k.\n" // a1 unknown, a2 a set
                   "?, i1w, i1k.\n"     // still unknown: i1w is a symbol, the wrong kind
                   "1, i1x i1y, i1k.\n" // a1 numeric: the schema is complete
                   "2, i1w, i1k.\n");   // read by the schema: a one-member set
    EXPECT_EQ(err, "F:2: field 1 is wrong type (1, should be 3)\n");
    ASSERT_EQ(vmax(d), 4);
    EXPECT_EQ(val(d, 1, 1)->kind, SYMBOL);
    EXPECT_EQ(members(val(d, 3, 1)), (std::vector<std::string>{"i1w"}));
    // The wrong-kind i1w of example 2 was not registered; example 4 registered it.
    attr_def_t *a2 = vref(attr_def_t, Names, 1);
    EXPECT_EQ(vmax(a2->values), 5);
    EXPECT_EQ(written(d), "?,i1a i1b,i1k.\n?,i1w,i1k.\n1,i1x i1y,i1k.\n2,i1w,i1k.\n");
}

TEST_F(Load, ClassMustBeSymbolicWithoutSchema) {
    DATA *d = data("1, 2.\n");
    EXPECT_EQ(err, "F:1: class must be symbolic\n");
    ASSERT_EQ(vmax(d), 1);
    EXPECT_STREQ(ex(d, 0)->lab.nom->name, "?");
}

TEST_F(Load, MissingMarkAsLabelKeepsItsRole) {
    names("q1k.\nq1n: continuous.\n");
    DATA *d = data("1, ?.\n?, q1k.\n");
    EXPECT_EQ(err, "");
    ASSERT_EQ(vmax(d), 2);
    EXPECT_EQ(val(d, 1, 0)->kind, MISSING_VALUE);
    EXPECT_EQ(vmax(Classes), 1);
    EXPECT_EQ(intern("?")->kind, MISSING_MARK);
}

TEST_F(Load, ProgressLines) {
    names("p1k.\np1n: continuous.\n");
    set_trace_level(1);
    std::string f = file("1, p1k.\n2, p1k.\n");
    CaptureStdout();
    DATA *d = ld_data(f.c_str());
    std::string out = GetCapturedStdout();
    ASSERT_NE(d, nullptr);
    char want[512];
    snprintf(want, sizeof want, "// loading %s...\n// loaded 2 examples 1 features %d values in ",
             f.c_str(), n_symbolic_values());
    EXPECT_EQ(out.substr(0, strlen(want)), want);
    EXPECT_EQ(out.substr(out.size() - 5), " sec\n");
    CaptureStdout();
    EXPECT_EQ(ld_data("/nonexistent/x.data"), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "// loading /nonexistent/x.data...\n"
                                   "// no data found on file /nonexistent/x.data\n");
    CaptureStdout();
    fprint_data(stdout, nullptr);
    fflush(stdout);
    EXPECT_EQ(GetCapturedStdout(), "<null dataset>\n");
}

// An example cut off by the end of input, wherever the cut falls, is reported once and dropped:
// no label is invented for it and the schema learns nothing from it.
TEST_F(Load, EndOfInputInsideAnExampleDropsIt) {
    names("t1k.\nt1w: set.\nt1i: ignore.\nt1n: continuous.\n");
    const char *cuts[] = {"t1b t1c",          "t1b t1c,",           "t1b, t1x",
                          "t1b, t1x y,",      "t1b, t1x, 3",        "t1b, t1x, 3,",
                          "t1b, t1x, 3, t1k", "t1b, t1x, 3, t1k :", "t1b, t1x, 3, t1k : 2"};
    for (const char *cut : cuts) {
        SCOPED_TRACE(cut);
        DATA *d = data(std::string("t1a, t1x, 1, t1k.\n") + cut);
        EXPECT_EQ(err, "F:2: premature end of file\n");
        ASSERT_EQ(vmax(d), 1);
        EXPECT_EQ(vmax(Classes), 1);
        EXPECT_NE(intern(".")->kind, CLASS);
        total_errors = 0;
    }
    // Without a schema the same holds, and the inferred schema is that of the whole examples.
    Names = nullptr;
    Classes = nullptr;
    Names_defined = 0;
    forget_declared_schema();
    DATA *d = data("t1a, 2, t1k.\nt1b, 3");
    EXPECT_EQ(err, "F:2: premature end of file\n");
    EXPECT_EQ(vmax(d), 1);
    EXPECT_EQ(vmax(Classes), 1);
}

// A weight too large for a count is refused as a word is; a negative weight is kept, and the
// first one of each file draws a warning.
TEST_F(Load, WeightsThatAreNotFinite) {
    names("w1k.\nw1x: continuous.\n");
    DATA *d = data("1, w1k : 1e39.\n2, w1k : -1e39.\n3, w1k : 1e38.\n");
    EXPECT_EQ(err, "F:1: weight must be numeric\nF:2: weight must be numeric\n");
    ASSERT_EQ(vmax(d), 3);
    EXPECT_EQ(ex(d, 0)->wt, 0.0f);
    EXPECT_EQ(ex(d, 1)->wt, 0.0f);
    EXPECT_EQ(ex(d, 2)->wt, 1e38f);
    total_errors = 0;
    d = data("1, w1k : -2.\n2, w1k : -0.5.\n");
    EXPECT_EQ(err, "warning: F:1: negative weight -2\n");
    ASSERT_EQ(vmax(d), 2);
    EXPECT_EQ(ex(d, 1)->wt, -0.5f);
    d = data("1, w1k : -2.\n");
    EXPECT_EQ(err, "warning: F:1: negative weight -2\n"); // once per file, not per process
    EXPECT_EQ(total_errors, 0);
}

// Every count the learner sums must stay finite: a weight that takes the total of the absolute
// weights past half the single-precision range is refused (counted, weight 0) at the example
// where it happens, and reading goes on with the total as it was.
TEST_F(Load, TotalWeightBeyondSinglePrecision) {
    names("t3k.\nt3x: continuous.\n");
    DATA *d = data("1, t3k : 1e38.\n2, t3k : -1e38.\n3, t3k : 3e38.\n4, t3k : 7e37.\n");
    EXPECT_EQ(err, "warning: F:2: negative weight -1e+38\n"
                   "F:2: the total weight of the examples passes 1.70141e+38, more than the "
                   "counts in single precision can hold\n"
                   "F:3: the total weight of the examples passes 1.70141e+38, more than the "
                   "counts in single precision can hold\n");
    ASSERT_EQ(vmax(d), 4);
    EXPECT_EQ(ex(d, 0)->wt, 1e38f);
    EXPECT_EQ(ex(d, 1)->wt, 0.0f);
    EXPECT_EQ(ex(d, 2)->wt, 0.0f);
    EXPECT_EQ(ex(d, 3)->wt, 7e37f);
    EXPECT_EQ(total_errors, 2);
}

// A number that single precision cannot hold (read as infinity or NaN) is refused where a
// number is expected, by the schema or without one: counted, and the value is missing.
TEST_F(Load, NumbersBeyondSinglePrecision) {
    names("n4k.\nn4x: continuous.\nn4y: continuous.\n");
    DATA *d = data("1e39, 2, n4k.\n-1e39, 0e400, n4k.\n3.4e38, 1e-50, n4k.\n");
    EXPECT_EQ(err, "F:1: value of field 0 is beyond the range of single precision\n"
                   "F:2: value of field 0 is beyond the range of single precision\n"
                   "F:2: value of field 1 is beyond the range of single precision\n");
    ASSERT_EQ(vmax(d), 3);
    EXPECT_EQ(written(d), "?,2,n4k.\n?,?,n4k.\n3.4e+38,0,n4k.\n");
    total_errors = 0;
    CaptureStderr();
    ld_names("/nonexistent/none.names");
    GetCapturedStderr();
    Names = nullptr;
    Classes = nullptr;
    Names_defined = 0;
    d = data("1e39, n4a, n4k.\n5, n4b, n4k.\n");
    EXPECT_EQ(err, "F:1: value of field 0 is beyond the range of single precision\n");
    EXPECT_EQ(written(d), "?,n4a,n4k.\n5,n4b,n4k.\n");
}

TEST_F(Load, StandardInputIsReadOnce) {
    names("si1k.\nsi1n: continuous.\n");
    std::string f = file("1, si1k.\n2, si1k.\n");
    EXPECT_EXIT(
        {
            if (!freopen(f.c_str(), "r", stdin)) exit(3);
            DATA *first = ld_data(nullptr);
            DATA *second = ld_data(nullptr);
            // The second read finds the input at its end: an empty dataset.
            exit(first && vmax(first) == 2 && second && vmax(second) == 0 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

// ---- examples read in one pass against token by token ----

// What a load leaves, in a child process so that every load starts from the same state: the
// messages, then every example exactly (numbers in hexadecimal), the error count and the
// whole symbol table (each bucket's chain shows the order its symbols were made in).
static std::string load_in_child(const std::string &names_file, const std::string &data_file,
                                 int plain, int threads) {
    std::string out = write_temp("");
    pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(out.c_str(), "w", stdout)) _exit(3);
        dup2(fileno(stdout), 2);
        setvbuf(stdout, nullptr, _IONBF, 0);
        set_trace_level(0);
        total_errors = 0;
        Plain_records = plain;
        N_threads = threads;
        ld_names(names_file.c_str());
        DATA *d = ld_data(data_file.c_str());
        for (int i = 0; i < vmax(d); i++) {
            example_t *e = vref(example_t, d, i);
            for (int f = 0; f < vmax(e->inst); f++) {
                aval_t *v = vref(aval_t, e->inst, f);
                printf("%d:", (int)v->kind);
                if (v->kind == CONTINUOUS) printf("%a", v->u.num);
                if (v->kind == SYMBOL) printf("%s", v->u.nom->name);
                if (v->kind == SET)
                    for (int k = 0; k < vmax(v->u.set); k++)
                        printf(" %s", (*vref(symbol_t *, v->u.set, k))->name);
                printf(",");
            }
            if (e->lab.nom)
                printf("%s", e->lab.nom->name);
            else
                printf("%a", (double)e->lab.num);
            printf(" %a\n", (double)e->wt);
        }
        printf("errors %d\n", total_errors);
        show_hashtab();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::string text = slurp(out);
    unlink(out.c_str());
    return "exit " + std::to_string(status) + "\n" + text;
}

// Loads text with the schema token by token and in one pass (on one thread and on four, where
// records are scanned ahead side by side) and compares what each leaves.
class PlainRecords : public SchemaFiles {
  protected:
    void expect_read_alike(const std::string &schema, const std::string &text) {
        std::string n = file(schema), d = file(text);
        std::string tokens = load_in_child(n, d, 0, 1);
        for (int threads : {1, 4}) compare(load_in_child(n, d, 1, threads), tokens, threads);
    }
    static void compare(const std::string &plain, const std::string &tokens, int threads) {
        if (plain == tokens) return;
        // The first line that differs, with its neighbours.
        size_t at = 0;
        while (at < plain.size() && at < tokens.size() && plain[at] == tokens[at]) at++;
        size_t from = plain.rfind('\n', at > 0 ? at - 1 : 0);
        from = from == std::string::npos ? 0 : from + 1;
        ADD_FAILURE() << "in one pass on " << threads << " threads: " << plain.substr(from, 300)
                      << "\ntoken by token: " << tokens.substr(from, 300);
    }
};

// Records that the one-pass reader takes and records it must leave to the token reader,
// including every error the token reader reports, at the same lines.
TEST_F(PlainRecords, ReadAsTokenByToken) {
    const char *numeric_first = "k0, k1.\nx: continuous.\ns: symbolic.\ny: continuous.\n";
    const char *symbolic_first = "k0, k1.\ns: symbolic.\nx: continuous.\n";
    const char *cases[] = {
        "1.5, red, -0, k0.\n-0.0000, blue, 0, k1.\n3.25e2, red, 1e-46, k0.\n",
        "16777217, r, 0.1234567891, k0.\n12345678.5, r, 99999999, k0.\n",
        "1e39, red, 2, k0.\n1, red, -1e39, k1.\n",       // beyond single precision
        "?, ?, ?, k0.\n1, 2.50, 3, ?.\n",                // missing marks; a number as a symbol
        "1, red, 2, 3.\n1, red, 2, 3.5.\n1, red, 2, k0", // number labels; a cut-off record
        // Weights, taken in one pass only where they draw no message.
        "1, red, 2, k0 : 2.\n1, red, 2, k1:0.5.\n1, red, 2, k1 : -0.\n1, red, 2, k0 :\n3\n.\n"
        "1, red, 2, k1 : -1.\n1, red, 2, k1 : -2.\n1, red, 2, k1 :-1.\n1, red, 2, k1 : 1e39.\n"
        "1, red, 2, k1 : x.\n1, red, 2, k1 : 2 : 3.\n1, red, 2, k1 :: 2.\n1, red, 2, k0 : 2",
        "% comment\n1, red, % inside\n 2, k0.\n1, 'q r', 2, k0.\n",
        "1, red, 2, k0\n2, red, 3, k1.\n4, red, 5, k0.\n", // a missing period
        "1, red, 2, 3, k0.\n1, red, k0.\n1, red, blue, k0.\n",
        "1,\r\nred,\r\n2,\r\nk0.\r\n\r\n  3 ,red , 4 ,k1 .", // lines and spaces anywhere
        "1, re\xc8"
        "d, 2, k0.\n1, red-x, 2, k0.\n1, red, 2., k0.\n1, red, 2 .5, k0.\n",
        "1, red, 2, k0.5\n1, red, 2, k0..\n1, red, 2, k0,\n",
        // Names first met in a record, and a value that a later record makes a class, while
        // the records after them are already scanned.
        "1, red, 2, k0.\n1, new, 2, red.\n1, red, 2, new.\n1, new, 2, k2.\n1, k2, 2, k1.\n",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        expect_read_alike(numeric_first, text);
    }
    // A symbolic first attribute: its token is a word.
    const char *word_cases[] = {
        "3rd, 1, k0.\n3.5, 1, k0.\n?, 2, k1.\nx-y(z), 3, k0.\n'q', 4, k0.\n, 5, k0.\n",
    };
    for (const char *text : word_cases) {
        SCOPED_TRACE(text);
        expect_read_alike(symbolic_first, text);
    }
    // Values the names file lists: records scanned while a value is registered, read after
    // a record has made it a class or beside a value the names file does not list.
    expect_read_alike("k0, k1.\nx: continuous.\ns: red, blue.\n",
                      "1, red, 2.\n1, blue, k0.\n1, red, red.\n1, red, k1.\n1, pink, k0.\n"
                      "1, pink, blue.\n1, blue, k1.\n1, pink, k0.\n");
}

// Every float's shortest text, of both signs, and records across the reader's blocks: a file of
// some megabytes whose records have names of every length up to past the token buffer.
TEST_F(PlainRecords, NumbersAndLongInputsReadAsTokenByToken) {
    std::string text;
    char buf[64];
    srandom(7);
    for (int i = 0; i < 60000; i++) {
        uint32_t bits = (uint32_t)random() * 2u + (uint32_t)(random() & 1);
        float f;
        memcpy(&f, &bits, sizeof f);
        if (!std::isfinite(f)) continue;
        auto r = std::to_chars(buf, buf + sizeof buf, f);
        std::string num(buf, r.ptr);
        // Also the value with at most seven digits each side of the period.
        snprintf(buf, sizeof buf, "%.*f", i % 8, (double)(fabsf(f) < 1e7f ? f : f * 1e-30f));
        std::string name = "w" + std::string((size_t)(i % 40 == 0 ? i % 1500 : i % 20), 'a');
        text += num + ", " + name + ", " + buf + (i % 3 ? ", k0.\n" : ", k1.\n");
    }
    expect_read_alike("k0, k1.\nx: continuous.\ns: symbolic.\ny: continuous.\n", text);
    // A number label whose period is the last character of the reader's first block (of
    // 256 KiB), its fraction's digits at the start of the next.
    std::string record = "1, red, 2, 3.5.\n";
    std::string pad((size_t)(1 << 18) - (record.size() - 3), ' ');
    for (size_t at = 0; at + 20 < pad.size(); at += 20) pad.replace(at, 15, "1, red, 2, k0.\n");
    expect_read_alike("k0, k1.\nx: continuous.\ns: symbolic.\ny: continuous.\n",
                      pad + record + record);
}
