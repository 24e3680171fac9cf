// Tests of the coverage passes over kept columns: on datasets whose values mix every kind
// (numbers with NaN and infinities, symbols, sets, missing values, instances too short for an
// attribute), the marks, rule counts and ruleset recounts from the columns equal those of the
// instance-by-instance matching, for random forms and rulesets over every operator.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <random>
#include <string>
#include <vector>
#include "fixture.h"
#include "mdb_cols.h"
#include "concept.h"
#include "mdb_count.h"
#include "mdb_rows.h"
#include "mdb_table.h"
#include "mdb_util.h"
#include "workers.h"

namespace {

const char *const Words[] = {"a", "b", "c", "?"};
const double Numbers[] = {0, 0.1, (double)0.1f, 3, -2.5, NAN, INFINITY, -INFINITY};

symbol_t *word(int k) {
    symbol_t *s = ws::val(Words[k]);
    if (k == 3) s->kind = MISSING_MARK;
    return s;
}

aval_t any_value(std::mt19937 &rng) {
    switch (rng() % 5) {
    case 0:
        return ws::num(Numbers[rng() % 8]);
    case 1: {
        aval_t v = {};
        v.kind = SYMBOL;
        v.u.nom = word(rng() % 4);
        return v;
    }
    case 2: {
        aval_t v = ws::set({});
        for (int k = 0; k < 3; k++)
            if (rng() % 2) {
                symbol_t *s = word(k);
                ext_vec(symbol_t *, v.u.set, &s);
            }
        return v;
    }
    case 3: {
        aval_t v = {};
        v.kind = IGNORE;
        return v;
    }
    default:
        return ws::missing();
    }
}

// n examples of up to three values (a few have fewer), weights whose single-precision sums
// depend on their order.
DATA *mixed_data(std::mt19937 &rng, int n, bool unit = false) {
    const float weights[] = {1, 0.1f, 3e7f, 0.5f};
    DATA *d = new_vec(example_t);
    for (int i = 0; i < n; i++) {
        example_t e = {};
        e.inst = new_vec(aval_t);
        for (int a = 0, len = rng() % 8 == 0 ? (int)(rng() % 3) : 3; a < len; a++) {
            aval_t v = any_value(rng);
            ext_vec(aval_t, e.inst, &v);
        }
        e.lab.nom = ws::cls(rng() % 2 ? "pos" : "neg");
        e.wt = weights[rng() % 4];
        if (unit) e.wt = 1; // every weight 1: the counts come from bitmaps
        ext_vec(example_t, d, &e);
    }
    return d;
}

gsym_t any_condition(std::mt19937 &rng) {
    operator_t op = (operator_t)(OPEQ + rng() % 6);
    if (rng() % 2) return ws::cond(rng() % 3, op, word(rng() % 4));
    return ws::cond(rng() % 3, op, nullptr, (float)Numbers[rng() % 8]);
}

// Up to six conditions (more than the row marks join at once), now and then with a nonterminal
// among them.
vec_t *any_form(std::mt19937 &rng) {
    vec_t *f = new_vec(gsym_t);
    for (int k = 0, len = rng() % 7; k < len; k++) {
        gsym_t g = any_condition(rng);
        if (rng() % 6 == 0) {
            g = {};
            g.nonterm = intern("body");
        }
        ext_vec(gsym_t, f, &g);
    }
    return f;
}

vec_t *any_rules(std::mt19937 &rng) {
    vec_t *rules = new_vec(rule_t);
    for (int k = 0, nr = rng() % 6; k < nr; k++) {
        rule_t r = {};
        r.conseq = ws::cls(rng() % 2 ? "pos" : "neg");
        r.antec = any_form(rng);
        r.nposx = (float)(rng() % 9);
        r.nnegx = (float)(rng() % 5);
        ext_vec(rule_t, rules, &r);
    }
    return rules;
}

vec_t *copy_rules(vec_t *rules) {
    vec_t *c = new_vec(rule_t);
    for (int k = 0; k < vmax(rules); k++) ext_vec(rule_t, c, vref(rule_t, rules, k));
    return c;
}

struct counts {
    ex_count_t v[4];
    std::vector<float> rule_counts;
    bool operator==(const counts &o) const {
        for (int k = 0; k < 4; k++)
            if (memcmp(&v[k], &o.v[k], sizeof v[k]) != 0) return false;
        return rule_counts == o.rule_counts;
    }
};

// count_rule's four sums, then the two of count_examples and of count_examples_marking.
counts rule_counts(vec_t *form, DATA *data) {
    counts c;
    count_rule(form, ws::cls("pos"), data, &c.v[0], &c.v[1], &c.v[2], &c.v[3]);
    ex_count_t p, n;
    count_examples(form, ws::cls("pos"), data, &p, &n);
    c.rule_counts = {p, n};
    std::vector<unsigned char> marks(vmax(data) + 1);
    count_examples_marking(form, ws::cls("neg"), data, &p, &n, marks.data());
    c.rule_counts.insert(c.rule_counts.end(), {p, n});
    return c;
}

counts ruleset_counts(vec_t *replace, int index, vec_t *rules, DATA *data) {
    counts c;
    vec_t *r = copy_rules(rules);
    count_replaced_ruleset(replace, index, ws::cls("neg"), r, data, &c.v[0], &c.v[1], &c.v[2],
                           &c.v[3]);
    for (int k = 0; k < vmax(r); k++) {
        c.rule_counts.push_back(vref(rule_t, r, k)->nposx);
        c.rule_counts.push_back(vref(rule_t, r, k)->nnegx);
    }
    return c;
}

std::vector<unsigned char> marks_of(vec_t *form, DATA *data) {
    std::vector<unsigned char> marks(vmax(data) + 1, 7);
    mark_covered(form, data, marks.data(), 0);
    return marks;
}

class CoverPasses : public testing::Test {
  protected:
    void SetUp() override {
        make_schema();
        ws::set_classes({"pos", "neg"}); // registered, as the counts from bitmaps need
    }
    void TearDown() override { keep_field_columns(nullptr); }
};

// Each form and ruleset is counted with columns kept and again without; on the whole dataset
// and on shorter ones, whose columns are other sets, in turn.
// One round of the comparison below, with mixed weights or every weight 1.
void counts_match_instance_matching(bool unit);

// Also with the passes split into parts of 64 examples or rows on four threads.
TEST_F(CoverPasses, ColumnsGiveTheCountsOfInstanceMatching) {
    for (int threads : {1, 4})
        for (bool unit : {false, true}) {
            SCOPED_TRACE(std::string(unit ? "weights 1" : "mixed weights") + ", threads " +
                         std::to_string(threads));
            N_threads = threads;
            Part_items = threads > 1 ? 64 : 32768;
            counts_match_instance_matching(unit);
        }
    N_threads = 1;
    Part_items = 32768;
}

void counts_match_instance_matching(bool unit) {
    std::mt19937 rng(12345);
    DATA *whole = mixed_data(rng, 600, unit);
    DATA *part = new_data(0), *few = new_data(0);
    for (int i = 0; i < 250; i++) ext_vec(example_t, part, vref(example_t, whole, 3 * i % 600));
    for (int i = 0; i < 6; i++) ext_vec(example_t, few, vref(example_t, whole, 100 + i));
    for (int round = 0; round < 400; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        DATA *d = round % 4 == 3 ? few : round % 4 == 2 ? part : whole;
        vec_t *f = any_form(rng);
        vec_t *rules = any_rules(rng);
        int index = (int)(rng() % 7) - 1;
        vec_t *replace = rng() % 2 ? any_form(rng) : nullptr;
        keep_field_columns(nullptr);
        std::vector<unsigned char> marks = marks_of(f, d);
        counts rule = rule_counts(f, d), set = ruleset_counts(replace, index, rules, d);
        keep_field_columns(d);
        ASSERT_EQ(marks_of(f, d), marks);
        ASSERT_EQ(marks.back(), 7); // no mark past the dataset's end
        for (int i = 0; i < vmax(d); i++)
            ASSERT_EQ(marks[i], form_covers(f, vref(example_t, d, i)->inst)) << "example " << i;
        ASSERT_TRUE(rule_counts(f, d) == rule);
        ASSERT_TRUE(ruleset_counts(replace, index, rules, d) == set);
    }
}

// Passes on several threads add whole weights in parts and any other weights in order: with
// unit, whole (negative and -0 among them), fractional and too large weights, and labels that
// are no class, every count (of forms, of the class, of rulesets), from the columns and from
// the instances, equals that of one thread, bit for bit, at three and eight threads in parts
// of 16 examples; also with unit weights over a dataset that holds copies of the table's
// first examples at its end, whose rows two parts mark (the counts by rows must give way).
TEST_F(CoverPasses, PartsGiveTheSumsOfOneThread) {
    const struct {
        std::vector<float> weights;
        int copies;
    } cases[] = {{{1}, 0},
                 {{1}, 3},
                 {{2, 0, 1, -0.0f, 7, -3}, 0},
                 {{1, 0.1f, 2, 0.5f}, 0},
                 {{1, 16777216.0f, 3}, 0}};
    for (const auto &[weights, copies] : cases) {
        std::mt19937 rng(77);
        DATA *d = mixed_data(rng, 600);
        for (int i = 0; i < vmax(d); i++) {
            example_t *e = vref(example_t, d, i);
            e->wt = weights[rng() % weights.size()];
            if (rng() % 10 == 0) e->lab.nom = intern("stray"); // a label that is no class
        }
        std::vector<vec_t *> forms;
        for (int k = 0; k < 40; k++) forms.push_back(any_form(rng));
        vec_t *rules = any_rules(rng);
        std::vector<std::vector<float>> first;
        for (int threads : {1, 3, 8}) {
            SCOPED_TRACE("weights up to " + std::to_string(weights.back()) + ", copies " +
                         std::to_string(copies) + ", threads " + std::to_string(threads));
            N_threads = threads;
            Part_items = threads > 1 ? 16 : 32768;
            std::vector<std::vector<float>> got;
            for (int kept : {0, 1}) {
                keep_field_columns(kept ? d : nullptr);
                // The examples counted: those of the table's dataset, then copies of its first
                // ones, which share their rows (taken once the table gave the rows).
                DATA *counted = d;
                if (copies > 0) {
                    counted = new_data(0);
                    for (int i = 0; i < vmax(d) + copies; i++)
                        ext_vec(example_t, counted, vref(example_t, d, i % vmax(d)));
                }
                for (vec_t *f : forms) {
                    counts c = rule_counts(f, counted), r = ruleset_counts(f, 1, rules, counted);
                    std::vector<float> v(c.v, c.v + 4);
                    v.insert(v.end(), c.rule_counts.begin(), c.rule_counts.end());
                    v.insert(v.end(), r.v, r.v + 4);
                    v.insert(v.end(), r.rule_counts.begin(), r.rule_counts.end());
                    ex_count_t p, n;
                    count_class_freq(ws::cls("pos"), counted, &p, &n);
                    v.insert(v.end(), {p, n});
                    got.push_back(v);
                }
            }
            keep_field_columns(nullptr);
            if (threads == 1) first = got;
            ASSERT_EQ(got.size(), first.size());
            for (size_t k = 0; k < got.size(); k++)
                ASSERT_EQ(0, memcmp(got[k].data(), first[k].data(), got[k].size() * sizeof(float)))
                    << "form " << k % forms.size();
        }
    }
    N_threads = 1;
    Part_items = 32768;
}

// The learner counts rulesets on what is left of its table: a dataset whose examples are some
// of the table's rows, out of order, with entries that have no row among them. On a table of
// a whole number of words of rows (640) and on one of a part word (600), every recount equals
// that of instance matching.
TEST_F(CoverPasses, RulesetRecountsOnPartOfTheTable) {
    std::mt19937 rng(2024);
    for (int rows : {640, 600}) {
        DATA *table = mixed_data(rng, rows);
        keep_field_columns(table);
        DATA *left = new_data(0);
        for (int i = 0; i < rows; i += 1 + (int)(rng() % 3)) {
            example_t e = *vref(example_t, table, (i * 7) % rows);
            if (rng() % 40 == 0) e.row = -1;
            ext_vec(example_t, left, &e);
        }
        for (int round = 0; round < 150; round++) {
            SCOPED_TRACE("rows " + std::to_string(rows) + " round " + std::to_string(round));
            vec_t *rules = any_rules(rng);
            int index = (int)(rng() % 7) - 1;
            vec_t *replace = rng() % 2 ? any_form(rng) : nullptr;
            counts kept = ruleset_counts(replace, index, rules, left);
            keep_field_columns(nullptr);
            counts matched = ruleset_counts(replace, index, rules, left);
            keep_field_columns(table);
            ASSERT_TRUE(kept == matched);
        }
    }
}

// Whether the column gives back the value of inst at attribute a (absent when it has none).
bool column_gives(const column_t *col, int i, vec_t *inst, int a) {
    aval_t got = by_form(*col, [&](auto rd) { return rd(i); });
    if (a >= vmax(inst)) return kind_of(got) == NO_FIELD;
    aval_t want = *vref(aval_t, inst, a);
    if (kind_of(got) != kind_of(want)) return false;
    if (want.kind == CONTINUOUS)
        return got.u.num == want.u.num || (isnan(got.u.num) && isnan(want.u.num));
    if (want.kind == MISSING_VALUE) return true;
    return memcmp(&got.u, &want.u, sizeof got.u) == 0;
}

// A dataset that loses the examples a form covers, or those it does not, again and again,
// keeps its columns: after each removal the searches' columns give every example's values, and
// the members are the rows of the examples left. In one part and in parts of 8 on four threads.
TEST_F(CoverPasses, ColumnsFollowRemovalsFromTheirDataset) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        N_threads = threads;
        Part_items = threads > 1 ? 8 : 32768;
        std::mt19937 rng(31);
        DATA *table = mixed_data(rng, 600, true);
        keep_field_columns(table);
        DATA view;
        copy_data(&view, table);
        for (int round = 0; round < 40 && vmax(&view) > 0; round++) {
            SCOPED_TRACE("round " + std::to_string(round));
            for (int a = 0; a < 3; a++) ASSERT_TRUE(data_column(&view, a, 1));
            std::vector<unsigned char> marks = marks_of(any_form(rng), &view);
            remove_marked_examples(&view, marks.data(), rng() % 4 == 0);
            ASSERT_TRUE(has_data_columns(&view));
            std::vector<char> in_view(600, 0);
            for (int i = 0; i < vmax(&view); i++) {
                example_t *e = vref(example_t, &view, i);
                in_view[e->row] = 1;
                for (int a = 0; a < 3; a++)
                    ASSERT_TRUE(column_gives(same_data_column(a), i, e->inst, a)) << i << " " << a;
            }
            for (int r = 0; r < 600; r++) ASSERT_EQ(is_member(r), in_view[r]) << "row " << r;
        }
        keep_field_columns(nullptr);
    }
    N_threads = 1;
    Part_items = 32768;
}

