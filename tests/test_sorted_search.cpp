// The threshold and symbol searches over the learner's kept columns (the presorted numbers and
// the values grouped by symbol, filtered as examples leave) against the same searches in data
// order without columns: the same constant and counts, bit for bit, for datasets that take the
// presorted path and for those that must not (fractional weights, a NaN, a negative zero), before
// and after a removal, with ties between symbols resolved by data order; and the runs counted
// ahead in parts of the orders on several threads, against the same searches.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <string>
#include "mdb_cols.h"
#include "mdb_names.h"
#include "mdb_opt.h"
#include "mdb_sorted.h"
#include "mdb_util.h"
#include "model.h"
#include "trace.h"
#include "value.h"
#include "workers.h"
#include "fixture.h"

using namespace ws;

namespace {

struct SortedSearch : testing::Test {
    void SetUp() override {
        set_classes({"a", "b", "c"});
        set_schema({{"x", CONTINUOUS}, {"color", SYMBOL}});
        Value_function = info_gain;
        set_trace_level(0);
    }
    void TearDown() override {
        keep_field_columns(nullptr);
        set_trace_level(1);
    }
};

// What one search found: the constant's bits and the counts' bits.
struct found_t {
    float th;
    symbol_t *sym;
    ex_count_t p, n;
    bool operator==(const found_t &o) const {
        return memcmp(&th, &o.th, sizeof th) == 0 && sym == o.sym &&
               memcmp(&p, &o.p, sizeof p) == 0 && memcmp(&n, &o.n, sizeof n) == 0;
    }
};

std::string show(const found_t &f) {
    char buf[160];
    snprintf(buf, sizeof buf, "th=%a sym=%s p=%a n=%a", f.th, f.sym ? f.sym->name : "-", f.p, f.n);
    return buf;
}

// Every search of the two attributes, for each class, on data.
std::vector<found_t> searches(DATA *d) {
    std::vector<found_t> out;
    for (const char *c : {"a", "b", "c"}) {
        ex_count_t allp = 0, alln = 0;
        for (int i = 0; i < vmax(d); i++) (at(d, i).lab.nom == cls(c) ? allp : alln) += at(d, i).wt;
        double old = information(allp, alln);
        for (operator_t op : {OPLE, OPGE, OPEQ, OPNEQ}) {
            gsym_t g = cond(op == OPLE || op == OPGE ? 0 : 1, op, nullptr);
            found_t f = {0, nullptr, 0, 0};
            if (g.attr_index == 0)
                f.th = (float)best_threshold(&g, cls(c), d, old, allp, alln, &f.p, &f.n);
            else
                f.sym = best_symbol(&g, cls(c), d, old, allp, alln, &f.p, &f.n);
            out.push_back(f);
        }
    }
    return out;
}

// A pseudo-random dataset: numbers (of `values` different ones, with many ties, from `least`
// up by halves) and some missing, five colours, three classes related to both; weight(i) gives
// each example's weight.
template <class W>
DATA *noisy_data(int n, W weight, int values = 60, double least = -7) {
    DATA *d = dataset({});
    unsigned s = 12345;
    auto next = [&s]() { return s = s * 1103515245u + 12345u, (s >> 16) & 0x7fff; };
    const char *colors[] = {"red", "green", "blue", "grey", "pink"};
    for (int i = 0; i < n; i++) {
        int x = next() % values, k = next() % 5;
        const char *c = x * 3 < values && k < 2 ? "a"
                        : x * 3 > 2 * values    ? "b"
                        : next() % 3            ? "c"
                                                : "a";
        aval_t xv = next() % 17 == 0 ? missing() : num(x * 0.5 + least);
        aval_t cv = next() % 23 == 0 ? missing() : sym(colors[k]);
        add(d, example({xv, cv}, c, weight(i)));
    }
    return d;
}

// Searches without columns; then with kept columns: searches, a removal of every third example
// (followed by the columns), searches again; then without columns on the view left.
void expect_same_searches(DATA *d) {
    std::vector<found_t> plain = searches(d);
    keep_field_columns(d);
    std::vector<found_t> kept = searches(d);
    DATA view;
    copy_data(&view, d);
    std::vector<unsigned char> marks(vmax(d));
    for (size_t i = 0; i < marks.size(); i++) marks[i] = i % 3 == 0;
    remove_marked_examples(&view, marks.data(), 1);
    std::vector<found_t> kept_after = searches(&view);
    keep_field_columns(nullptr);
    std::vector<found_t> plain_after = searches(&view);
    ASSERT_EQ(kept.size(), plain.size());
    for (size_t k = 0; k < kept.size(); k++) {
        EXPECT_TRUE(kept[k] == plain[k]) << k << ": " << show(kept[k]) << " vs " << show(plain[k]);
        EXPECT_TRUE(kept_after[k] == plain_after[k])
            << k << ": " << show(kept_after[k]) << " vs " << show(plain_after[k]);
    }
}

TEST_F(SortedSearch, WholeWeightsMatchTheSearchInDataOrder) {
    // Large enough that the table's order is filtered, small enough that it is sorted afresh.
    // Many different numbers: the candidates are bounded block by block.
    for (int n : {40, 3000}) {
        for (int values : {60, 2000}) {
            SCOPED_TRACE(std::to_string(n) + " examples, " + std::to_string(values) + " values");
            expect_same_searches(noisy_data(
                n, [](int i) { return (float)(1 + i % 3); }, values));
            expect_same_searches(noisy_data(
                n, [](int) { return 1.0f; }, values));
        }
    }
}

// Datasets on the edges of the presorted path: those that must take the search in data order
// and a zero weight, which need not.
TEST_F(SortedSearch, DatasetsOnTheEdges) {
    struct {
        const char *what;
        float (*weight)(int);
        double odd_x; // the number of example 5
    } cases[] = {
        {"fractional weights", [](int i) { return 0.1f * (float)(1 + i % 7); }, 3},
        {"a zero weight", [](int i) { return i == 7 ? 0.0f : 1.0f; }, 3},
        {"a NaN", [](int) { return 1.0f; }, NAN},
        {"a negative zero", [](int) { return 1.0f; }, -0.0},
        {"weights past 2^24", [](int) { return 8388608.0f; }, 3},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        DATA *d = noisy_data(500, c.weight);
        vbase<aval_t>(at(d, 5).inst)[0] = num(c.odd_x);
        expect_same_searches(d);
    }
}

// Zeros of both signs are one value to the presorted and counting-sorted searches: the zero
// threshold they find takes the sign the library sort gives it, the first zero after sorting
// (for <= over positives only, the last), whatever the order of the examples. Checked
// against the searches with every shortcut off, on many orders of: zeros as the best
// threshold, zeros as the smallest and as the largest value of a class alone.
TEST_F(SortedSearch, ZerosOfBothSignsTakeTheSignOfTheLibrarySort) {
    const double xs[][6] = {
        {-2, -1, -0.0, 0, 1, 2}, {-0.0, 0, 1, 2, 2, 2}, {-1, -2, -0.0, 0, 0, -0.0}};
    int seen[2] = {0, 0}; // zero thresholds of each sign in the reference
    for (int shape = 0; shape < 3; shape++) {
        for (int n : {30, 600}) {
            for (unsigned seed = 1; seed <= 12; seed++) {
                SCOPED_TRACE("shape " + std::to_string(shape) + ", " + std::to_string(n) +
                             " examples, seed " + std::to_string(seed));
                DATA *d = dataset({});
                unsigned r = seed * 7919;
                auto next = [&r]() { return r = r * 1103515245u + 12345u, (r >> 16) & 0x7fff; };
                for (int i = 0; i < n; i++) {
                    double x = xs[shape][next() % 6];
                    const char *c = shape == 1 ? "a" : x <= 0 ? (next() % 5 ? "a" : "b") : "b";
                    add(d, example({num(x), sym(next() % 2 ? "red" : "blue")}, c, 1));
                }
                Fast_searches = 0;
                std::vector<found_t> ref = searches(d);
                Fast_searches = 1;
                std::vector<found_t> fast = searches(d);
                keep_field_columns(d);
                std::vector<found_t> kept = searches(d);
                keep_field_columns(nullptr);
                for (size_t k = 0; k < ref.size(); k++) {
                    EXPECT_TRUE(fast[k] == ref[k])
                        << k << ": " << show(fast[k]) << " vs " << show(ref[k]);
                    EXPECT_TRUE(kept[k] == ref[k])
                        << k << ": " << show(kept[k]) << " vs " << show(ref[k]);
                    if (ref[k].th == 0 && !ref[k].sym && (ref[k].p > 0 || ref[k].n > 0))
                        seen[signbit(ref[k].th) ? 1 : 0]++;
                }
            }
        }
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

// A sequence narrowed by removals step after step, as a rule's refinements narrow it: over a
// table whose numbers repeat, the searches count over the table's order while the sequence is
// large, copy its entries out once it is narrow and filter the copy after. Each step is checked
// against the searches with every shortcut off, with zeros of both signs among the numbers,
// unit and whole weights, and steps that leave the zeros of one sign only.
TEST_F(SortedSearch, NarrowingSequencesMatchTheSearchInDataOrder) {
    for (int weighted = 0; weighted < 2; weighted++) {
        SCOPED_TRACE(weighted ? "whole weights" : "unit weights");
        DATA *d = noisy_data(6000, [&](int i) { return weighted ? (float)(1 + i % 3) : 1.0f; });
        for (int i = 0; i < vmax(d); i++) { // the zeros: a negative one in every third example
            aval_t &x = vbase<aval_t>(at(d, i).inst)[0];
            if (x.kind == CONTINUOUS && x.u.num == 0 && i % 3 == 0) x = num(-0.0);
        }
        keep_field_columns(d);
        DATA view;
        copy_data(&view, d);
        // Every third example leaves, then every second of those left, again and again; at
        // the fourth step the zeros left are positive only.
        for (int step = 0; step < 6; step++) {
            SCOPED_TRACE("step " + std::to_string(step));
            Fast_searches = 0;
            std::vector<found_t> ref = searches(&view);
            Fast_searches = 1;
            std::vector<found_t> kept = searches(&view);
            for (size_t k = 0; k < kept.size(); k++)
                EXPECT_TRUE(kept[k] == ref[k])
                    << k << ": " << show(kept[k]) << " vs " << show(ref[k]);
            std::vector<unsigned char> marks(vmax(&view));
            for (int i = 0; i < vmax(&view); i++) {
                const aval_t &x = vbase<aval_t>(at(&view, i).inst)[0];
                marks[i] = step == 0   ? i % 3 == 0
                           : step == 3 ? x.kind == CONTINUOUS && x.u.num == 0 && signbit(x.u.num)
                                       : i % 2 == 0;
            }
            remove_marked_examples(&view, marks.data(), 1);
        }
        keep_field_columns(nullptr);
    }
}

// The threshold searches of attribute x for class c on d, after the runs of x for c are counted
// ahead in parts (when threads > 1 and the sequence is large enough).
std::vector<found_t> threshold_searches(DATA *d, const char *c, int threads) {
    ex_count_t allp = 0, alln = 0;
    for (int i = 0; i < vmax(d); i++) (at(d, i).lab.nom == cls(c) ? allp : alln) += at(d, i).wt;
    double old = information(allp, alln);
    int attr = 0;
    N_threads = threads;
    runs_in_parts(d, class_index(cls(c)), &attr, 1);
    N_threads = 1;
    std::vector<found_t> out;
    for (operator_t op : {OPLE, OPGE}) {
        gsym_t g = cond(0, op, nullptr);
        found_t f = {0, nullptr, 0, 0};
        f.th = (float)best_threshold(&g, cls(c), d, old, allp, alln, &f.p, &f.n);
        out.push_back(f);
    }
    return out;
}

// The runs of a large sequence counted in parts of the table's order, the parts cut at
// different places (parts of few entries, as many parts as numbers or a few), on 3 to 16
// threads, with zeros
// of both signs, missing values, unit and whole weights, while removals narrow the sequence:
// each search gives what it gives with every shortcut off (and on one thread, unsplit).
TEST_F(SortedSearch, RunsCountedInPartsMatchTheSearchInDataOrder) {
    for (int weighted = 0; weighted < 2; weighted++) {
        SCOPED_TRACE(weighted ? "whole weights" : "unit weights");
        // The zeros are where the classes change.
        DATA *d = noisy_data(
            6000, [&](int i) { return weighted ? (float)(1 + i % 3) : 1.0f; }, 60, -9.5);
        // The zeros of class a negative: runs of zeros cut in two would tell the classes apart.
        for (int i = 0; i < vmax(d); i++) {
            aval_t &x = vbase<aval_t>(at(d, i).inst)[0];
            if (x.kind == CONTINUOUS && x.u.num == 0 && at(d, i).lab.nom == cls("a")) x = num(-0.0);
        }
        keep_field_columns(d);
        DATA view;
        copy_data(&view, d);
        for (int step = 0; step < 3; step++) { // 6,000 examples, then 5,000 and 4,167
            const char *classes[] = {"a", "b", "c"};
            std::vector<found_t> ref[3];
            Fast_searches = 0;
            for (int c = 0; c < 3; c++) ref[c] = threshold_searches(&view, classes[c], 1);
            Fast_searches = 1;
            // The classes in turn: no search finds the runs of the one before it.
            for (int threads : {1, 3, 8, 16}) {
                for (long items : {37L, 150L, 1000L}) {
                    Part_items = items;
                    for (int c = 0; c < 3; c++) {
                        SCOPED_TRACE("step " + std::to_string(step) + ", class " + classes[c] +
                                     ", " + std::to_string(threads) + " threads, parts of " +
                                     std::to_string(items));
                        std::vector<found_t> got = threshold_searches(&view, classes[c], threads);
                        for (size_t k = 0; k < got.size(); k++)
                            EXPECT_TRUE(got[k] == ref[c][k])
                                << k << ": " << show(got[k]) << " vs " << show(ref[c][k]);
                    }
                }
            }
            std::vector<unsigned char> marks(vmax(&view));
            for (int i = 0; i < vmax(&view); i++) marks[i] = i % 6 == 0;
            remove_marked_examples(&view, marks.data(), 1);
        }
        Part_items = 32768;
        keep_field_columns(nullptr);
    }
}

// The learner orders the classes after the table is made: the class of each row follows.
TEST_F(SortedSearch, ClassesOrderedAfterTheTableIsMade) {
    DATA *d = noisy_data(400, [](int i) { return (float)(1 + i % 2); });
    keep_field_columns(d);
    searches(d); // orders made under the first class order
    Class_ordering = DECFREQ;
    reorder_classes(d);
    std::vector<found_t> kept = searches(d);
    keep_field_columns(nullptr);
    std::vector<found_t> plain = searches(d);
    Class_ordering = INCFREQ;
    for (size_t k = 0; k < kept.size(); k++)
        EXPECT_TRUE(kept[k] == plain[k]) << k << ": " << show(kept[k]) << " vs " << show(plain[k]);
}

TEST_F(SortedSearch, TiedSymbolsGoToTheFirstInData) {
    // green and red cover one positive each; green comes first in data.
    DATA *d = dataset({example({num(1), sym("blue")}, "b"), example({num(2), sym("green")}, "a"),
                       example({num(3), sym("red")}, "a"), example({num(4), sym("blue")}, "b")});
    keep_field_columns(d);
    ex_count_t p, n;
    gsym_t eq = cond(1, OPEQ, nullptr);
    double old = information(2, 2);
    EXPECT_EQ(best_symbol(&eq, cls("a"), d, old, 2, 2, &p, &n), val("green"));
    EXPECT_EQ(p, 1);
    EXPECT_EQ(n, 0);
    expect_same_searches(d);
}

// The checked build runs the search in data order beside every fast search and stops on a
// difference. Weights changed behind the kept table's back (which the learner never does) make
// the kept searches count the table's weights of 1 and the reference the examples' 2.
TEST_F(SortedSearch, CheckedBuildStopsWhenAFastSearchDiffers) {
#ifndef CHECK_COLUMNS
    GTEST_SKIP() << "a check of the checked build (CHECK_COLUMNS)";
#else
    DATA *d = noisy_data(3000, [](int) { return 1.0f; });
    keep_field_columns(d);
    searches(d); // the searches' set recorded with every weight 1, and the checks silent
    for (int i = 0; i < vmax(d); i++) at(d, i).wt = 2;
    for (operator_t op : {OPLE, OPEQ}) {
        SCOPED_TRACE(op == OPLE ? "threshold" : "symbol");
        gsym_t g = cond(op == OPLE ? 0 : 1, op, nullptr);
        ex_count_t p, n;
        double old = information(2000, 4000);
        EXPECT_DEATH(
            {
                if (op == OPLE)
                    best_threshold(&g, cls("a"), d, old, 2000, 4000, &p, &n);
                else
                    best_symbol(&g, cls("a"), d, old, 2000, 4000, &p, &n);
            },
            op == OPLE ? "same_bits\\(th, ref\\)" : "found == ref");
    }
#endif
}

} // namespace
