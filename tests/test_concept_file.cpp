// Tests of rules and concepts: the hypothesis file read back from what is written (counts and
// thresholds through six significant digits, the strategy), the readable listing, the reader's
// error cases (missing IF, counts that are no numbers, input ending inside a rule, long words,
// no default rule), sizes and release.
#include <gtest/gtest.h>
#include "fixture.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "concept.h"
#include "error.h"
#include "gram.h"
#include "intern.h"
#include "mdb_names.h"
#include "rule.h"

namespace {

// Reads a concept from text; the diagnostics are kept in err.
concept_t *read_concept(const std::string &text, std::string *err = nullptr) {
    // fmemopen wants a writable buffer and does not copy it, so this string must live until
    // fclose.
    std::string copy = text;
    FILE *fp = fmemopen(copy.data(), copy.size(), "r");
    // fmemopen may refuse a buffer of size zero, so /dev/null serves as the empty input.
    if (copy.empty()) fp = fopen("/dev/null", "r");
    // The capture encloses just the reader. It must be ended before another starts, because
    // GoogleTest allows one stderr capture at a time.
    testing::internal::CaptureStderr();
    concept_t *c = ld_concept(fp);
    std::string e = testing::internal::GetCapturedStderr();
    // Replaces the old text instead of appending, so a test can reuse one string for several
    // reads.
    if (err) *err = e;
    fclose(fp);
    return c;
}

// The concept in the form of the hypothesis file, which read_concept can read again; listed gives
// the form meant for people.
std::string shown(concept_t *c) {
    return printed([&](FILE *fp) { fshow_concept(fp, c); });
}
std::string listed(concept_t *c) {
    return printed([&](FILE *fp) { fprint_concept(fp, c); });
}
// Counts from 0, whereas the diagnostics count from 1: rule(c, 0) is "rule 1" in a message.
rule_t *rule(concept_t *c, int i) {
    return vref(rule_t, c->rules, i);
}

class ConceptFile : public testing::Test {
  protected:
    // Runs once per suite, not per test. BadFile inherits it, so the schema is made again for that
    // suite.
    static void SetUpTestSuite() { make_schema(); }
    // The error count is global, so it is cleared to keep one test's deliberate errors out of the
    // next.
    void SetUp() override { total_errors = 0; }
};

// Spaced exactly as the writer spaces it, including the double blanks around ~, because the tests
// compare the written text with this one byte for byte.
const char *const Two_class = "pos 12 3 IF color = red length <= 3.5 .\n"
                              "pos 4 0 IF words  ~  cheap .\n"
                              "neg 30 2 IF .\n"
                              ".\n";

TEST_F(ConceptFile, WrittenFileReadsBackAsTheSameConcept) {
    std::string err;
    concept_t *c = read_concept(Two_class, &err);
    EXPECT_EQ(err, "");
    // Three rules are in the text but two in the vector: the last has an empty body, so it becomes
    // the default, and its counts 30 and 2 land in the concept itself.
    ASSERT_EQ(vmax(c->rules), 2);
    EXPECT_EQ(c->res, FIRST);
    ASSERT_NE(c->def, nullptr);
    EXPECT_EQ(c->def->nom, intern("neg"));
    EXPECT_EQ(c->nposx, 30);
    EXPECT_EQ(c->nnegx, 2);
    EXPECT_EQ(rule(c, 0)->conseq, intern("pos"));
    EXPECT_EQ(rule(c, 0)->nposx, 12);
    EXPECT_EQ(rule(c, 0)->nnegx, 3);
    EXPECT_EQ(rule(c, 0)->deriv, nullptr);
    ASSERT_EQ(vmax(rule(c, 0)->antec), 2);
    // 3.5 is exact in binary, so comparing floats for equality is sound here.
    EXPECT_EQ(vref(gsym_t, rule(c, 0)->antec, 1)->value.num, 3.5f);
    EXPECT_EQ(shown(c), Two_class);
    EXPECT_EQ(listed(c), "pos :- color=red, length<=3.5 (12/3).\n"
                         "pos :- words ~ cheap (4/0).\n"
                         "default neg (30/2).\n");
    // A rule counts one for its head plus one per condition: 1 + 2 for the first and 1 + 1 for the
    // second. The default rule adds nothing.
    EXPECT_EQ(concept_size(c), 3 + 2);

    c->res = BEST;
    std::string best = shown(c);
    EXPECT_EQ(best, std::string(Two_class) + "use_best_rule\n");
    // The expected last line is 17 characters long with its newline, hence the offset from the
    // end.
    EXPECT_EQ(listed(c).substr(listed(c).size() - 17), "resolution=best.\n");
    concept_t *back = read_concept(best);
    EXPECT_EQ(back->res, BEST);
    EXPECT_EQ(shown(back), best);
}

TEST_F(ConceptFile, CountsAndThresholdsKeepSixDigits) {
    // A float holds 1234567 exactly, so the digits lost below are lost in writing and not in
    // reading.
    concept_t *c = read_concept("pos 1234567 0.5 IF length >= 1234567 .\n"
                                "neg 0.30000001 999999 IF .\n.\n");
    std::string text = shown(c);
    EXPECT_EQ(text, "pos 1.23457e+06 0.5 IF length >= 1.23457e+06 .\n"
                    "neg 0.3 999999 IF .\n.\n");
    // Rounding happens once: 1234567 is written as 1.23457e+06 and comes back as 1234570, while
    // 999999 has just six digits and survives unchanged.
    concept_t *back = read_concept(text);
    EXPECT_EQ(rule(back, 0)->nposx, 1234570.0f);
    EXPECT_EQ(rule(back, 0)->nnegx, 0.5f);
    EXPECT_EQ(vref(gsym_t, rule(back, 0)->antec, 0)->value.num, 1234570.0f);
    EXPECT_EQ(back->nposx, 0.3f);
    EXPECT_EQ(back->nnegx, 999999.0f);
    // a weight sum such as 0.1 + 0.2 is written as 0.3
    c->nposx = 0.1f + 0.2f;
    EXPECT_NE(shown(c).find("neg 0.3 999999 IF ."), std::string::npos);
}

// The first word after the final period decides. It may stand on the same line, and words after it
// are ignored, but another word before it or a different letter case leaves the strategy at FIRST.
TEST_F(ConceptFile, UseBestRuleOnlyRightAfterThePeriod) {
    EXPECT_EQ(read_concept("neg 1 2 IF .\n.\nuse_best_rule\n")->res, BEST);
    EXPECT_EQ(read_concept("neg 1 2 IF .\n. use_best_rule extra words")->res, BEST);
    EXPECT_EQ(read_concept("neg 1 2 IF .\n.\nfoo use_best_rule\n")->res, FIRST);
    EXPECT_EQ(read_concept("neg 1 2 IF .\n.\nUSE_BEST_RULE\n")->res, FIRST);
}

// One malformed or cut-off input and what must remain of it. Class names are not checked against
// the schema, so "pso" is accepted without a message. A rule cut off inside its body is kept,
// while one cut off before IF is not.
struct bad_case {
    const char *what;
    const char *text;
    int rules;       // rules kept, without the default
    const char *def; // default class, or null
    // Compared as a whole, so the order of messages matters and an empty string demands silence.
    const char *err; // the diagnostics, exactly
};

// Joins the parameter interface to ConceptFile, so these cases get the same schema and cleared
// error count as the plain tests.
class BadFile : public ConceptFile, public testing::WithParamInterface<bad_case> {};

TEST_P(BadFile, ReportsAndEnds) {
    const bad_case &b = GetParam();
    std::string err;
    concept_t *c = read_concept(b.text, &err);
    EXPECT_EQ(err, b.err) << b.what;
    EXPECT_EQ(vmax(c->rules), b.rules) << b.what;
    if (b.def) {
        ASSERT_NE(c->def, nullptr) << b.what;
        EXPECT_EQ(c->def->nom, intern(b.def)) << b.what;
    } else {
        EXPECT_EQ(c->def, nullptr) << b.what;
        // Without a default rule its counts must stay zero and not keep numbers from a rule that
        // was cut off.
        EXPECT_EQ(c->nposx + c->nnegx, 0) << b.what;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, BadFile, testing::Values(
    bad_case{"only the period", ".\n", 0, nullptr, "warning: no default rule\n"},
    bad_case{"last rule has a body", "pos 1 0 IF color = red .\n.\n", 1, nullptr,
             "warning: no default rule\n"},
    bad_case{"misspelt class", "pso 1 0 IF color = red .\nnge 2 0 IF .\n.\n", 1, "nge", ""},
    bad_case{"missing IF", "pos 1 0 THEN color = red .\nneg 2 0 if .\n.\n", 1, "neg",
             "error: rule 1 is ill-formed\nerror: rule 2 is ill-formed\n"},
    // the word in the place of IF is consumed, so the conditions shift
    bad_case{"IF left out", "pos 1 0 color = red .\n.\n", 0, nullptr,
             "error: rule 1 is ill-formed\n"
             "error: bad attribute = in rule condition\n"
             "error: bad operator red in rule condition\n"
             "warning: rule 1 is dropped: a condition names no attribute\n"
             "error: premature end of concept file\n"
             "warning: no default rule\n"},
    // a condition on no attribute would test attribute 0: its rule is dropped, the rest stay
    bad_case{"misspelt attribute", "pos 1 0 IF colr = red .\npos 2 0 IF color = red .\n"
             "neg 2 0 IF .\n.\n", 1, "neg",
             "error: bad attribute colr in rule condition\n"
             "warning: rule 1 is dropped: a condition names no attribute\n"},
    bad_case{"count not a number", "pos x 3 IF color = red .\nneg 2 2e IF .\n.\n", 1, "neg",
             "error: count 'x' of rule 1 is not a number\n"
             "error: count '2e' of rule 2 is not a number\n"},
    bad_case{"empty input", "", 0, nullptr,
             "error: premature end of concept file\nwarning: no default rule\n"},
    bad_case{"ends after the class", "pos 1 0 IF .\nneg", 0, "pos",
             "error: premature end of concept file\n"},
    bad_case{"ends in the counts", "pos 1 0 IF color = red .\nneg 1", 1, nullptr,
             "error: premature end of concept file\nwarning: no default rule\n"},
    bad_case{"ends before IF", "pos 1 0", 0, nullptr,
             "error: premature end of concept file\nwarning: no default rule\n"},
    bad_case{"ends in a condition", "pos 1 0 IF color = red length <=", 1, nullptr,
             "error: premature end of concept file\nwarning: no default rule\n"},
    bad_case{"ends after a condition", "pos 1 0 IF color = red", 1, nullptr,
             "error: premature end of concept file\nwarning: no default rule\n"},
    bad_case{"ends before the final period", "pos 1 0 IF color = red .\nneg 2 0 IF .", 1, "neg",
             "error: premature end of concept file\n"}));
// clang-format on

TEST_F(ConceptFile, LongWordsAreReadWhole) {
    // Far longer than an ordinary word, and used as class, value and count, so a fixed-size buffer
    // or a shortened message would show.
    std::string big(3000, 'k');
    std::string err;
    concept_t *c = read_concept(
        big + " 1 0 IF color = " + big + " .\n" + big + " 2 " + big + " IF .\n.\n", &err);
    EXPECT_EQ(err, "error: count '" + big + "' of rule 2 is not a number\n");
    ASSERT_EQ(vmax(c->rules), 1);
    EXPECT_EQ(strlen(rule(c, 0)->conseq->name), 3000u);
    // Equal pointers suffice: interning gives equal spellings the same symbol, so class and value
    // meet only if both were read alike.
    EXPECT_EQ(vref(gsym_t, rule(c, 0)->antec, 0)->value.nom, rule(c, 0)->conseq);
    EXPECT_EQ(c->def->nom, rule(c, 0)->conseq);
}

TEST_F(ConceptFile, WithoutDefaultRuleWritesRulesOnly) {
    std::string err;
    // The class 3rd begins with a digit: the listing puts it in quotes, the hypothesis file does
    // not.
    concept_t *c = read_concept("pos 1 0 IF color = red .\n3rd 2 1 IF words  ~  x .\n.\n"
                                "use_best_rule\n",
                                &err);
    EXPECT_EQ(err, "warning: no default rule\n");
    ASSERT_EQ(c->def, nullptr);
    EXPECT_EQ(shown(c), "pos 1 0 IF color = red .\n3rd 2 1 IF words  ~  x .\n.\n"
                        "use_best_rule\n");
    EXPECT_EQ(listed(c), "pos :- color=red (1/0).\n'3rd' :- words ~ x (2/1).\n"
                         "resolution=best.\n");
    // The warning comes again on the second read, since the written file has no default rule
    // either.
    concept_t *back = read_concept(shown(c), &err);
    EXPECT_EQ(err, "warning: no default rule\n");
    EXPECT_EQ(shown(back), shown(c));
}

TEST_F(ConceptFile, SizesSkipNonterminalsAndReleaseClears) {
    concept_t *c = read_concept(Two_class);
    gsym_t nt = {};
    nt.nonterm = intern("body");
    // intern returns the shared symbol, so this marks "body" as a nonterminal wherever it is used
    // later in the process.
    nt.nonterm->kind = NONTERM;
    rule_t *r = rule(c, 0);
    // Gives the antecedent a third entry after its two conditions; the sizes below must stay 2, 3
    // and 5 as if it were not there.
    ext_vec(gsym_t, r->antec, &nt);
    EXPECT_EQ(form_size(r->antec), 2);
    EXPECT_EQ(rule_size(r), 3);
    EXPECT_EQ(concept_size(c), 5);
    // nonterminals are skipped by both writers
    EXPECT_EQ(printed([&](FILE *fp) { fshow_rule(fp, r); }),
              "pos 12 3 IF color = red length <= 3.5 .\n");
    EXPECT_EQ(printed([&](FILE *fp) { fprint_rule(fp, r); }),
              "pos :- color=red, length<=3.5 (12/3).");
    // Zero-initialised, so its antecedent is null: the size counts just the head, and the printed
    // rule has no ":-".
    rule_t empty = {};
    empty.conseq = intern("3rd");
    EXPECT_EQ(rule_size(&empty), 1);
    EXPECT_EQ(printed([&](FILE *fp) { fprint_rule(fp, &empty); }), "'3rd' (0/0).");
    // Releases the antecedent and sets it to null, but the rule itself still belongs to the
    // concept and stays readable. free_concept then has to cope with a rule that is already empty.
    free_rule(r);
    EXPECT_EQ(r->antec, nullptr);
    free_concept(c);
    // Reads the concept after its release, so free_concept must clear the contents and leave the
    // struct itself in place.
    EXPECT_EQ(c->rules, nullptr);
}

} // namespace