// Removing at once the examples that the rules from a position on cover leaves the whole storage,
// the count and the searches' columns just as removing what each of them covers in turn does:
// with the table's rows kept and without, examples without a row among them, rules without
// conditions, on one thread and in parts of 8 on four threads.
TEST_F(CoverPasses, RulesRemovedTogetherAsOneByOne) {
    for (int threads : {1, 4}) {
        N_threads = threads;
        Part_items = threads > 1 ? 8 : 32768;
        std::mt19937 rng(77);
        DATA *table = mixed_data(rng, 600, true);
        for (bool kept : {true, false}) {
            keep_field_columns(kept ? table : nullptr);
            for (int round = 0; round < 80; round++) {
                SCOPED_TRACE("threads " + std::to_string(threads) + " kept " +
                             std::to_string(kept) + " round " + std::to_string(round));
                vec_t *rules = any_rules(rng);
                int from = (int)(rng() % (vmax(rules) + 1));
                DATA *one = new_data(0), *all = new_data(0);
                for (int i = 0; i < 600; i += 1 + (int)(rng() % 2)) {
                    example_t e = *vref(example_t, table, (i * 7) % 600);
                    if (rng() % 30 == 0) e.row = -1;
                    ext_vec(example_t, one, &e);
                    ext_vec(example_t, all, &e);
                }
                DATA by_one, at_once;
                copy_data(&by_one, one);
                copy_data(&at_once, all);
                for (int k = from; k < vmax(rules); k++)
                    remove_covered_examples(vref(rule_t, rules, k)->antec, &by_one);
                bool columns = kept && round % 2;
                for (int a = 0; columns && a < 3; a++) ASSERT_TRUE(data_column(&at_once, a, 1));
                remove_covered_by_rules(rules, from, &at_once);
                ASSERT_EQ(vmax(&at_once), vmax(&by_one));
                for (int i = 0; i < vmax(one); i++)
                    ASSERT_EQ(vref(example_t, all, i)->inst, vref(example_t, one, i)->inst) << i;
                if (!columns) continue;
                ASSERT_TRUE(has_data_columns(&at_once));
                for (int i = 0; i < vmax(&at_once); i++)
                    for (int a = 0; a < 3; a++)
                        ASSERT_TRUE(column_gives(same_data_column(a), i,
                                                 vref(example_t, &at_once, i)->inst, a));
            }
        }
        keep_field_columns(nullptr);
    }
    N_threads = 1;
    Part_items = 32768;
}

