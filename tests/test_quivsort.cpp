// Tests of the library sort: the order of equal items in each swap mode, med3 on ties,
// agreement with a reference ordering on random keys, the fixed order of equal items on large
// inputs, and the bounds on stack depth and time on inputs crafted against the sort.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <set>
#include <string>
#include <vector>
#include <math.h>
#include "adversary.h"
#include "quivsort.h"

namespace {

int Calls = 0;

// 4-byte items: the key in the high bits, the input position in the low byte.
int cmp_key4(const void *x, const void *y) {
    Calls++;
    uint32_t a = *static_cast<const uint32_t *>(x) >> 8, b = *static_cast<const uint32_t *>(y) >> 8;
    return a < b ? -1 : a > b;
}

struct item8 {
    int32_t key;
    int32_t id;
};

int cmp_item8(const void *x, const void *y) {
    Calls++;
    int a = static_cast<const item8 *>(x)->key, b = static_cast<const item8 *>(y)->key;
    return a < b ? -1 : a > b;
}

// Odd-sized items force byte-wise swapping.
struct item5 {
    char key;
    char id[4];
};

int cmp_item5(const void *x, const void *y) {
    Calls++;
    return static_cast<const item5 *>(x)->key - static_cast<const item5 *>(y)->key;
}

std::vector<int> order_of4(const std::vector<int> &keys) {
    std::vector<uint32_t> v;
    for (size_t i = 0; i < keys.size(); i++) v.push_back((uint32_t)keys[i] << 8 | (uint32_t)i);
    qsort(v.data(), v.size(), sizeof v[0], cmp_key4);
    std::vector<int> ids;
    for (uint32_t x : v) ids.push_back((int)(x & 0xff));
    return ids;
}

std::vector<int> order_of8(const std::vector<int> &keys) {
    std::vector<item8> v;
    for (size_t i = 0; i < keys.size(); i++) v.push_back({keys[i], (int32_t)i});
    qsort(v.data(), v.size(), sizeof v[0], cmp_item8);
    std::vector<int> ids;
    for (const item8 &x : v) ids.push_back(x.id);
    return ids;
}

TEST(Quivsort, EightKeysWithOneLargerComeOutInFixedOrder) {
    EXPECT_EQ(order_of4({0, 0, 0, 0, 0, 1, 0, 0}), (std::vector<int>{0, 1, 2, 3, 4, 7, 6, 5}));
}

TEST(Quivsort, SevenEqualWordsKeepOrderButLongerItemsDoNot) {
    std::vector<int> zeros(7, 0);
    EXPECT_EQ(order_of4(zeros), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(order_of8(zeros), (std::vector<int>{3, 1, 2, 0, 4, 5, 6}));
}

TEST(Quivsort, ByteWiseItemsSortLikeWordItems) {
    std::vector<item5> v;
    for (int i = 0; i < 7; i++) v.push_back({0, {(char)i, 0, 0, 0}});
    qsort(v.data(), v.size(), sizeof v[0], cmp_item5);
    std::vector<int> ids;
    for (const item5 &x : v) ids.push_back(x.id[0]);
    EXPECT_EQ(ids, (std::vector<int>{3, 1, 2, 0, 4, 5, 6}));
}

TEST(Quivsort, NoComparisonsForZeroOrOneItem) {
    uint32_t one = 5;
    Calls = 0;
    qsort(&one, 0, sizeof one, cmp_key4);
    qsort(&one, 1, sizeof one, cmp_key4);
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(one, 5u);
}

// med3 on ties: which of the three items is chosen (0 = x, 1 = y, 2 = z).
TEST(Quivsort, Med3OnTies) {
    struct {
        int keys[3];
        int chosen;
    } cases[] = {{{1, 1, 1}, 0}, {{0, 1, 1}, 2}, {{1, 1, 0}, 1},
                 {{1, 0, 0}, 2}, {{0, 0, 1}, 0}, {{0, 1, 0}, 0}};
    for (const auto &c : cases) {
        item8 it[3] = {{c.keys[0], 0}, {c.keys[1], 1}, {c.keys[2], 2}};
        char *p[3] = {reinterpret_cast<char *>(&it[0]), reinterpret_cast<char *>(&it[1]),
                      reinterpret_cast<char *>(&it[2])};
        EXPECT_EQ(med3(p[0], p[1], p[2], cmp_item8), p[c.chosen])
            << c.keys[0] << c.keys[1] << c.keys[2];
    }
}

// Random keys of every size class and several lengths (around the 7 and 40 thresholds)
// sort into the reference order of keys, and every item survives.
TEST(Quivsort, RandomKeysMatchReferenceOrder) {
    srandom(7);
    for (int n : {2, 6, 7, 8, 39, 40, 41, 100, 1000, 5000}) {
        for (int range : {3, 1000000}) {
            std::vector<item8> v8;
            std::vector<uint32_t> v4;
            std::vector<item5> v5;
            for (int i = 0; i < n; i++) {
                int k = (int)(random() % range);
                v8.push_back({k, i});
                v4.push_back((uint32_t)(k % 1000) << 8);
                v5.push_back({(char)(k % 100), {(char)i, (char)(i >> 8), 0, 0}});
            }
            std::multiset<int> ref8, ref4, ref5;
            for (int i = 0; i < n; i++) {
                ref8.insert(v8[i].key);
                ref4.insert((int)v4[i]);
                ref5.insert(v5[i].key);
            }
            qsort(v8.data(), n, sizeof(item8), cmp_item8);
            qsort(v4.data(), n, sizeof(uint32_t), cmp_key4);
            qsort(v5.data(), n, sizeof(item5), cmp_item5);
            std::vector<int> keys8, keys4, keys5;
            std::vector<bool> seen(n);
            for (int i = 0; i < n; i++) {
                keys8.push_back(v8[i].key);
                keys4.push_back((int)v4[i]);
                keys5.push_back(v5[i].key);
                seen[v8[i].id] = true;
            }
            std::vector<int> want8(ref8.begin(), ref8.end()), want4(ref4.begin(), ref4.end()),
                want5(ref5.begin(), ref5.end());
            EXPECT_EQ(keys8, want8) << "n=" << n;
            EXPECT_EQ(keys4, want4) << "n=" << n;
            EXPECT_EQ(keys5, want5) << "n=" << n;
            EXPECT_EQ(std::count(seen.begin(), seen.end(), true), n);
        }
    }
}

// The order of equal items on large inputs of many shapes is the quicksort's own (the depth
// limit is never reached on them): pinned by a hash of the resulting order of input positions,
// as the sort gave it before its depth was bounded.
TEST(Quivsort, OrderOfEqualItemsOnLargeInputsIsPinned) {
    const struct {
        int shape, n, range;
        uint64_t hash;
    } cases[] = {
        {0, 100000, 50, 7100302741093367963u}, {1, 100000, 50, 1599153223148455507u},
        {2, 100000, 50, 2310475643187363607u}, {3, 100000, 50, 15921325445904042599u},
        {2, 3000, 3000, 6548907167615399939u}, {2, 777, 10, 10774283520905149883u},
        {0, 20000, 3, 13906257053332104805u},  {3, 5000, 1000000, 7203613130557665723u},
    };
    for (const auto &c : cases) {
        srandom(11);
        std::vector<item8> v;
        for (int i = 0; i < c.n; i++) {
            // random, sorted, reversed, organ pipe
            int k = c.shape == 0   ? (int)(random() % c.range)
                    : c.shape == 1 ? i % c.range
                    : c.shape == 2 ? (c.n - i) / (c.n / c.range + 1)
                                   : (i < c.n / 2 ? i : c.n - i) % c.range;
            v.push_back({k, i});
        }
        long before = Sort_fallbacks;
        qsort(v.data(), v.size(), sizeof v[0], cmp_item8);
        EXPECT_EQ(Sort_fallbacks, before);
        uint64_t h = 1469598103934665603u;
        for (const item8 &x : v) h = (h ^ (uint64_t)x.id) * 1099511628211u;
        EXPECT_EQ(h, c.hash) << c.shape << " " << c.n;
    }
}

// What the sort does on one input: comparisons, and the deepest stack frame a comparison was
// called from, measured from the caller's frame.
struct sort_cost {
    long comparisons = 0;
    size_t stack = 0;
};
sort_cost Cost;
const char *Stack_top;

bool Descending = false;

int cmp_counted(const void *x, const void *y) {
    Cost.comparisons++;
    size_t used = (size_t)(Stack_top - static_cast<const char *>(__builtin_frame_address(0)));
    if (used > Cost.stack) Cost.stack = used;
    int a = *static_cast<const int32_t *>(x), b = *static_cast<const int32_t *>(y);
    int d = a < b ? -1 : a > b;
    return Descending ? -d : d;
}

// Sorts the items {key, position} of es bytes with the given keys; returns the cost and checks
// that the result is in order and holds every item.
sort_cost sort_keys(const std::vector<int> &keys, size_t es) {
    size_t n = keys.size();
    std::vector<int32_t> items(n * es / 4);
    for (size_t i = 0; i < n; i++) {
        items[i * es / 4] = keys[i];
        if (es > 4) items[i * es / 4 + 1] = (int32_t)i;
    }
    Cost = sort_cost();
    Stack_top = static_cast<const char *>(__builtin_frame_address(0));
    qsort(items.data(), n, es, cmp_counted);
    std::multiset<int> ref(keys.begin(), keys.end());
    std::vector<int> sorted(ref.begin(), ref.end()), got;
    if (Descending) std::reverse(sorted.begin(), sorted.end());
    for (size_t i = 0; i < n; i++) got.push_back(items[i * es / 4]);
    EXPECT_EQ(got, sorted);
    return Cost;
}

// On inputs crafted by McIlroy's adversary against the sort's own comparisons (4-byte keys
// compared against a copy of the pivot, and 16-byte records in place, each in increasing and
// in decreasing order as the word ranking sorts), the stack stays within a few kilobytes (log2 n
// frames: before, the decreasing input went n / 2 frames deep and overflowed the stack) and the
// comparisons within a small multiple of n log2 n (before, about n^2 / 10).
TEST(Quivsort, AdversaryInputStaysWithinDepthAndTimeBounds) {
    const size_t n = 20000;
    const double n_log_n = (double)n * log2((double)n);
    for (auto [es, descending] :
         {std::pair<size_t, bool>{4, false}, {4, true}, {16, false}, {16, true}}) {
        SCOPED_TRACE(es);
        SCOPED_TRACE(descending);
        Descending = descending;
        std::vector<int> crafted = adversary::craft(n, es, descending);
        long before = Sort_fallbacks;
        sort_cost c = sort_keys(crafted, es);
        EXPECT_GT(Sort_fallbacks, before) << "the crafted input reaches the depth limit";
        EXPECT_LT(c.stack, 64u * 1024);
        EXPECT_LT((double)c.comparisons, 6 * n_log_n);
        // The same keys shuffled: the ordinary cost, for comparison.
        srandom(5);
        for (size_t i = n - 1; i > 0; i--)
            std::swap(crafted[i], crafted[(size_t)random() % (i + 1)]);
        before = Sort_fallbacks;
        sort_cost shuffled = sort_keys(crafted, es);
        EXPECT_EQ(Sort_fallbacks, before);
        EXPECT_LT((double)shuffled.comparisons, 2 * n_log_n);
    }
    Descending = false;
}

// The crafted input is the plain quicksort's worst case: without the depth limit, 5,000 items
// take about n^2 / 10 comparisons (the stack stays small only because the smaller part is the
// one sorted by recursion).
TEST(Quivsort, AdversaryInputIsQuadraticWithoutTheLimit) {
    const size_t n = 5000;
    Descending = true;
    std::vector<int> crafted = adversary::craft(n, 16, true);
    Sort_depth_bound = 0;
    sort_cost c = sort_keys(crafted, 16);
    Sort_depth_bound = 1;
    EXPECT_GT((double)c.comparisons, (double)n * (double)n / 20);
    EXPECT_LT(c.stack, 64u * 1024);
    c = sort_keys(crafted, 16);
    EXPECT_LT((double)c.comparisons, 6 * (double)n * log2((double)n));
    Descending = false;
}

// 4-byte items: the key in the high 16 bits, the input position in the low ones.
int cmp_key16(const void *x, const void *y) {
    uint32_t a = *static_cast<const uint32_t *>(x) >> 16,
             b = *static_cast<const uint32_t *>(y) >> 16;
    return a < b ? -1 : a > b;
}

// Where the items equal to one key end, and in which order: the positions, in the sorted
// array, of the items of 4-byte words (key above, input position in the low byte or bits),
// of 8-byte items and of 5-byte items; -1 elsewhere.
template <class T, class Key, class Id>
std::vector<int> places_of(const std::vector<T> &v, int key, Key key_of, Id id_of) {
    std::vector<int> out;
    for (const T &x : v) out.push_back(key_of(x) == key ? id_of(x) : -1);
    return out;
}

// The partial sort places the items equal to its key as the full sort does, for every key of
// random inputs of each swap mode and of lengths around the 7 and 40 thresholds, and of inputs
// crafted against the pivot choice (finished by heapsort); it takes about 2n comparisons
// where the sort takes n log2 n.
TEST(Quivsort, PartialSortPlacesTheItemsOfItsKeyAsTheSortDoes) {
    srandom(3);
    for (int n : {1, 6, 7, 8, 40, 41, 300, 20000}) {
        for (int range : {2, 5, 50}) {
            std::vector<item8> v8;
            std::vector<uint32_t> v4;
            std::vector<item5> v5;
            for (int i = 0; i < n; i++) {
                int k = (int)(random() % range);
                v8.push_back({k, i});
                v4.push_back((uint32_t)k << 16 | (uint32_t)i);
                v5.push_back({(char)k, {(char)i, (char)(i >> 8), 0, 0}});
            }
            auto k8 = [](const item8 &x) { return x.key; };
            auto i8 = [](const item8 &x) { return x.id; };
            auto k4 = [](uint32_t x) { return (int)(x >> 16); };
            auto i4 = [](uint32_t x) { return (int)(x & 0xffff); };
            auto k5 = [](const item5 &x) { return (int)x.key; };
            auto i5 = [](const item5 &x) { return (int)(unsigned char)x.id[0] | x.id[1] << 8; };
            std::vector<item8> s8 = v8;
            std::vector<uint32_t> s4 = v4;
            std::vector<item5> s5 = v5;
            qsort(s8.data(), n, sizeof(item8), cmp_item8);
            qsort(s4.data(), n, sizeof(uint32_t), cmp_key16);
            qsort(s5.data(), n, sizeof(item5), cmp_item5);
            for (int key = 0; key < range; key++) {
                SCOPED_TRACE("n=" + std::to_string(n) + " range=" + std::to_string(range) +
                             " key=" + std::to_string(key));
                std::vector<item8> p8 = v8;
                std::vector<uint32_t> p4 = v4;
                std::vector<item5> p5 = v5;
                item8 key8 = {key, 0};
                uint32_t key4 = (uint32_t)key << 16;
                item5 key5 = {(char)key, {0, 0, 0, 0}};
                Calls = 0;
                qsort_part(p8.data(), n, sizeof(item8), cmp_item8, &key8);
                if (n == 20000) {
                    EXPECT_LT(Calls, 4 * n);
                }
                qsort_part(p4.data(), n, sizeof(uint32_t), cmp_key16, &key4);
                qsort_part(p5.data(), n, sizeof(item5), cmp_item5, &key5);
                EXPECT_EQ(places_of(p8, key, k8, i8), places_of(s8, key, k8, i8));
                EXPECT_EQ(places_of(p4, key, k4, i4), places_of(s4, key, k4, i4));
                EXPECT_EQ(places_of(p5, key, k5, i5), places_of(s5, key, k5, i5));
            }
        }
    }
    const size_t n = 5000;
    std::vector<int> crafted = adversary::craft(n, 8, false);
    std::vector<item8> v, full;
    for (size_t i = 0; i < n; i++) v.push_back({crafted[i], (int32_t)i});
    full = v;
    long before = Sort_fallbacks;
    qsort(full.data(), n, sizeof(item8), cmp_item8);
    ASSERT_GT(Sort_fallbacks, before) << "the crafted input reaches the depth limit";
    auto k8 = [](const item8 &x) { return x.key; };
    auto i8 = [](const item8 &x) { return x.id; };
    for (int key : {0, 1, (int)n / 2, (int)n - 1}) {
        std::vector<item8> p = v;
        item8 k = {key, 0};
        qsort_part(p.data(), n, sizeof(item8), cmp_item8, &k);
        EXPECT_EQ(places_of(p, key, k8, i8), places_of(full, key, k8, i8)) << key;
    }
}

// Items ordered by a float, with an id and a weight beside it.
struct item12 {
    float val, wt;
    int id;
};

int cmp_val12(const void *x, const void *y) {
    float a = static_cast<const item12 *>(x)->val, b = static_cast<const item12 *>(y)->val;
    if (a < b) return -1;
    if (a > b) return 1;
    return 0;
}

// The bits of the floats of items, in order.
std::vector<uint32_t> val_bits(const std::vector<item12> &v) {
    std::vector<uint32_t> bits;
    for (const item12 &x : v) {
        uint32_t b;
        memcpy(&b, &x.val, sizeof b);
        bits.push_back(b);
    }
    return bits;
}

// The floats of items sorted as items: the order of the sort of the items, bit for bit.
std::vector<uint32_t> floats_sorted_as_items(const std::vector<item12> &in, const float *key) {
    std::vector<float> f;
    for (const item12 &x : in) f.push_back(x.val);
    qsort_part_floats_as_items(f.data(), f.size(), key);
    std::vector<uint32_t> bits(f.size());
    memcpy(bits.data(), f.data(), f.size() * sizeof(float));
    return bits;
}

// The sort by a float compiled in leaves every item where the sort with the same comparison
// passed as a function does, whole and partial, and the floats alone sorted as items end in the
// order of the items' floats (the sign of each zero included): on random inputs with both zeros,
// NaNs and repeats around the 7 and 40 thresholds, and on an input crafted against the pivot
// choice (finished by heapsort).
TEST(Quivsort, SortByAFloatIsTheSortWithItsComparison) {
    const float pool[] = {0.0f, -0.0f, 1.5f, -2.0f, NAN, 3e38f, -1e-30f};
    std::vector<std::vector<item12>> inputs;
    srandom(11);
    for (int n : {1, 6, 7, 8, 40, 41, 300, 20000})
        for (int range : {2, 4, 7}) {
            std::vector<item12> v;
            for (int i = 0; i < n; i++) v.push_back({pool[random() % range], (float)i, i});
            inputs.push_back(v);
        }
    Descending = false;
    std::vector<int> crafted = adversary::craft(20000, 12, false);
    std::vector<item12> v;
    for (size_t i = 0; i < crafted.size(); i++) v.push_back({(float)crafted[i], 0, (int)i});
    inputs.push_back(v);
    for (size_t k = 0; k < inputs.size(); k++) {
        SCOPED_TRACE("input " + std::to_string(k));
        const std::vector<item12> &in = inputs[k];
        std::vector<item12> want = in, got = in;
        long before = Sort_fallbacks;
        qsort(want.data(), want.size(), sizeof(item12), cmp_val12);
        if (k + 1 == inputs.size()) {
            EXPECT_GT(Sort_fallbacks, before);
        }
        qsort_by_float(got.data(), got.size(), sizeof(item12), offsetof(item12, val));
        ASSERT_EQ(memcmp(want.data(), got.data(), in.size() * sizeof(item12)), 0);
        ASSERT_EQ(floats_sorted_as_items(in, nullptr), val_bits(want));
        for (float key : {0.0f, 1.5f, -2.0f}) {
            item12 kv = {key, 0, 0};
            want = in;
            got = in;
            qsort_part(want.data(), want.size(), sizeof(item12), cmp_val12, &kv);
            qsort_part_by_float(got.data(), got.size(), sizeof(item12), offsetof(item12, val), &kv);
            ASSERT_EQ(memcmp(want.data(), got.data(), in.size() * sizeof(item12)), 0) << key;
            ASSERT_EQ(floats_sorted_as_items(in, &key), val_bits(want)) << key;
        }
    }
}

} // namespace
