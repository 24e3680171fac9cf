// Tests of matching and counting: every operator against present, missing, NaN and wrong-kind
// values, forms as conjunctions, single-precision sums in dataset order, and the recount of an
// ordered ruleset with one rule replaced or dropped.
#include <gtest/gtest.h>
#include <math.h>
#include <string>
#include <vector>
#include "fixture.h"
#include "intern.h"
#include "concept.h"
#include "mdb_count.h"

namespace {

using ws::cond;
using ws::form;
using ws::missing;

// Conditions, values and class labels that name the same text share one symbol through this
// lookup, so the tests can rely on comparison by pointer.
symbol_t *sym(const char *name) {
    return intern(name);
}

// The kind is stored on the interned symbol itself, so after this call a plain sym("?") returns
// the marked symbol too. Calling it again changes nothing.
symbol_t *missing_mark() {
    symbol_t *q = intern("?");
    q->kind = MISSING_MARK;
    return q;
}

vec_t *inst(std::initializer_list<aval_t> vals) {
    return ws::vec_of(vals);
}

// One row pairs a condition on attribute 0 with a value for it. The value is given as a function,
// so its symbols and sets are built when the case runs and not while the table is being
// initialized.
struct match_case {
    const char *what;
    operator_t op;
    // Null selects a comparison with num; otherwise the symbol decides and the rows leave num at
    // 0.
    const char *nom; // condition symbol, or null for a number condition
    float num;
    aval_t (*value)();
    int holds;
};

class Match : public testing::TestWithParam<match_case> {};

TEST_P(Match, OneCondition) {
    const match_case &c = GetParam();
    // The rows with "= ?" fetch the symbol through sym, which sets no kind, so the mark is made
    // first in every case, even when one is run alone.
    missing_mark();
    vec_t *f = form({cond(0, c.op, c.nom ? sym(c.nom) : nullptr, c.num)});
    vec_t *in = inst({c.value()});
    // The comparison is with the integer 0 or 1, so another nonzero result would fail. For "2 <=
    // 3" the form holds OPLE with threshold 3, the instance holds 2, and 1 is expected.
    EXPECT_EQ(form_covers(f, in), c.holds) << c.what;
}

// clang-format off
const match_case match_cases[] = {
    // symbols
    {"red = red",        OPEQ,  "red", 0, [] { return ws::sym("red"); },  1},
    {"blue = red",       OPEQ,  "red", 0, [] { return ws::sym("blue"); }, 0},
    {"red != red",       OPNEQ, "red", 0, [] { return ws::sym("red"); },  0},
    {"blue != red",      OPNEQ, "red", 0, [] { return ws::sym("blue"); }, 1},
    {"red = purple",     OPEQ,  "purple", 0, [] { return ws::sym("red"); }, 0},
    {"red != purple",    OPNEQ, "purple", 0, [] { return ws::sym("red"); }, 1},
    // numbers, compared after widening the single-precision threshold
    {"3 = 3",            OPEQ,  nullptr, 3, [] { return ws::num(3); },   1},
    {"0.1f = 0.1f",      OPEQ,  nullptr, 0.1f, [] { return ws::num((double)0.1f); }, 1},
    {"0.1 = 0.1f",       OPEQ,  nullptr, 0.1f, [] { return ws::num(0.1); }, 0},
    {"3 != 3",           OPNEQ, nullptr, 3, [] { return ws::num(3); },   0},
    {"4 != 3",           OPNEQ, nullptr, 3, [] { return ws::num(4); },   1},
    {"3 <= 3",           OPLE,  nullptr, 3, [] { return ws::num(3); },   1},
    {"2 <= 3",           OPLE,  nullptr, 3, [] { return ws::num(2); },   1},
    {"4 <= 3",           OPLE,  nullptr, 3, [] { return ws::num(4); },   0},
    {"3 >= 3",           OPGE,  nullptr, 3, [] { return ws::num(3); },   1},
    {"4 >= 3",           OPGE,  nullptr, 3, [] { return ws::num(4); },   1},
    {"2 >= 3",           OPGE,  nullptr, 3, [] { return ws::num(2); },   0},
    {"-inf <= 3",        OPLE,  nullptr, 3, [] { return ws::num(-INFINITY); }, 1},
    // NaN: equality fails, the other tests hold
    {"NaN = 3",          OPEQ,  nullptr, 3, [] { return ws::num(NAN); }, 0},
    {"NaN != 3",         OPNEQ, nullptr, 3, [] { return ws::num(NAN); }, 1},
    {"NaN <= 3",         OPLE,  nullptr, 3, [] { return ws::num(NAN); }, 1},
    {"NaN >= 3",         OPGE,  nullptr, 3, [] { return ws::num(NAN); }, 1},
    {"3 <= NaN",         OPLE,  nullptr, NAN, [] { return ws::num(3); }, 1},
    {"3 = NaN",          OPEQ,  nullptr, NAN, [] { return ws::num(3); }, 0},
    // sets
    {"{a cheap} ~ cheap",  OPIN,  "cheap", 0, [] { return ws::set({"a", "cheap"}); }, 1},
    {"{a b} ~ cheap",      OPIN,  "cheap", 0, [] { return ws::set({"a", "b"}); },     0},
    {"{} ~ cheap",         OPIN,  "cheap", 0, [] { return ws::set({}); },             0},
    {"{a cheap} !~ cheap", OPOUT, "cheap", 0, [] { return ws::set({"a", "cheap"}); }, 0},
    {"{a b} !~ cheap",     OPOUT, "cheap", 0, [] { return ws::set({"a", "b"}); },     1},
    {"{} !~ cheap",        OPOUT, "cheap", 0, [] { return ws::set({}); },             1},
    {"{cheap} = x",        OPEQ,  "x", 0, [] { return ws::set({"cheap"}); },          1},
    {"{cheap} != cheap",   OPNEQ, "cheap", 0, [] { return ws::set({"cheap"}); },      1},
    // missing values fail everything except "= ?"
    {"? = ?",            OPEQ,  "?", 0, missing, 1},
    {"? = red",          OPEQ,  "red", 0, missing, 0},
    {"? = 3",            OPEQ,  nullptr, 3, missing, 0},
    {"? != ?",           OPNEQ, "?", 0, missing, 0},
    {"? != red",         OPNEQ, "red", 0, missing, 0},
    {"? <= 3",           OPLE,  nullptr, 3, missing, 0},
    {"? >= 3",           OPGE,  nullptr, 3, missing, 0},
    {"? ~ cheap",        OPIN,  "cheap", 0, missing, 0},
    {"? !~ cheap",       OPOUT, "cheap", 0, missing, 0},
    {"red = ?",          OPEQ,  "?", 0, [] { return ws::sym("red"); }, 0},
    // operators that do not fit the value's kind never hold (the value's field is not read)
    {"red <= 3",         OPLE,  nullptr, 3, [] { return ws::sym("red"); }, 0},
    {"red >= 3",         OPGE,  nullptr, 3, [] { return ws::sym("red"); }, 0},
    {"{a} <= 3",         OPLE,  nullptr, 3, [] { return ws::set({"a"}); }, 0},
    {"{a} >= 3",         OPGE,  nullptr, 3, [] { return ws::set({"a"}); }, 0},
    {"red ~ red",        OPIN,  "red", 0, [] { return ws::sym("red"); }, 0},
    {"red !~ red",       OPOUT, "red", 0, [] { return ws::sym("red"); }, 0},
    {"3 ~ x",            OPIN,  nullptr, 0, [] { return ws::num(3); }, 0},
    {"3 !~ x",           OPOUT, nullptr, 0, [] { return ws::num(3); }, 0},
    {"3 = red",          OPEQ,  "red", 0, [] { return ws::num(3); }, 0},
    {"red = 0",          OPEQ,  nullptr, 0, [] { return ws::sym("red"); }, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, Match, testing::ValuesIn(match_cases));

TEST(FormCovers, ConjunctionOfConditionsSkippingNonterminals) {
    symbol_t *q = missing_mark();
    // A grammar symbol with nonterm set stands for an unexpanded part of a form and tests nothing.
    gsym_t nt = {};
    nt.nonterm = intern("body");
    vec_t *all_missing = inst({missing(), missing()});
    // A conjunction without conditions holds for every instance, even one whose values are all
    // missing; the count tests below use it to cover a whole dataset.
    EXPECT_TRUE(form_covers(form({}), all_missing));
    EXPECT_TRUE(form_covers(form({nt, nt}), all_missing));
    vec_t *a_is_q = form({cond(0, OPEQ, q)});
    // The nonterminal sits between two conditions to show that matching goes on past it: with y as
    // the second value, the condition after it must still reject the instance.
    vec_t *a_q_b_x = form({cond(0, OPEQ, q), nt, cond(1, OPEQ, sym("x"))});
    EXPECT_TRUE(form_covers(a_is_q, all_missing));
    EXPECT_FALSE(form_covers(a_is_q, inst({ws::sym("x"), ws::sym("x")})));
    EXPECT_TRUE(form_covers(a_q_b_x, inst({missing(), ws::sym("x")})));
    EXPECT_FALSE(form_covers(a_q_b_x, inst({missing(), ws::sym("y")})));
    // The first condition accepts the missing value, but the second asks for x, which a missing
    // value never equals.
    EXPECT_FALSE(form_covers(a_q_b_x, all_missing));
    // a condition on an attribute the instance does not hold does not cover it
    EXPECT_FALSE(form_covers(form({cond(2, OPNEQ, sym("x"))}), all_missing));
}

TEST(ContainsSymbol, ByIdentity) {
    // The repeated "a" checks that the result is 1 for a member and not the number of times it
    // occurs.
    aval_t s = ws::set({"a", "b", "a"});
    EXPECT_EQ(contains_symbol(sym("a"), s.u.set), 1);
    EXPECT_EQ(contains_symbol(sym("b"), s.u.set), 1);
    EXPECT_EQ(contains_symbol(sym("A"), s.u.set), 0);
}

// A dataset over one symbolic attribute x.
struct example_spec {
    const char *x;
    const char *lab;
    float wt;
};

// Builds the examples in the order given, which matters because the sums depend on it. An empty
// list yields a vector that can still be extended.
DATA *dataset(std::initializer_list<example_spec> spec) {
    DATA *d = new_vec(example_t);
    for (const example_spec &s : spec) {
        example_t e = {};
        e.inst = inst({ws::sym(s.x)});
        e.lab.nom = sym(s.lab);
        e.wt = s.wt;
        ext_vec(example_t, d, &e);
    }
    return d;
}

TEST(Count, RuleExamplesAndClassFrequency) {
    DATA *d = dataset({{"a", "cl", 0.5f}, {"a", "cl", 1.5f}, {"b", "other", 1}});
    vec_t *f = form({cond(0, OPEQ, sym("a"))});
    // Starting from -1, a count that is expected to be 0 passes only if the function really wrote
    // it.
    ex_count_t cov = -1, uncov = -1, fp = -1, fn = -1, p = -1, n = -1;
    // The two examples with x=a weigh 0.5 + 1.5 = 2 and are both of class cl, so nothing covered
    // is wrong; the uncovered b is of another class, so nothing is missed either.
    count_rule(f, sym("cl"), d, &cov, &uncov, &fp, &fn);
    EXPECT_EQ(cov, 2);
    EXPECT_EQ(uncov, 1);
    EXPECT_EQ(fp, 0);
    EXPECT_EQ(fn, 0);
    count_examples(f, sym("cl"), d, &p, &n);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(n, 0);
    // Only covered examples enter p and n: the b example is of class "other" but the form does not
    // match it, so p stays 0 while the covered weight of 2 goes to n.
    count_examples(f, sym("other"), d, &p, &n);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(n, 2);
    count_rule(form({cond(0, OPEQ, sym("b"))}), sym("cl"), d, &cov, &uncov, &fp, &fn);
    EXPECT_EQ(cov, 1);
    EXPECT_EQ(fp, 1);
    EXPECT_EQ(uncov, 2);
    EXPECT_EQ(fn, 2);
    count_class_freq(sym("cl"), d, &p, &n);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(n, 1);
    DATA *empty = dataset({});
    // The four outputs still hold 1, 2, 1 and 2 from the x=b rule, so a sum of 0 shows that an
    // empty dataset resets them.
    count_rule(f, sym("cl"), empty, &cov, &uncov, &fp, &fn);
    EXPECT_EQ(cov + uncov + fp + fn, 0);
}

// Sixteen weights of 1 and one of 1e8: a single-precision sum in dataset order gives 1e8 + 16
// when the small weights come first and 1e8 when they come after it.
TEST(Count, SumsAreSinglePrecisionInDatasetOrder) {
    DATA *small_first = dataset({});
    DATA *big_first = dataset({});
    // The example is copied out of a one-element dataset so that it can be appended repeatedly;
    // the copies share one instance vector.
    example_t big = *vref(example_t, dataset({{"a", "cl", 1e8f}}), 0);
    example_t one = *vref(example_t, dataset({{"a", "cl", 1}}), 0);
    ext_vec(example_t, big_first, &big);
    for (int i = 0; i < 16; i++) {
        ext_vec(example_t, small_first, &one);
        ext_vec(example_t, big_first, &one);
    }
    ext_vec(example_t, small_first, &big);
    vec_t *all = form({});
    ex_count_t cov, uncov, fp, fn, p, n;
    count_rule(all, sym("cl"), small_first, &cov, &uncov, &fp, &fn);
    // Near 1e8 neighbouring floats are 8 apart. The sixteen ones first add up to 16 exactly, and
    // 1e8 + 16 is representable. In the other order each 1e8 + 1 rounds back to 1e8, so all
    // sixteen are lost.
    EXPECT_EQ(cov, 100000016.0f);
    count_rule(all, sym("cl"), big_first, &cov, &uncov, &fp, &fn);
    EXPECT_EQ(cov, 100000000.0f);
    count_class_freq(sym("cl"), big_first, &p, &n);
    EXPECT_EQ(p, 100000000.0f);
    count_class_freq(sym("cl"), small_first, &p, &n);
    EXPECT_EQ(p, 100000016.0f);
}

// The ruleset pos :- x=a (10/1); neg :- x=b (7/3); pos :- x!=d (9/9) on six examples.
class Replaced : public testing::Test {
  protected:
    DATA *data;
    vec_t *rules;
    // Data and rules are rebuilt for each case because a recount overwrites the counts stored in
    // the rules.
    void SetUp() override {
        data = dataset({{"a", "pos", 1},
                        {"b", "pos", 2},
                        {"b", "neg", 1},
                        {"c", "neg", 4},
                        {"c", "pos", 0.5f},
                        {"d", "neg", 1}});
        rules = new_vec(rule_t);
        // The stored counts differ from what the data would give (this rule really covers 1/0, not
        // 10/1), so a rule that was recounted can be told from one left alone.
        add_rule("pos", OPEQ, "a", 10, 1);
        add_rule("neg", OPEQ, "b", 7, 3);
        add_rule("pos", OPNEQ, "d", 9, 9);
    }
    void add_rule(const char *cl, operator_t op, const char *x, float p, float n) {
        rule_t r = {};
        r.conseq = sym(cl);
        r.antec = form({cond(0, op, sym(x))});
        r.nposx = p;
        r.nnegx = n;
        ext_vec(rule_t, rules, &r);
    }
    void expect_rule(int k, float p, float n) {
        EXPECT_EQ(vref(rule_t, rules, k)->nposx, p) << "rule " << k;
        EXPECT_EQ(vref(rule_t, rules, k)->nnegx, n) << "rule " << k;
    }
    void expect_counts(vec_t *replace, int index, const char *cl, float cov, float uncov, float fp,
                       float fn) {
        ex_count_t c = -1, u = -1, f = -1, g = -1;
        // Rules before index contribute their stored counts, while the replacement and later rules
        // are counted on the data. For x=c at index 1, rule 0 adds 10+1, the replacement covers
        // 4.5 with 4 wrong, and the last rule takes a and b, 3 right and 1 wrong: cov 19.5, fp 6.
        // Example a reaches the last rule although rule 0 matches it, since earlier rules remove
        // nothing from the data.
        count_replaced_ruleset(replace, index, sym(cl), rules, data, &c, &u, &f, &g);
        EXPECT_EQ(c, cov);
        EXPECT_EQ(u, uncov);
        EXPECT_EQ(f, fp);
        EXPECT_EQ(g, fn);
    }
};

// A recount: the replacement (x = replace_x, or none) at index, the counts for cl, and the
// stored counts of the three rules afterwards.
struct replaced_case {
    const char *what;
    const char *replace_x;
    // With -1 no rule is replaced and all are recounted in order; 3 is one past the last rule, so
    // the replacement acts as an added rule.
    int index;
    const char *cl;
    // A covered example counts in fp when it disagrees with the rule that takes it, whichever
    // class that rule concludes; cl is the class of the replacement and of the uncovered examples
    // counted in fn. Dropping the last rule leaves 9.5 uncovered, of which 1 + 2 + 0.5 = 3.5 is
    // pos.
    float cov, uncov, fp, fn;
    float rule_p[3], rule_n[3];
};

class ReplacedTable : public Replaced, public testing::WithParamInterface<replaced_case> {};

TEST_P(ReplacedTable, CountsAndStoredRuleCounts) {
    const replaced_case &c = GetParam();
    SCOPED_TRACE(c.what);
    vec_t *replace = c.replace_x ? form({cond(0, OPEQ, sym(c.replace_x))}) : nullptr;
    expect_counts(replace, c.index, c.cl, c.cov, c.uncov, c.fp, c.fn);
    // All three rules are checked, so a write to a rule at or before index fails the case as
    // surely as a wrong recount after it.
    for (int k = 0; k < 3; k++) expect_rule(k, c.rule_p[k], c.rule_n[k]);
}

// clang-format off
const replaced_case replaced_cases[] = {
    {"whole ruleset recounted", nullptr, -1, "pos", 8.5f, 1, 6, 0, {1, 1, 0.5f}, {0, 2, 4}},
    // the replaced rule is left alone; every b is taken by the replacement first
    {"first rule replaced is judged against the class",
                                "b", 0, "pos", 8.5f, 1, 5, 0,       {10, 0, 1.5f}, {1, 0, 4}},
    {"inside rule replaced",    "c", 1, "pos", 19.5f, 1, 6, 0,      {10, 7, 3}, {1, 3, 1}},
    {"inside rule dropped",     nullptr, 1, "neg", 19.5f, 1, 6, 1,  {10, 7, 3.5f}, {1, 3, 5}},
    {"last rule dropped counts from stored counts only",
                                nullptr, 2, "pos", 21, 9.5f, 4, 3.5f, {10, 7, 9}, {1, 3, 9}},
    {"new rule after the end",  "d", 3, "neg", 40, 8.5f, 13, 5,     {10, 7, 9}, {1, 3, 9}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, ReplacedTable, testing::ValuesIn(replaced_cases));

} // namespace