// A set of examples that all have their rows keeps their rows, not their instances: a dataset
// of as many of the table's examples in another order, or with one example of the set put in
// the place of another, is another sequence, whose columns give its own values, as do those of
// the same sequence in other storage and of the first again.
TEST_F(CoverPasses, ASequenceOfRowsIsKnownByItsRows) {
    std::mt19937 rng(8);
    DATA *table = mixed_data(rng, 200, true);
    keep_field_columns(table);
    DATA *first = new_data(0), *reversed = new_data(0), *doubled = new_data(0), *copy = new_data(0);
    for (int i = 0; i < 100; i++) {
        ext_vec(example_t, first, vref(example_t, table, 2 * i));
        ext_vec(example_t, reversed, vref(example_t, table, 198 - 2 * i));
        ext_vec(example_t, doubled, vref(example_t, table, i == 50 ? 0 : 2 * i));
        ext_vec(example_t, copy, vref(example_t, table, 2 * i));
    }
    for (DATA *d : {first, reversed, doubled, copy, first}) {
        for (int a = 0; a < 3; a++) {
            const column_t *col = data_column(d, a, 0);
            ASSERT_TRUE(col);
            for (int i = 0; i < vmax(d); i++)
                ASSERT_TRUE(column_gives(col, i, vref(example_t, d, i)->inst, a)) << i << " " << a;
        }
    }
    keep_field_columns(nullptr);
}

