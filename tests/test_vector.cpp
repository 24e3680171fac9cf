// Vectors: growth by doubling, logical shortening, byte-wise membership, copying, and the
// size and range checks of the typed access.
#include <gtest/gtest.h>
#include "vector.h"
#include "vintrel.h"

namespace {

// The fifth append finds all four slots in use and takes the capacity from 4 to 8. Reading back 0
// to 4 afterwards shows that growth carries the old items over.
TEST(Vector, GrowsByDoublingAndKeepsItems) {
    vec_t *v = new_vec(int);
    for (int i = 0; i < 4; i++) ext_vec(int, v, &i);
    EXPECT_EQ(v->space_sz, 4);
    void *before = v->space;
    EXPECT_EQ(v->space, before);
    int five = 4;
    ext_vec(int, v, &five);
    EXPECT_EQ(v->space_sz, 8);
    EXPECT_EQ(vmax(v), 5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(*vref(int, v, i), i);
    free_vec(v);
}

// Doubling 0 would give 0 again, so the first append to an empty capacity needs a step of its own:
// the capacity goes 0, 1, 2.
TEST(Vector, ZeroCapacityGrowsToOne) {
    vec_t *v = new_vecn(int, 0);
    int x = 7;
    ext_vec(int, v, &x);
    EXPECT_EQ(v->space_sz, 1);
    ext_vec(int, v, &x);
    EXPECT_EQ(v->space_sz, 2);
    free_vec(v);
}

// Taking 4 from 3 items must leave all 3, not clamp the count to 0. Taking exactly 3 is still
// within range and empties the vector.
TEST(Vector, ShortenByMoreThanCountChangesNothing) {
    vec_t *v = new_vec(int);
    for (int i = 0; i < 3; i++) ext_vec(int, v, &i);
    shorten_vecn(int, v, 4);
    EXPECT_EQ(vmax(v), 3);
    shorten_vecn(int, v, 3);
    EXPECT_EQ(vmax(v), 0);
    free_vec(v);
}

TEST(Vector, MembershipComparesWholeItems) {
    vec_t *v = new_vec(atom_t);
    // Both atoms point to this one symbol and differ only in their second member, so a comparison
    // of the first member alone would wrongly find b.
    symbol_t s{const_cast<char *>("a"), OTHER, -1};
    atom_t a{&s, 0}, b{&s, 1};
    ext_vec(atom_t, v, &a);
    EXPECT_TRUE(vmem(atom_t, v, &a));
    EXPECT_FALSE(vmem(atom_t, v, &b));
    free_vec(v);
}

TEST(Vector, CopyKeepsLargeEnoughStorage) {
    vec_t *src = new_vec(int), *dst = new_vecn(int, 16);
    for (int i = 0; i < 3; i++) ext_vec(int, src, &i);
    void *storage = dst->space;
    copy_vec(int, dst, src);
    EXPECT_EQ(dst->space, storage);
    EXPECT_EQ(dst->space_sz, 16);
    EXPECT_EQ(vmax(dst), 3);
    EXPECT_EQ(*vref(int, dst, 2), 2);
    // One slot is too few for 3 items. The copy gets room for exactly 3, not the 4 that doubling
    // from 1 would reach.
    vec_t *small = new_vecn(int, 1);
    copy_vec(int, small, src);
    EXPECT_EQ(small->space_sz, 3);
    EXPECT_EQ(*vref(int, small, 1), 1);
    free_vec(src);
    free_vec(dst);
    free_vec(small);
}

TEST(Vector, SetOverwritesItem) {
    vec_t *v = new_vec(int);
    int a = 1, b = 9;
    ext_vec(int, v, &a);
    vset(int, v, 0, &b);
    EXPECT_EQ(*vref(int, v, 0), 9);
    free_vec(v);
}

using VectorDeath = ::testing::Test;

TEST(VectorDeath, IndexAtCountIsAssertion) {
    vec_t *v = new_vec(int);
    int a = 1;
    ext_vec(int, v, &a);
    // The death checks run the access in a child process, so v is still intact here for the second
    // check and for free_vec.
    EXPECT_DEATH(vref(int, v, vmax(v)), "i>=0 && i<v->max");
    EXPECT_DEATH(vref(int, v, -1), "i>=0 && i<v->max");
    free_vec(v);
}

// The check compares item sizes, here those of double and int. Its message quotes the macro's
// arguments as written, so renaming data means changing the pattern too; the parentheses are
// escaped because the pattern is a regular expression.
TEST(VectorDeath, WrongItemTypeNamesTypeAndVector) {
    vec_t *data = new_vec(int);
    int a = 1;
    ext_vec(int, data, &a);
    EXPECT_DEATH(vref(double, data, 0), "sizeof\\(double\\)==\\(data\\)->item_sz");
    free_vec(data);
}

// Each item takes four columns, and the byte -1 must appear as -1, not as 255.
TEST(Vector, ShowVecPrintsSignedBytes) {
    vec_t *v = new_vecn(signed char, 2);
    signed char a = -1, b = 65;
    ext_vec(signed char, v, &a);
    ext_vec(signed char, v, &b);
    testing::internal::CaptureStdout();
    show_vec(v);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<vec:2 sz 1:  -1  65>");
    free_vec(v);
}

} // namespace
