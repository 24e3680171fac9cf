// Tests of the class weights: one single-precision sum per class, every entry overwritten on
// each call, and a table that follows a class list that grows after it was made.
#include <gtest/gtest.h>
#include "intern.h"
#include "mdb_names.h"
#include "model.h"

namespace {

void add_class(const char *name) {
    if (!Classes) Classes = new_vec(atom_t);
    atom_t a = {intern(name), 0};
    a.nom->kind = CLASS;
    a.nom->index = vmax(Classes);
    ext_vec(atom_t, Classes, &a);
}

DATA *labelled(std::initializer_list<std::pair<const char *, float>> spec) {
    DATA *d = new_vec(example_t);
    for (const auto &s : spec) {
        example_t e = {};
        e.inst = new_vec(aval_t);
        e.lab.nom = intern(s.first);
        e.wt = s.second;
        ext_vec(example_t, d, &e);
    }
    return d;
}

TEST(CountClasses, WeightsPerClassOverwrittenOnEveryCall) {
    add_class("a");
    add_class("b");
    add_class("c");
    EXPECT_EQ(Class_ordering, INCFREQ);
    count_classes(labelled({{"a", 2}, {"b", 0.5f}, {"a", 1}}));
    ASSERT_EQ(N_class_counts, 3);
    EXPECT_EQ(Class_counts[0], 3);
    EXPECT_EQ(Class_counts[1], 0.5f);
    EXPECT_EQ(Class_counts[2], 0);
    ex_count_t *table = Class_counts;
    count_classes(labelled({{"c", 4}}));
    EXPECT_EQ(Class_counts, table); // made once, then reused
    EXPECT_EQ(Class_counts[0], 0);
    EXPECT_EQ(Class_counts[1], 0);
    EXPECT_EQ(Class_counts[2], 4);

    // A class added to the list later (as a test file may do) gets an entry of its own.
    add_class("d");
    count_classes(labelled({{"d", 1.5f}, {"a", 1}, {"d", 1}}));
    ASSERT_EQ(N_class_counts, 4);
    EXPECT_EQ(Class_counts[0], 1);
    EXPECT_EQ(Class_counts[2], 0);
    EXPECT_EQ(Class_counts[3], 2.5f);
}

} // namespace