// A column of numbers without NaN keeps single-precision cells, whose order tests read the cells
// as floats: on zeros of both signs, infinities, missing values and instances without the
// field, every row mark of "<=" and ">=" is that of instance matching, a NaN constant too.
TEST_F(CoverPasses, OrderTestsOnNumberCells) {
    const double values[] = {0, -0.0, (double)0.1f, -2.5, 3, INFINITY, -INFINITY, (double)1e-40f};
    std::mt19937 rng(5);
    DATA *d = new_vec(example_t);
    for (int i = 0; i < 300; i++) {
        example_t e = {};
        e.inst = new_vec(aval_t);
        aval_t v = rng() % 9 == 0 ? ws::missing() : ws::num(values[rng() % 8]);
        if (rng() % 15) ext_vec(aval_t, e.inst, &v); // else the instance has no such field
        e.lab.nom = ws::cls("pos");
        e.wt = 1;
        ext_vec(example_t, d, &e);
    }
    keep_field_columns(d);
    ASSERT_EQ(Table[0].form, NUMBER_CELLS);
    for (operator_t op : {OPLE, OPGE})
        for (double bound :
             {0.0, -0.0, 0.1, -3.0, 3.0, (double)INFINITY, (double)-INFINITY, (double)NAN, 1e-40}) {
            SCOPED_TRACE(std::to_string(op) + " " + std::to_string(bound));
            vec_t *f = ws::form({ws::cond(0, op, nullptr, (float)bound)});
            std::vector<unsigned char> marks = marks_of(f, d);
            for (int i = 0; i < vmax(d); i++)
                ASSERT_EQ(marks[i], form_covers(f, vref(example_t, d, i)->inst)) << i;
        }
}

