// Tests of rule conditions: the hypothesis-file condition reader (operators, values, the end of
// the list, errors, long words), both printers, the read-back of what is shown, the wildcard test.
#include <gtest/gtest.h>
#include "fixture.h"
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "error.h"
#include "gram.h"
#include "intern.h"
#include "mdb_names.h"
#include "memory.h"

namespace {

// A stream over a copy of text.
struct text_stream {
    // Declared before fp because members are initialised in this order: fmemopen gets the buffer
    // of this string, not a copy. The text must not be resized or reassigned while the stream is
    // open.
    std::string text;
    FILE *fp;
    explicit text_stream(const std::string &t)
        : text(t), fp(fmemopen(text.data(), text.size(), "r")) {}
    // The destructor body runs before the members are destroyed, so the stream is closed while its
    // buffer still exists.
    ~text_stream() { fclose(fp); }
};

// The tests rely on the schema from make_schema: attribute 0 is color, 1 is length (continuous)
// and 2 is words. Conditions refer to attributes by these numbers.
class Conditions : public testing::Test {
  protected:
    static void SetUpTestSuite() { make_schema(); }
    // The error count is a global that reads add to, so it starts from 0 before each test that
    // compares its total.
    void SetUp() override { total_errors = 0; }
};

struct read_case {
    const char *text;
    int attr;
    operator_t op;
    const char *nom; // null: a number
    // Also compared when nom is given, so a condition on a symbol has to leave its number at 0.
    float num;
};

class ReadCondition : public Conditions, public testing::WithParamInterface<read_case> {};

TEST_P(ReadCondition, ReadsAttributeOperatorAndValue) {
    const read_case &c = GetParam();
    text_stream in(c.text);
    // Captured so that a well-formed condition which also prints a diagnostic fails the test.
    testing::internal::CaptureStderr();
    gsym_t *g = ld_gsym(in.fp);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->nonterm, nullptr);
    EXPECT_EQ(g->attr_index, c.attr);
    EXPECT_EQ(g->op, c.op);
    // Interning a word twice gives the same symbol, so comparing pointers is enough to compare
    // words.
    if (c.nom)
        EXPECT_EQ(g->value.nom, intern(c.nom));
    else
        EXPECT_EQ(g->value.nom, nullptr);
    // An exact comparison: the reader must arrive at the very float the literal in the table
    // denotes, such as 0.1f, not merely one close to it.
    EXPECT_EQ(g->value.num, c.num);
    safe_free(g);
}

// A number ends at the first character that cannot continue it: 7kg gives 7, and 1e gives 1
// because the exponent has no digits. The kind of the attribute, not the look of the word, decides
// how a value is kept: 3 after color is a symbol, 4 after length a number.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadCondition,
    testing::Values(read_case{"color = red", 0, OPEQ, "red", 0},
                    read_case{"color != red", 0, OPNEQ, "red", 0},
                    read_case{"\n  length\t<=   3.5 ", 1, OPLE, nullptr, 3.5f},
                    read_case{"length >= -2", 1, OPGE, nullptr, -2},
                    read_case{"words  ~  cheap", 2, OPIN, "cheap", 0},
                    read_case{"words  !~  cheap", 2, OPOUT, "cheap", 0},
                    read_case{"length = 2.5e3", 1, OPEQ, nullptr, 2500},
                    read_case{"length = 7kg", 1, OPEQ, nullptr, 7},
                    read_case{"length = 0.1", 1, OPEQ, nullptr, 0.1f},
                    // only a decimal number is converted: a hexadecimal form stops after its 0
                    read_case{"length = 0x10", 1, OPEQ, nullptr, 0},
                    read_case{"length = -.5e-1x", 1, OPEQ, nullptr, -0.05f},
                    read_case{"length = 1e", 1, OPEQ, nullptr, 1},
                    // not checked against the declared values, nor the operator against the kind
                    read_case{"color = purple", 0, OPEQ, "purple", 0},
                    read_case{"color <= 3", 0, OPLE, "3", 0},
                    read_case{"length ~ 4", 1, OPIN, nullptr, 4}));

TEST_F(Conditions, PeriodNullAndEndOfInputEndTheList) {
    // In the last text a whole condition follows the period; the result is still null, so the
    // period ends the list whatever comes next.
    for (const char *t : {".", "(null)", "", "   \n", ". color = red"}) {
        text_stream in(t);
        EXPECT_EQ(ld_gsym(in.fp), nullptr) << t;
    }
    // The input may end inside a condition: no condition, and nothing is read past the end.
    for (const char *t : {"color", "color =", "length <=\n"}) {
        text_stream in(t);
        EXPECT_EQ(ld_gsym(in.fp), nullptr) << t;
        // The second read on the same stream checks that the end of the input stays the end, with
        // no leftover word taken for a new condition.
        EXPECT_EQ(ld_gsym(in.fp), nullptr) << t;
    }
    EXPECT_EQ(total_errors, 0);
}

