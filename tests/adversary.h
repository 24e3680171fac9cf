// McIlroy's adversary for quicksort ("A Killer Adversary for Quicksort", 1999), run against the
// library sort: the comparison function makes up the items' values while the sort runs. Every
// item starts as "gas" (larger than every value given so far); when two gas items meet, one
// of them (the likelier pivot) is frozen to the next smallest value. The values then form an
// input on which the sort makes exactly the comparisons it made here, its worst case.
#ifndef ADVERSARY_H
#define ADVERSARY_H

#include <stddef.h>
#include <string>
#include <vector>
#include "quivsort.h"

namespace adversary {

// Items of the size the caller sorts (at least 4 bytes): the first 4 bytes hold the index of
// the value. descending: the sort's order is decreasing value (as for word scores).
struct state_t {
    std::vector<int> val;
    int gas, nsolid, candidate;
    bool descending;
};
inline state_t *Current = nullptr;

inline int compare(const void *px, const void *py) {
    state_t &s = *Current;
    int x = *static_cast<const int *>(px), y = *static_cast<const int *>(py);
    if (s.val[x] == s.gas && s.val[y] == s.gas) s.val[x == s.candidate ? x : y] = s.nsolid++;
    if (s.val[x] == s.gas)
        s.candidate = x;
    else if (s.val[y] == s.gas)
        s.candidate = y;
    int d = s.val[x] < s.val[y] ? -1 : s.val[x] > s.val[y];
    return s.descending ? -d : d;
}

// The crafted values of n items of es bytes: item i of the input gets value result[i]. Values
// are 0 ... n-1 (items never compared with one another keep the largest). They are crafted
// against the plain quicksort, without the depth limit: its worst case, which the limit is
// there to bound.
inline std::vector<int> craft(size_t n, size_t es, bool descending) {
    state_t s{std::vector<int>(n, (int)n - 1), (int)n - 1, 0, 0, descending};
    std::vector<char> items(n * es);
    for (size_t i = 0; i < n; i++) *reinterpret_cast<int *>(&items[i * es]) = (int)i;
    Current = &s;
    Sort_depth_bound = 0;
    qsort(items.data(), n, es, compare);
    Sort_depth_bound = 1;
    Current = nullptr;
    return s.val;
}

// A wordsift dataset whose word ranking is that worst case: word i occurs once, in example i,
// whose weight (its score under the frequency metric) is the crafted value plus one, for the
// ranking's 16-byte records in decreasing order of score.
inline std::string ranked_words(size_t n) {
    std::vector<int> val = craft(n, 16, true);
    std::string s;
    for (size_t i = 0; i < n; i++)
        s += "w" + std::to_string(i) + ", yes : " + std::to_string(val[i] + 1) + ".\n";
    return s;
}

} // namespace adversary

#endif