// A condition on an attribute outside the schema has no column: the passes match instance by
// instance, where it covers no example; an empty dataset gives zero counts.
TEST_F(CoverPasses, ConditionOffTheSchemaAndEmptyData) {
    std::mt19937 rng(7);
    DATA *d = mixed_data(rng, 40);
    keep_field_columns(d);
    vec_t *off = ws::form({ws::cond(0, OPNEQ, word(0)), ws::cond(5, OPNEQ, word(0))});
    std::vector<unsigned char> marks = marks_of(off, d);
    for (int i = 0; i < vmax(d); i++) EXPECT_EQ(marks[i], 0) << i;
    vec_t *rules = new_vec(rule_t);
    rule_t r = {};
    r.conseq = ws::cls("pos");
    r.antec = off;
    ext_vec(rule_t, rules, &r);
    r.antec = ws::form({});
    ext_vec(rule_t, rules, &r);
    counts c = ruleset_counts(nullptr, -1, rules, d);
    ex_count_t all = 0;
    for (int i = 0; i < vmax(d); i++) all += vref(example_t, d, i)->wt;
    EXPECT_EQ(c.v[0], all);
    EXPECT_EQ(c.rule_counts[0] + c.rule_counts[1], 0);
    DATA *empty = new_data(0);
    counts e = ruleset_counts(off, 0, rules, empty);
    EXPECT_EQ(e.v[0] + e.v[1] + e.v[2] + e.v[3], 0);
    EXPECT_TRUE(rule_counts(off, empty) == rule_counts(ws::form({}), empty));
}

