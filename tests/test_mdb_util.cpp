// Tests of dataset views, removal by coverage, sampling (both branches), the stratified
// arrangement with its exact draws, folds and the two-way split.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <algorithm>
#include <set>
#include <string>
#include <vector>
#include "mdb_util.h"
#include "fit.h"
#include "fixture.h"
#include "workers.h"

using namespace ws;

namespace {

struct MdbUtil : testing::Test {
    void SetUp() override {
        set_classes({"a", "b"});
        set_schema({{"color", SYMBOL}});
    }
};

DATA *colors(std::initializer_list<const char *> cs, const char *cl = "a") {
    DATA *d = new_data(4);
    for (const char *c : cs) add(d, example({sym(c)}, cl));
    return d;
}

std::vector<vec_t *> insts(DATA *d, int from, int to) {
    std::vector<vec_t *> v;
    for (int i = from; i < to; i++) v.push_back(vbase<example_t>(d)[i].inst);
    std::sort(v.begin(), v.end());
    return v;
}

std::string labels(DATA *d) {
    std::string s;
    for (int i = 0; i < vmax(d); i++) s += at(d, i).lab.nom->name;
    return s;
}

std::vector<vec_t *> insts_in_order(DATA *d) {
    std::vector<vec_t *> v;
    for (int i = 0; i < vmax(d); i++) v.push_back(vbase<example_t>(d)[i].inst);
    return v;
}

const char *color_of(example_t &e) {
    return vref(aval_t, e.inst, 0)->u.nom->name;
}

TEST_F(MdbUtil, RemovalFromAViewKeepsTheExamples) {
    DATA *d = colors({"red", "blue", "red", "green", "red", "blue"});
    auto all = insts(d, 0, 6);
    DATA view;
    copy_data(&view, d);
    vec_t *red = form({cond(0, OPEQ, val("red"))});
    remove_covered_examples(red, &view);
    EXPECT_EQ(vmax(&view), 3);
    EXPECT_EQ(vmax(d), 6);
    EXPECT_EQ(insts(d, 0, 6), all);
    for (int i = 0; i < 3; i++) EXPECT_STRNE(color_of(at(&view, i)), "red");
    for (int i = 3; i < 6; i++) EXPECT_STREQ(color_of(at(d, i)), "red"); // right after the end
    remove_uncovered_examples(red, &view);
    EXPECT_EQ(vmax(&view), 0);
    EXPECT_EQ(insts(d, 0, 6), all);
}

// A view over the front part of a dataset puts its removed examples right after its own end
// and leaves the examples behind it alone.
TEST_F(MdbUtil, RemovalFromAFrontView) {
    DATA *d = colors({"red", "blue", "red", "green", "red", "blue", "red", "blue", "red"});
    DATA *d0 = new_data(9);
    copy_vec(example_t, d0, d);
    DATA front, back;
    stratified_partition(d, 3, &front, &back); // one class: 6 and 3
    ASSERT_EQ(vmax(&front), 6);
    auto all = insts(d, 0, 9), behind = insts(d, 6, 9);
    int reds = 0;
    for (int i = 0; i < 6; i++) reds += !strcmp(color_of(at(&front, i)), "red");
    remove_covered_examples(form({cond(0, OPEQ, val("red"))}), &front);
    EXPECT_EQ(vmax(&front), 6 - reds);
    for (int i = 6 - reds; i < 6; i++) EXPECT_STREQ(color_of(at(d, i)), "red");
    EXPECT_EQ(insts(d, 6, 9), behind);
    EXPECT_EQ(insts(d, 0, 9), all);
    EXPECT_EQ(insts(d0, 0, 9), all);
    // Swapping out the last position just drops it.
    DATA v;
    copy_data(&v, d);
    vec_t *last = at(d, 8).inst;
    swap_out_example(&v, 8);
    EXPECT_EQ(vmax(&v), 8);
    EXPECT_EQ(at(d, 8).inst, last);
}

// The arrangement of a pass of swaps with the last example: each removed example swapped with
// the last of the view, the one swapped in looked at next.
void swap_with_last(std::vector<vec_t *> &inst, std::vector<unsigned char> &marks, int covered,
                    int *left) {
    int last = (int)inst.size();
    for (int i = 0; i < last;) {
        if ((marks[i] != 0) == covered) {
            last--;
            std::swap(inst[i], inst[last]);
            std::swap(marks[i], marks[last]);
        } else {
            i++;
        }
    }
    *left = last;
}

// Removal by marks arranges the whole storage and the marks as that pass does: on every pattern
// of up to 7 marks and on longer random ones (marks of 0, 1 and 2), in one part and in parts of
// 8 examples on four threads.
TEST_F(MdbUtil, RemovalArrangesAsSwapsWithTheLast) {
    std::vector<std::vector<unsigned char>> patterns;
    for (int n = 0; n <= 7; n++)
        for (int bits = 0; bits < 1 << n; bits++) {
            std::vector<unsigned char> m(n);
            for (int i = 0; i < n; i++) m[i] = bits >> i & 1;
            patterns.push_back(m);
        }
    srandom(3);
    for (int n : {40, 100, 333})
        for (int density : {2, 10, 50, 90, 98}) {
            std::vector<unsigned char> m(n);
            for (int i = 0; i < n; i++) m[i] = random() % 100 < density ? 1 + random() % 2 : 0;
            patterns.push_back(m);
        }
    for (int threads : {1, 4}) {
        N_threads = threads;
        Part_items = threads > 1 ? 8 : 32768;
        for (size_t p = 0; p < patterns.size(); p++)
            for (int covered : {0, 1}) {
                SCOPED_TRACE("threads " + std::to_string(threads) + " pattern " +
                             std::to_string(p) + " covered " + std::to_string(covered));
                int n = (int)patterns[p].size();
                DATA *d = new_data(n);
                for (int i = 0; i < n; i++) add(d, example({sym("red")}, "a"));
                std::vector<vec_t *> want = insts_in_order(d);
                std::vector<unsigned char> want_marks = patterns[p], marks = patterns[p];
                int left;
                swap_with_last(want, want_marks, covered, &left);
                DATA view;
                copy_data(&view, d);
                remove_marked_examples(&view, marks.data(), covered);
                ASSERT_EQ(vmax(&view), left);
                ASSERT_EQ(insts_in_order(d), want);
                ASSERT_EQ(marks, want_marks);
            }
    }
    N_threads = 1;
    Part_items = 32768;
}

DATA *classes_6_4() {
    DATA *d = new_data(10);
    const char *pattern = "abaabaabab"; // six of class a, four of class b
    for (int i = 0; i < 10; i++)
        add(d, example({sym(pattern[i] == 'a' ? "red" : "blue")}, pattern[i] == 'a' ? "a" : "b"));
    return d;
}

TEST_F(MdbUtil, ArrangementAndFoldsOfTenInThree) {
    DATA *d = classes_6_4();
    std::string before = labels(d);
    ASSERT_EQ(std::count(before.begin(), before.end(), 'a'), 6);
    auto all = insts(d, 0, 10);
    srandom(1);
    stratify_and_shuffle_data(d, 3);
    EXPECT_EQ(insts(d, 0, 10), all);
    // Folds of 4, 3 and 3: fold 0 takes two of each class.
    EXPECT_EQ(labels(d), "aabb"
                         "aab"
                         "aab");
    DATA *d1 = new_data(1), *d2 = new_data(1);
    int sizes[3] = {3, 3, 4};
    for (int i = 0; i < 3; i++) {
        ith_stratified_partition(d, i, 3, d1, d2);
        ASSERT_EQ(vmax(d2), sizes[i]);
        ASSERT_EQ(vmax(d1), 10 - sizes[i]);
        for (int j = 0; j < sizes[i]; j++) EXPECT_EQ(at(d2, j).inst, at(d, 3 * i + j).inst);
        for (int j = 0, k = 0; j < 10; j++) { // the rest, in dataset order
            if (j < 3 * i || j >= 3 * i + sizes[i]) {
                EXPECT_EQ(at(d1, k++).inst, at(d, j).inst);
            }
        }
    }
}

// The draws of the shuffle: r = k + random() % (e - k) within each class block, the block of
// the last class included; then the folds interleave.
TEST_F(MdbUtil, ShuffleDraws) {
    DATA *d = new_data(5);
    for (int i = 0; i < 5; i++) add(d, example({num(i)}, i < 2 ? "b" : "a"));
    std::vector<example_t> want;
    for (int i = 2; i < 5; i++) want.push_back(at(d, i)); // block of a, then b
    for (int i = 0; i < 2; i++) want.push_back(at(d, i));
    srandom(99);
    int blocks[2][2] = {{0, 3}, {3, 5}};
    for (auto &b : blocks)
        for (int k = b[0]; k < b[1]; k++) std::swap(want[k], want[k + random() % (b[1] - k)]);
    srandom(99);
    stratify_and_shuffle_data(d, 2);
    int order[5] = {0, 2, 4, 1, 3};
    for (int i = 0; i < 5; i++) EXPECT_EQ(at(d, i).inst, want[order[i]].inst) << i;
    // The same seed gives the same arrangement.
    DATA *e = new_data(5);
    for (int i = 0; i < 5; i++) add(e, want[i]);
    srandom(5);
    stratify_and_shuffle_data(d, 2);
    srandom(5);
    stratify_and_shuffle_data(e, 2);
    EXPECT_EQ(labels(d), labels(e));
}

// The same draws on blocks longer than the swaps look ahead, and on many blocks shorter than a
// part that are swapped in groups: 1, 2, 31 and 300 classes, met in any order, and number labels
// in the last block; with one split and with three; in one part and in parts of 64 examples on
// three and eight threads.
TEST_F(MdbUtil, ShuffleDrawsOnBlocksAndGroups) {
    for (int classes : {1, 2, 31, 300})
        for (int threads : {1, 3, 8})
            for (int splits : {1, 3}) {
                set_classes({"k0"});
                std::vector<std::string> names = {"k0"};
                for (int c = 1; c < classes; c++) {
                    names.push_back("k" + std::to_string(c));
                    add_class(names.back().c_str());
                }
                N_threads = threads;
                Part_items = threads > 1 ? 64 : 32768;
                const int n = 600;
                DATA *d = new_data(0);
                for (int i = 0; i < n; i++) {
                    example_t e = example({num(i)}, names[(i * i + i / 7) % classes].c_str());
                    if (i % 23 == 0) {
                        e.lab.nom = nullptr;
                        e.lab.num = i;
                    }
                    add(d, e);
                }
                std::vector<example_t> want;
                std::vector<int> ends;
                for (int c = 0; c <= classes; c++) {
                    for (int i = 0; i < vmax(d); i++) {
                        symbol_t *lab = at(d, i).lab.nom;
                        if (c < classes ? lab == cls(names[c].c_str()) : lab == nullptr)
                            want.push_back(at(d, i));
                    }
                    ends.push_back((int)want.size());
                }
                srandom(7);
                for (int b = 0, s = 0; b <= classes; s = ends[b], b++)
                    for (int k = s; k < ends[b]; k++)
                        std::swap(want[k], want[k + random() % (ends[b] - k)]);
                long after = random();
                srandom(7);
                stratify_and_shuffle_data(d, splits);
                ASSERT_EQ(random(), after) << classes << " classes, " << threads << " threads";
                for (int f = 0, out = 0; f < splits; f++)
                    for (int j = f; j < n; j += splits, out++)
                        ASSERT_EQ(at(d, out).inst, want[j].inst)
                            << classes << " classes, " << threads << " threads, " << splits
                            << " splits, place " << out;
            }
    N_threads = 1;
    Part_items = 32768;
}

TEST_F(MdbUtil, TwoWaySplit) {
    struct {
        int n, first, second;
    } cases[] = {{10, 6, 4}, {2, 1, 1}, {0, 0, 0}, {9, 6, 3}};
    for (auto &c : cases) {
        DATA *d = new_data(c.n);
        for (int i = 0; i < c.n; i++) add(d, example({num(i)}, i % 3 ? "a" : "b"));
        DATA d1, d2;
        stratified_partition(d, 3, &d1, &d2);
        EXPECT_EQ(vmax(&d1), c.first) << c.n;
        EXPECT_EQ(vmax(&d2), c.second) << c.n;
        EXPECT_EQ(d1.space, d->space);
        if (c.n) {
            EXPECT_EQ(&at(&d2, 0), &at(d, c.first)); // views into the same storage
        }
    }
}

// A class registered after the first arrangement, and labels that are numbers, get blocks
// of their own: no table is indexed past its end.
TEST_F(MdbUtil, LaterClassesAndNumberLabels) {
    DATA *d = classes_6_4();
    stratify_and_shuffle_data(d, 2);
    add_class("c");
    for (int i = 0; i < 40; i++) add(d, example({sym("red")}, "c"));
    example_t odd = example({sym("red")}, "a");
    odd.lab.nom = nullptr;
    odd.lab.num = 3;
    add(d, odd);
    auto all = insts(d, 0, vmax(d));
    stratify_and_shuffle_data(d, 2);
    EXPECT_EQ(insts(d, 0, vmax(d)), all);
    int c_in_first = 0;
    for (int i = 0; i < 26; i++) c_in_first += at(d, i).lab.nom == cls("c");
    EXPECT_EQ(c_in_first, 20);
}

DATA *two_classes(int n, int npos) {
    DATA *d = new_data(n);
    for (int i = 0; i < n; i++) add(d, example({num(i)}, i < npos ? "a" : "b"));
    return d;
}

void check_sample(DATA *d, DATA *s, int m, int npos_drawn, float wpos, float wneg) {
    ASSERT_EQ(vmax(s), m);
    std::set<vec_t *> seen;
    int npos = 0;
    ex_count_t total = 0;
    for (int i = 0; i < m; i++) {
        example_t &e = at(s, i);
        EXPECT_TRUE(seen.insert(e.inst).second) << "drawn twice";
        bool p = e.lab.nom == cls("a");
        npos += p;
        EXPECT_EQ(e.wt, p ? wpos : wneg);
        total += e.wt;
    }
    EXPECT_EQ(npos, npos_drawn);
    EXPECT_FLOAT_EQ(total, (float)vmax(d));
}

TEST_F(MdbUtil, SampleCommonBranch) {
    DATA *d = two_classes(1000, 300);
    auto all = insts(d, 0, 1000);
    Max_sample = 100;
    DATA *s = nullptr;
    srandom(3);
    long r0 = random() % 1000;
    vec_t *want0 = at(d, (int)r0).inst;
    srandom(3);
    sample_data(cls("a"), 100, d, &s);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(at(s, 0).inst, want0);
    ASSERT_EQ(vmax(s), 100);
    std::set<vec_t *> seen;
    ex_count_t total = 0;
    for (int i = 0; i < 100; i++) {
        EXPECT_TRUE(seen.insert(at(s, i).inst).second);
        EXPECT_EQ(at(s, i).wt, 10);
        EXPECT_EQ(at(s, i).lab.num, 0);
        total += at(s, i).wt;
    }
    EXPECT_EQ(total, 1000);
    EXPECT_EQ(insts(d, 0, 1000), all);
    Max_sample = 0;
}

TEST_F(MdbUtil, SampleRarePositives) {
    Max_sample = 100;
    {
        SCOPED_TRACE("fifty positives: a fifth of the sample");
        DATA *d = two_classes(1000, 50), *s = nullptr;
        auto all = insts(d, 0, 1000);
        sample_data(cls("a"), 100, d, &s);
        check_sample(d, s, 100, 20, 2.5f, 950.0f / 80);
        EXPECT_EQ(insts(d, 0, 1000), all);
    }
    {
        SCOPED_TRACE("ten positives: all of them");
        DATA *d = two_classes(1000, 10), *s = nullptr;
        sample_data(cls("a"), 100, d, &s);
        check_sample(d, s, 100, 10, 1.0f, 11.0f);
        sample_data(cls("a"), 100, d, &s); // the buffer is reused
        check_sample(d, s, 100, 10, 1.0f, 11.0f);
    }
    {
        SCOPED_TRACE("no positives");
        DATA *d = two_classes(500, 0), *s = nullptr;
        sample_data(cls("a"), 100, d, &s);
        check_sample(d, s, 100, 0, 0, 5.0f);
    }
    Max_sample = 0;
}

} // namespace