TEST_F(Conditions, BadWordsAreReportedAndSubstituted) {
    // Four conditions of three words each, the first three with one bad word: the attribute
    // colour, the operator "." and the value abc. A bad word still takes up its place, so the next
    // read starts at the next attribute.
    text_stream in("colour = red color . red length = abc length = 7");
    testing::internal::CaptureStderr();
    gsym_t *a = ld_gsym(in.fp);
    gsym_t *b = ld_gsym(in.fp);
    gsym_t *c = ld_gsym(in.fp);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->attr_index, -1); // no attribute: the ruleset reader drops its rule
    // A period ends the list only where an attribute is expected. Here it stands in the operator's
    // place, so it is a bad operator and equality takes its place.
    EXPECT_EQ(b->op, OPEQ);
    EXPECT_EQ(c->value.num, 0);
    EXPECT_EQ(c->value.nom, nullptr);
    EXPECT_NE(err.find("error: bad attribute colour in rule condition\n"), std::string::npos);
    EXPECT_NE(err.find("error: bad operator . in rule condition\n"), std::string::npos);
    // the continuous-value error is a located one (prefix "file:line: ")
    size_t at = err.find("attribute 'length' should have a continuous value\n");
    ASSERT_NE(at, std::string::npos);
    // Looks at the two characters just before the message, where a located error ends its
    // "file:line: " prefix.
    EXPECT_EQ(err.compare(at - 2, 2, ": "), 0);
    EXPECT_EQ(total_errors, 3);
    // The fourth condition is sound; reading 7 from it shows that the reader kept in step through
    // the three errors.
    gsym_t *d = ld_gsym(in.fp);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->value.num, 7);
    for (gsym_t *g : {a, b, c, d}) safe_free(g);
}

// "inf" and "nan" are not decimal numbers: the continuous-value error, and the value 0.
TEST_F(Conditions, InfinityAndNanAreNotContinuousValues) {
    // The last text has an exponent but no digit before it, so no number can be taken from it at
    // all, unlike 1e, which still yields 1.
    for (const char *t : {"length <= inf", "length >= -Infinity", "length = nan", "length = .e5"}) {
        text_stream in(t);
        testing::internal::CaptureStderr();
        gsym_t *g = ld_gsym(in.fp);
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(g, nullptr) << t;
        EXPECT_EQ(g->value.num, 0) << t;
        EXPECT_NE(err.find(": attribute 'length' should have a continuous value\n"),
                  std::string::npos)
            << t;
        safe_free(g);
    }
    EXPECT_EQ(total_errors, 4);
}

TEST_F(Conditions, WordsOfAnyLengthAreReadWhole) {
    std::string big(5000, 'w');
    // The long word stands once as a value, once as an attribute and once more as a value, so each
    // place is tried. The three conditions are color = big, big ~ x and words ~ big.
    text_stream in("color = " + big + " " + big + " ~ x words ~ " + big);
    gsym_t *a = ld_gsym(in.fp);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(strlen(a->value.nom->name), 5000u);
    testing::internal::CaptureStderr();
    gsym_t *b = ld_gsym(in.fp);
    std::string err = testing::internal::GetCapturedStderr();
    // Comparing the whole output shows that the message carries all 5000 characters and that
    // nothing else was reported.
    EXPECT_EQ(err, "error: bad attribute " + big + " in rule condition\n");
    gsym_t *c = ld_gsym(in.fp);
    ASSERT_TRUE(b && c);
    EXPECT_EQ(c->value.nom, a->value.nom);
    EXPECT_EQ(printed([&](FILE *fp) { fshow_gsym(fp, c); }), "words  ~  " + big);
    for (gsym_t *g : {a, b, c}) safe_free(g);
}

// Builds a condition by value. Starting from zeros leaves nonterm null, which marks it as a
// condition on an attribute and not a nonterminal.
gsym_t cond(int attr, operator_t op, const char *nom, float num = 0) {
    gsym_t g = {};
    g.attr_index = attr;
    g.op = op;
    g.value.nom = nom ? intern(nom) : nullptr;
    g.value.num = num;
    return g;
}

struct print_case {
    gsym_t g;
    const char *readable;
    const char *shown;
};