// The marks of rule bodies are kept for the recounts of a ruleset, up to a bounded number:
// a ruleset of more bodies than are kept (1,200 rules, some repeated, each with a condition),
// recounted again and again with a rule replaced, counts as instance matching does.
TEST_F(CoverPasses, RulesetOfMoreBodiesThanAreKept) {
    std::mt19937 rng(99);
    DATA *d = mixed_data(rng, 600, true);
    vec_t *rules = new_vec(rule_t);
    while (vmax(rules) < 1200) {
        rule_t r = {};
        r.conseq = ws::cls(rng() % 2 ? "pos" : "neg");
        r.antec = vmax(rules) % 10 == 9 ? vref(rule_t, rules, (int)(rng() % 9))->antec
                                        : ws::form({any_condition(rng), any_condition(rng)});
        ext_vec(rule_t, rules, &r);
    }
    keep_field_columns(nullptr);
    const int indexes[] = {-1, 0, 500, 1100};
    std::vector<counts> matched;
    for (int index : indexes) matched.push_back(ruleset_counts(nullptr, index, rules, d));
    keep_field_columns(d);
    for (int round = 0; round < 3; round++)
        for (int k = 0; k < 4; k++) {
            SCOPED_TRACE("round " + std::to_string(round) + " index " + std::to_string(indexes[k]));
            ASSERT_TRUE(ruleset_counts(nullptr, indexes[k], rules, d) == matched[k]);
        }
}

// The rows "length >= a" and "length <= b" cover on a table whose lengths are the rows' numbers:
// rows a to b.
vec_t *row_range(int a, int b) {
    return ws::form({ws::cond(1, OPGE, nullptr, (float)a), ws::cond(1, OPLE, nullptr, (float)b)});
}

