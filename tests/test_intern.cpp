// Tests of the symbol table: identity of interned symbols, growth with stable pointers, and
// the debugging dump with its bucket numbers and chain order.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "fixture.h"
#include "intern.h"
#include "types.h"

namespace {

TEST(Intern, SameTextSameSymbol) {
    symbol_t *a = intern("abc");
    char buf[8];
    strcpy(buf, "abc");
    EXPECT_EQ(intern(buf), a);
    strcpy(buf, "xyz"); // the table keeps its own copy of the name
    EXPECT_STREQ(a->name, "abc");
    EXPECT_NE(intern("abc "), a);
    EXPECT_NE(intern("ab"), a);
    EXPECT_NE(intern(""), a);
    EXPECT_EQ(intern(""), intern(""));
}

// The lexer's shortcuts find the same symbols as intern.
TEST(Intern, ShortcutsAgreeWithIntern) {
    EXPECT_EQ(intern_char('.'), intern("."));
    EXPECT_EQ(intern_char('.'), intern_char('.'));
    EXPECT_EQ(intern_char('\xe9'), intern("\xe9"));
    const char *name = "caf\xe9 au lait";
    uint32_t h = 0;
    for (const char *p = name; *p; p++) h = intern_hash_step(h, *p);
    symbol_t *s = intern_hashed(name, h);
    EXPECT_STREQ(s->name, name);
    EXPECT_EQ(intern(name), s);
}

// Recently interned names are remembered by the low bits of their hash: "k268" and "k682"
// share those bits, and names of 20 characters or more are not remembered at all.
TEST(Intern, RecentNamesNeverMixUp) {
    symbol_t *a = intern("k268"), *b = intern("k682");
    std::string long_name(25, 'L');
    symbol_t *l = intern(long_name.c_str());
    ASSERT_NE(a, b);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(intern("k268"), a);
        EXPECT_EQ(intern("k682"), b);
        EXPECT_EQ(intern("k26"), intern("k26"));
        EXPECT_NE(intern("k26"), a);
        EXPECT_EQ(intern(long_name.c_str()), l);
        EXPECT_NE(intern(long_name.substr(0, 24).c_str()), l);
    }
    EXPECT_STREQ(a->name, "k268");
    EXPECT_STREQ(b->name, "k682");
}

TEST(Intern, NewSymbolHasNoRole) {
    symbol_t *s = intern("a_fresh_symbol");
    EXPECT_EQ(s->kind, OTHER);
    EXPECT_EQ(s->index, -1);
    testing::internal::CaptureStdout();
    show_symbol(intern("abc"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<symbol abc type=0 indx=-1>");
}

// The table grows when the 10006th symbol is added; every earlier symbol keeps its address,
// its name and the role written into it, and is found again.
TEST(Intern, GrowthKeepsEverySymbol) {
    ASSERT_EQ(hash_table_size(), 5003);
    std::vector<symbol_t *> syms;
    std::vector<std::string> names;
    for (int i = 0; n_hashed() < 10006; i++) {
        std::string name = "grow" + std::to_string(i);
        int before = n_hashed();
        symbol_t *s = intern(name.c_str());
        if (n_hashed() == before) continue; // already there
        EXPECT_EQ(hash_table_size(), n_hashed() < 10006 ? 5003 : 100003);
        s->kind = VALUE;
        s->index = i;
        syms.push_back(s);
        names.push_back(name);
    }
    EXPECT_EQ(hash_table_size(), 100003);
    for (size_t i = 0; i < syms.size(); i++) {
        ASSERT_EQ(syms[i]->name, names[i]);
        ASSERT_EQ(intern(names[i].c_str()), syms[i]);
        ASSERT_EQ(syms[i]->kind, VALUE);
    }
    // Looking symbols up does not add any.
    EXPECT_EQ(n_hashed(), 10006);
}

// Runs body in a fresh process (an empty symbol table) with standard output sent to a file,
// and returns that output.
std::string dump_in_fresh_table(void (*body)()) {
    // The child re-runs this test from the start, so it finds the path in the environment.
    std::string path;
    if (const char *p = getenv("TEST_INTERN_DUMP")) {
        path = p;
    } else {
        char tmpl[] = "/tmp/test_intern_XXXXXX";
        int fd = mkstemp(tmpl);
        close(fd);
        path = tmpl;
        setenv("TEST_INTERN_DUMP", tmpl, 1);
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (n_hashed() != 0) {
                fprintf(stderr, "table not empty\n");
                exit(2);
            }
            if (!freopen(path.c_str(), "w", stdout)) exit(3);
            body();
            fflush(stdout);
            exit(0);
        },
        testing::ExitedWithCode(0), "");
    std::string out = slurp(path);
    remove(path.c_str());
    unsetenv("TEST_INTERN_DUMP");
    return out;
}

// "abc" and "jhu" share bucket 1533, the newer at the head; the byte 0xe9 hashes as a
// negative value (bucket 1839, where an unsigned byte would give 233).
TEST(Intern, ShowHashtabListsBucketsAndChains) {
    std::string out = dump_in_fresh_table([] {
        show_hashtab();
        intern("abc");
        intern("jhu");
        intern("b");
        intern("\xe9");
        show_hashtab();
    });
    EXPECT_EQ(out, "slot 98:    <symbol b type=0 indx=-1>\n"
                   "slot 1533:    <symbol jhu type=0 indx=-1>\n"
                   "   <symbol abc type=0 indx=-1>\n"
                   "slot 1839:    <symbol \xe9 type=0 indx=-1>\n");
}

// "axd" (old bucket 2554) and "eal" (old bucket 2497) share bucket 8583 after growth. Growth
// visits old buckets upward and pushes onto chain heads, so "axd" ends up first.
TEST(Intern, GrowthRehashesInBucketOrder) {
    std::string out = dump_in_fresh_table([] {
        intern("axd");
        intern("eal");
        char name[32];
        for (int i = 0; n_hashed() < 10006; i++) {
            snprintf(name, sizeof name, "fill%d", i);
            intern(name);
        }
        show_hashtab();
    });
    size_t slot = out.find("slot 8583: ");
    ASSERT_NE(slot, std::string::npos);
    size_t axd = out.find("<symbol axd ", slot), eal = out.find("<symbol eal ", slot);
    size_t next_slot = out.find("slot ", slot + 1);
    ASSERT_NE(eal, std::string::npos);
    EXPECT_LT(axd, eal);
    EXPECT_LT(eal, next_slot);
}

} // namespace