TEST_F(Conditions, PrintersWriteBothForms) {
    symbol_t *nt = intern("body");
    // Symbols are shared through intern, so this kind stays set on "body" after the test ends.
    nt->kind = NONTERM;
    symbol_t *qnt = intern("Body-2");
    qnt->kind = NONTERM;
    gsym_t ntg = {}, qntg = {};
    ntg.nonterm = nt;
    qntg.nonterm = qnt;
    // The readable form quotes values such as 3com and low-fat, while the shown form leaves them
    // bare, as ld_gsym reads them. A nonterminal such as Body-2 is quoted in both. Numbers have
    // six significant digits, so 1234567 becomes 1.23457e+06.
    const print_case cases[] = {
        {cond(0, OPEQ, "red"), "color=red", "color = red"},
        {cond(0, OPNEQ, "red"), "color!=red", "color != red"},
        {cond(1, OPLE, nullptr, 3.5f), "length<=3.5", "length <= 3.5"},
        {cond(1, OPGE, nullptr, 10), "length>=10", "length >= 10"},
        {cond(1, OPGE, nullptr, 1234567), "length>=1.23457e+06", "length >= 1.23457e+06"},
        {cond(2, OPIN, "cheap"), "words ~ cheap", "words  ~  cheap"},
        {cond(2, OPOUT, "cheap"), "words !~ cheap", "words  !~  cheap"},
        {cond(0, OPEQ, "3com"), "color='3com'", "color = 3com"},
        {cond(0, OPEQ, "low-fat"), "color='low-fat'", "color = low-fat"},
        {cond(0, NULLOP, "red"), "color(null op)red", "color (null op) red"},
        {ntg, "body", "body"},
        {qntg, "'Body-2'", "'Body-2'"},
    };
    for (const print_case &c : cases) {
        EXPECT_EQ(printed([&](FILE *fp) { fprint_gsym(fp, &c.g); }), c.readable);
        EXPECT_EQ(printed([&](FILE *fp) { fshow_gsym(fp, &c.g); }), c.shown);
    }
    EXPECT_EQ(printed([](FILE *fp) { fprint_gsym(fp, nullptr); }), "(null)");
    EXPECT_EQ(printed([](FILE *fp) { fshow_gsym(fp, nullptr); }), "(null)");
}

TEST_F(Conditions, ShownConditionsReadBack) {
    // The thresholds are chosen to survive six digits: 0.1f is written as 0.1, which reads back as
    // the same float.
    const gsym_t cases[] = {cond(0, OPEQ, "red"),         cond(0, OPNEQ, "low-fat"),
                            cond(1, OPLE, nullptr, 3.5f), cond(1, OPGE, nullptr, 0.1f),
                            cond(2, OPIN, "3com"),        cond(2, OPOUT, "cheap")};
    for (const gsym_t &c : cases) {
        text_stream in(printed([&](FILE *fp) { fshow_gsym(fp, &c); }));
        gsym_t *g = ld_gsym(in.fp);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->attr_index, c.attr_index);
        EXPECT_EQ(g->op, c.op);
        EXPECT_EQ(g->value.nom, c.value.nom);
        EXPECT_EQ(g->value.num, c.value.num);
        safe_free(g);
    }
    // a threshold comes back rounded to six significant digits
    gsym_t big = cond(1, OPLE, nullptr, 1234567);
    text_stream in(printed([&](FILE *fp) { fshow_gsym(fp, &big); }));
    gsym_t *g = ld_gsym(in.fp);
    ASSERT_NE(g, nullptr);
    // 1234567 is written as 1.23457e+06, which is 1234570 when read.
    EXPECT_EQ(g->value.num, 1234570.0f);
    safe_free(g);
}

TEST_F(Conditions, ContainsWildcard) {
    symbol_t *star = intern("*");
    star->kind = WILDCARD;
    // The condition num has a null symbol, so the test for a wildcard must cope with a value that
    // is only a number.
    gsym_t sym = cond(0, OPEQ, "*"), num = cond(1, OPLE, nullptr, 0), val = cond(0, OPEQ, "red");
    // Copied from sym, so it still holds the wildcard as its value; the nonterminal takes
    // precedence and the answer is false.
    gsym_t nt = sym;
    nt.nonterm = intern("body");
    EXPECT_TRUE(contains_wildcard(&sym));
    EXPECT_FALSE(contains_wildcard(&num));
    EXPECT_FALSE(contains_wildcard(&val));
    EXPECT_FALSE(contains_wildcard(&nt));
}

TEST_F(Conditions, OperatorSymbolsCarryTheirCodes) {
    init_operator_symbols();
    // Listed in the order of the operator codes, which start at 1 with OPEQ; hence the op - 1
    // below. A new operator must keep the two in step.
    const char *words[] = {"=", "!=", "<=", ">=", "~", "!~"};
    for (int op = OPEQ; op <= OPOUT; op++) {
        EXPECT_EQ(intern(words[op - 1])->kind, OPERATOR);
        EXPECT_EQ(intern(words[op - 1])->index, op);
    }
}

// Without a schema every attribute word is bad; printing must not look past the schema.
TEST(ConditionsWithoutSchema, PrintUnknownAttribute) {
    vec_t *saved = Names;
    // An empty schema in place of the shared one, which is put back at the end for the other
    // tests.
    Names = new_vec(attr_def_t);
    // A plain TEST has no fixture, so the count is reset by hand.
    total_errors = 0;
    testing::internal::CaptureStderr();
    std::string text = "length <= 2.5";
    FILE *fp = fmemopen(text.data(), text.size(), "r");
    gsym_t *g = ld_gsym(fp);
    fclose(fp);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->value.nom, intern("2.5")); // not continuous: the word is kept as a symbol
    // An attribute that cannot be looked up prints as "?". The value is quoted because 2.5 was
    // kept as a symbol, not as a number.
    EXPECT_EQ(printed([&](FILE *f) { fprint_gsym(f, g); }), "?<='2.5'");
    EXPECT_EQ(printed([&](FILE *f) { fshow_gsym(f, g); }), "? <= 2.5");
    safe_free(g);
    Names = saved;
}

} // namespace