// What the passes over the rows give for a ruleset: whether the counts came from the rows, the
// counts (replaced, replaced_fp, uncov, fn, then pos and neg of each rule), what
// first_rules_by_rows returned and the first rule of every row of the table.
struct row_passes_t {
    int ok = 0, rest = 0;
    std::vector<int64_t> counts;
    std::vector<int> first;
    bool operator==(const row_passes_t &o) const {
        return ok == o.ok && rest == o.rest && counts == o.counts && first == o.first;
    }
};

row_passes_t row_passes(vec_t *replace, vec_t *rules, int from, DATA *d) {
    row_passes_t p;
    ruleset_rows_t c;
    p.ok = ruleset_counts_by_rows(replace, rules, from, d, ws::cls("neg"), &c);
    p.counts = {c.replaced, c.replaced_fp, c.uncov, c.fn};
    for (size_t k = 0; k < c.pos.size(); k++) p.counts.insert(p.counts.end(), {c.pos[k], c.neg[k]});
    p.rest = first_rules_by_rows(replace, rules, from, vmax(d));
    for (int r = 0; p.rest != No_rows && r < table_rows(); r++)
        p.first.push_back(first_rule_of_row(r, p.rest));
    return p;
}

// The passes over the rows split by ranges of words (parts of three words, at four threads
// with parts of 64 rows) give the counts and first rules of one thread, on two thirds of a
// table of 3,000 rows (47 words, the last one partly full). The rules cover ranges of rows,
// narrow ones kept as lists of rows and wide ones as bitmaps, many across the ends of words and
// parts; some rulesets hold a rule without conditions, one holds more bodies than are kept
// (the last ones joined afresh for each pass); the replacing form has conditions, has none or
// is not given.
TEST_F(CoverPasses, RowPassesInPartsGiveThoseOfOneThread) {
    std::mt19937 rng(31);
    const int rows = 3000;
    DATA *table = new_data(0);
    for (int i = 0; i < rows; i++)
        ws::add(table, ws::example({ws::sym("a"), ws::num(i)}, rng() % 2 ? "pos" : "neg"));
    keep_field_columns(table);
    DATA *left = new_data(0);
    for (int i = rows - 1; i >= 0; i--)
        if (i % 3 != 1) ws::add(left, ws::at(table, i));
    vec_t *replaces[] = {nullptr, row_range(130, 1900), ws::form({})};
    for (int s = 0; s < 12; s++) {
        vec_t *rules = new_vec(rule_t);
        for (int k = 0, nr = s == 11 ? 1100 : 5 + (int)(rng() % 30); k < nr; k++) {
            int wide = rng() % 3 == 0, a = (int)(rng() % rows);
            if (rng() % 3 == 0) a = 64 * (1 + (int)(rng() % 46)) - (int)(rng() % 8);
            rule_t r = {};
            r.conseq = ws::cls(rng() % 2 ? "pos" : "neg");
            r.antec = row_range(a, a + (wide ? 200 + (int)(rng() % 1500) : (int)(rng() % 80)));
            if (s % 4 == 1 && k == nr / 2) r.antec = ws::form({});
            ext_vec(rule_t, rules, &r);
        }
        for (vec_t *replace : replaces)
            for (int from : {0, 3}) {
                SCOPED_TRACE("ruleset " + std::to_string(s) + ", from " + std::to_string(from) +
                             (replace ? ", replacing" : ""));
                N_threads = 1;
                Part_items = 32768;
                row_passes_t one = row_passes(replace, rules, from, left);
                N_threads = 4;
                Part_items = 64;
                row_passes_t parted = row_passes(replace, rules, from, left);
                ASSERT_EQ(one.ok, 1);
                ASSERT_NE(one.rest, No_rows);
                ASSERT_TRUE(parted == one);
            }
    }
    N_threads = 1;
    Part_items = 32768;
}

} // namespace
