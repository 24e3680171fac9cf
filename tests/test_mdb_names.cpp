// Tests of the attribute schema: the names file with its error recovery, value registration
// and the misuse report, schema inference from examples, bag numbering and the writer.
#include <gtest/gtest.h>
#include <algorithm>
#include <math.h>
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "error.h"
#include "fixture.h"
#include "intern.h"
#include "lex.h"
#include "mdb_names.h"
#include "mdb_declared.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

class Schema : public SchemaFiles {
  protected:
    // Loads a names file from text; returns what went to standard error.
    std::string load(const std::string &text, int *ret = nullptr) {
        std::string f = file(text);
        CaptureStderr();
        int r = ld_names(f.c_str());
        if (ret) *ret = r;
        return unnamed(GetCapturedStderr(), f);
    }
};

static std::vector<std::string> class_names() {
    std::vector<std::string> v;
    for (int i = 0; i < vmax(Classes); i++) v.push_back(vref(atom_t, Classes, i)->nom->name);
    return v;
}

static attr_def_t *attr(int i) {
    return vref(attr_def_t, Names, i);
}

static std::vector<std::string> value_names(attr_def_t *a) {
    std::vector<std::string> v;
    for (int i = 0; i < vmax(a->values); i++) v.push_back((*vref(symbol_t *, a->values, i))->name);
    return v;
}

// An example built by hand: each field a number (a digit first), "?" for missing, a word,
// or a set given as "{w1 w2 ...}".
static example_t make_example(const std::vector<std::string> &fields, const char *label) {
    example_t ex;
    ex.inst = new_vec(aval_t);
    for (const std::string &f : fields) {
        aval_t v{};
        if (f == "?") {
            v.kind = MISSING_VALUE;
        } else if (isdigit((unsigned char)f[0])) {
            v.kind = CONTINUOUS;
            v.u.num = atof(f.c_str());
        } else if (f[0] == '{') {
            v.kind = SET;
            v.u.set = new_vec(symbol_t *);
            std::string words = f.substr(1, f.size() - 2), w;
            for (size_t i = 0; i <= words.size(); i++) {
                if (i < words.size() && words[i] != ' ') {
                    w += words[i];
                } else if (!w.empty()) {
                    symbol_t *s = intern(w.c_str());
                    ext_vec(symbol_t *, v.u.set, &s);
                    w.clear();
                }
            }
        } else {
            v.kind = SYMBOL;
            v.u.nom = intern(f.c_str());
        }
        ext_vec(aval_t, ex.inst, &v);
    }
    memset(&ex.lab, 0, sizeof ex.lab);
    ex.lab.nom = intern(label);
    ex.wt = 1;
    return ex;
}

TEST_F(Schema, EveryKindOfDefinition) {
    int ret = 0;
    int values_before = n_symbolic_values();
    std::string err = load("% kinds\nk1yes, k1no.\n"
                           "k1c: continuous.\nk1s: symbolic.\nk1set: set.\nk1bag: bag.\n"
                           "k1i: ignore.\nk1sup: suppressed continuous.\n"
                           "k1v: 1, 2.50, three, 2.5.\n",
                           &ret);
    EXPECT_EQ(err, "");
    EXPECT_EQ(ret, 1);
    EXPECT_EQ(names_defined(), 1);
    EXPECT_EQ(class_names(), (std::vector<std::string>{"k1yes", "k1no"}));
    EXPECT_EQ(intern("k1no")->kind, CLASS);
    EXPECT_EQ(intern("k1no")->index, 1);
    ASSERT_EQ(n_fields(), 7);
    EXPECT_TRUE(continuous_field(0));
    EXPECT_TRUE(symbolic_field(1));
    EXPECT_TRUE(set_field(2) && !attr(2)->isbag);
    EXPECT_TRUE(set_field(3) && attr(3)->isbag);
    EXPECT_TRUE(ignored_field(4));
    EXPECT_TRUE(continuous_field(5) && suppressed_field(5));
    EXPECT_FALSE(suppressed_field(0));
    EXPECT_STREQ(field_name(6), "k1v");
    EXPECT_EQ(intern("k1v")->kind, ATTRIBUTE);
    EXPECT_EQ(intern("k1v")->index, 6);
    // Numbers in a value list are the symbols of their %g text: 2.50 and 2.5 are one value.
    EXPECT_EQ(value_names(attr(6)), (std::vector<std::string>{"1", "2.5", "three"}));
    EXPECT_EQ(attr_value_index(intern("three"), attr(6)), 2);
    EXPECT_EQ(attr_value_index(intern("k1c"), attr(6)), -1);
    EXPECT_EQ(intern("three")->kind, VALUE);
    EXPECT_EQ(n_symbolic_values(), values_before + 3);
    EXPECT_EQ(intern("?")->kind, MISSING_MARK);
}

TEST_F(Schema, OnlyAClassList) {
    EXPECT_EQ(load("k2yes, k2no."), "");
    EXPECT_EQ(n_fields(), 0);
    EXPECT_EQ(vmax(Classes), 2);
    EXPECT_EQ(names_defined(), 1);
}

TEST_F(Schema, EmptyOrMissingFile) {
    int ret = 1;
    EXPECT_EQ(load("% only a comment\n", &ret), "");
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(names_defined(), 0);
    intern("?")->kind = OTHER;
    CaptureStderr();
    EXPECT_EQ(ld_names("/nonexistent/x.names"), 0);
    EXPECT_EQ(GetCapturedStderr(),
              "warning: can't open names file /nonexistent/x.names: No such file or directory\n");
    // The missing mark is given even when there is no file; the schema is empty, not absent.
    EXPECT_EQ(intern("?")->kind, MISSING_MARK);
    EXPECT_EQ(n_fields(), 0);
    EXPECT_EQ(names_defined(), 0);
}

// Each case: names file text, expected messages, expected classes, expected attribute names.
struct bad_names_case {
    const char *text, *err;
    std::vector<std::string> classes, attrs;
};

TEST_F(Schema, ErrorsAreReportedAndReadingGoesOn) {
    const bad_names_case cases[] = {
        {"e1a e1b e1c.", "F:1: expected the token ',' but saw 'e1b'\n", {"e1a", "e1c"}, {}},
        {"3, e2a.", "F:1: class 0 is not a symbol\n", {"e2a"}, {}},
        {"e3a, e3b.\ne3a: continuous.",
         "F:2: attribute 0 also used as class or operator name\n",
         {"e3a", "e3b"},
         {"a<e3a>"}},
        {"e4a.\ne4x: continuous.\n7: continuous.",
         "F:3: attribute name 1 is not a symbol\n",
         {"e4a"},
         {"e4x", "a<1>"}},
        {"e6a, e6b", "F:1: premature end of file\n", {"e6a", "e6b"}, {}},
        {"e7a.\ne7x: continuous", "F:2: premature end of file\n", {"e7a"}, {"e7x"}},
    };
    for (const bad_names_case &c : cases) {
        SCOPED_TRACE(c.text);
        int total = total_errors;
        EXPECT_EQ(load(c.text), c.err);
        EXPECT_EQ(total_errors, total + 1);
        EXPECT_EQ(class_names(), c.classes);
        std::vector<std::string> attrs;
        for (int i = 0; i < n_fields(); i++) attrs.push_back(field_name(i));
        EXPECT_EQ(attrs, c.attrs);
        total_errors = 0;
    }
}

TEST_F(Schema, SecondLoadRenamesAttributesThatAlreadyHaveARole) {
    std::string text = "r1a.\nr1x: continuous.\n";
    EXPECT_EQ(load(text), "");
    EXPECT_EQ(load(text), "F:2: attribute 0 also used as class or operator name\n");
    ASSERT_EQ(n_fields(), 1);
    EXPECT_STREQ(field_name(0), "a<r1x>");
    EXPECT_EQ(vmax(Classes), 1);
    total_errors = 0;
}

TEST_F(Schema, MisusedValueIsReportedOnceAndStillListed) {
    load("m1yes, m1no.\nm1x: symbolic.\n");
    example_t e1 = make_example({"m1yes"}, "m1no"), e2 = make_example({"m1yes"}, "m1yes");
    CaptureStderr();
    EXPECT_EQ(verify_infer_names(&e1), 1);
    EXPECT_EQ(verify_infer_names(&e2), 1);
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find(": symbol 'm1yes' is used as type 'attribute value' and also as type "
                       "'class'\nwarning: attribute value 'm1yes' will be ignored in learning\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("symbol 'm1yes'"), err.rfind("symbol 'm1yes'"));
    EXPECT_EQ(intern("m1yes")->kind, CLASS);
    EXPECT_EQ(value_names(attr(0)), (std::vector<std::string>{"m1yes"}));
    total_errors = 0;
}

TEST_F(Schema, MoreThanFiftyMisusedSymbolsIsFatal) {
    EXPECT_EXIT(
        {
            std::string classes;
            for (int i = 0; i < 60; i++) classes += (i ? ", m2c" : "m2c") + std::to_string(i);
            ld_names(file(classes + ".\nm2x: symbolic.\n").c_str());
            total_errors = -1000; // the limit of misused symbols, not the error limit
            for (int i = 0; i < 60; i++) {
                example_t ex = make_example({"m2c" + std::to_string(i)}, "m2c0");
                verify_infer_names(&ex);
            }
            exit(0);
        },
        testing::ExitedWithCode(1),
        "attribute value 'm2c[0-9]+' will be ignored in learning\nfatal: too many over-used "
        "symbols");
}

TEST_F(Schema, BagMembersAreNumbered) {
    load("b1k.\nb1w: bag.\nb1s: set.\n");
    example_t ex = make_example({"{b1a b1a b1b b1a}", "{b1a b1a}"}, "b1k");
    EXPECT_EQ(verify_infer_names(&ex), 1);
    std::vector<std::string> bag, set;
    aval_t *v = vref(aval_t, ex.inst, 0);
    for (int i = 0; i < vmax(v->u.set); i++) bag.push_back((*vref(symbol_t *, v->u.set, i))->name);
    EXPECT_EQ(bag, (std::vector<std::string>{"b1a", "b1a__2", "b1b", "b1a__3"}));
    EXPECT_EQ(value_names(attr(0)), bag);
    // Only bags are numbered; a set keeps its repeated member.
    EXPECT_EQ(vmax(vref(aval_t, ex.inst, 1)->u.set), 2);
    EXPECT_EQ(value_names(attr(1)), (std::vector<std::string>{"b1a"}));
    // Numbering starts afresh for every example.
    example_t ex2 = make_example({"{b1b b1b}", "{}"}, "b1k");
    verify_infer_names(&ex2);
    EXPECT_STREQ((*vref(symbol_t *, vref(aval_t, ex2.inst, 0)->u.set, 1))->name, "b1b__2");
}

TEST_F(Schema, InferenceUntilEveryKindIsKnown) {
    example_t e1 = make_example({"1.5", "i1red", "?"}, "i1c");
    EXPECT_EQ(verify_infer_names(&e1), 1);
    ASSERT_EQ(n_fields(), 3);
    EXPECT_STREQ(field_name(0), "a1");
    EXPECT_STREQ(field_name(2), "a3");
    EXPECT_EQ(intern("a1")->kind, OTHER);
    EXPECT_EQ(attr(0)->kind, CONTINUOUS);
    EXPECT_EQ(attr(1)->kind, SYMBOL);
    EXPECT_EQ(attr(2)->kind, MISSING_VALUE);
    EXPECT_EQ(names_defined(), 0);
    EXPECT_EQ(value_names(attr(1)), (std::vector<std::string>{"i1red"}));
    // The value that fixes a kind is not registered; the schema is then complete.
    example_t e2 = make_example({"2", "i1blue", "i1x"}, "i1d");
    EXPECT_EQ(verify_infer_names(&e2), 1);
    EXPECT_EQ(attr(2)->kind, SYMBOL);
    EXPECT_EQ(vmax(attr(2)->values), 0);
    EXPECT_EQ(names_defined(), 1);
    example_t e3 = make_example({"3", "i1red", "i1y"}, "i1c");
    verify_infer_names(&e3);
    EXPECT_EQ(value_names(attr(2)), (std::vector<std::string>{"i1y"}));
    EXPECT_EQ(class_names(), (std::vector<std::string>{"i1c", "i1d"}));
    EXPECT_EQ(intern("i1d")->index, 1);
}

TEST_F(Schema, ExamplesThatDoNotFit) {
    load("f1k.\nf1n: continuous.\nf1w: set.\n");
    struct {
        std::vector<std::string> fields;
        int ok;
        const char *err;
    } cases[] = {
        {{"1", "{f1a}", "2"}, 0, "too many fields in example\n"},
        {{"1"}, 0, "too few fields in example\n"},
        {{"f1sym", "f1b"},
         1,
         "field 0 is wrong type (1, should be 2)\n"
         "field 1 is wrong type (1, should be 3)\n"},
    };
    for (auto &c : cases) {
        example_t ex = make_example(c.fields, "f1new");
        CaptureStderr();
        EXPECT_EQ(verify_infer_names(&ex), c.ok);
        std::string err = GetCapturedStderr(), want;
        // Located messages: after closing, the lexer reports the last file at line 0.
        for (const char *p = c.err; *p;) {
            const char *nl = strchr(p, '\n');
            want += std::string(lex_file()) + ":0: " + std::string(p, nl + 1 - p);
            p = nl + 1;
        }
        // The example that fits registers its class, which the names file does not declare.
        if (c.ok)
            want += "warning: " + std::string(lex_file()) +
                    ":0: class 'f1new' is not declared in " + declared_names_file() + "\n";
        EXPECT_EQ(err, want);
    }
    // Only the example that fitted registered its class; its misfit values are not values.
    EXPECT_EQ(class_names(), (std::vector<std::string>{"f1k", "f1new"}));
    EXPECT_EQ(vmax(attr(1)->values), 0);
    total_errors = 0;
}

TEST_F(Schema, NumberLabelIsNoClass) {
    load("n1k.\n");
    example_t ex = make_example({}, "n1k");
    ex.lab.nom = nullptr;
    ex.lab.num = 3;
    EXPECT_EQ(verify_infer_names(&ex), 1);
    EXPECT_EQ(vmax(Classes), 1);
}

// A symbol is the class at its index only while the class list holds it there: a symbol of
// an earlier schema, a number label or a position past the list has no class.
TEST_F(Schema, ClassLookupsAreChecked) {
    load("q1a, q1b.\n");
    EXPECT_EQ(class_index(intern("q1b")), 1);
    EXPECT_EQ(class_of_index(1), intern("q1b"));
    EXPECT_EQ(class_of_index(2), nullptr);
    EXPECT_EQ(class_of_index(-1), nullptr);
    EXPECT_EQ(class_index(nullptr), -1);
    EXPECT_EQ(class_index(intern("q1other")), -1);
    load("q2a.\n");
    EXPECT_EQ(class_index(intern("q1b")), -1); // still a class symbol, index 1
    EXPECT_EQ(class_index(intern("q1a")), -1); // index 0 now names q2a
    EXPECT_EQ(class_index(intern("q2a")), 0);
    Classes = nullptr;
    EXPECT_EQ(class_index(intern("q2a")), -1);
    EXPECT_EQ(class_of_index(0), nullptr);
}

TEST_F(Schema, PrintNames) {
    CaptureStdout();
    print_names();
    EXPECT_EQ(GetCapturedStdout(), "<attributes undefined>");
    load("p1a, 'p1 b'.\np1c: continuous.\np1none: symbolic.\np1one: symbolic.\n"
         "p1many: p1u, 'p1 v', 3.\np1s: set.\np1bag: bag.\np1i: ignore.\n"
         "p1sup: suppressed continuous.\n");
    example_t ex = make_example({"1", "p1red", "p1red", "p1u", "{}", "{}", "?", "2"}, "p1a");
    // The ignored field holds a missing value; p1one gets its single value.
    vref(aval_t, ex.inst, 1)->kind = MISSING_VALUE;
    verify_infer_names(&ex);
    CaptureStdout();
    print_names();
    EXPECT_EQ(GetCapturedStdout(), "p1a,'p1 b'.\n"
                                   "p1c:\tcontinuous.\n"
                                   "p1none:\tdummy_value1, dummy_value2.\n"
                                   "p1one:\tp1red, dummy_value.\n"
                                   "p1many:\tp1u, 'p1 v', '3'.\n"
                                   "p1s:\tset.\n"
                                   "p1bag:\tbag.\n"
                                   "p1i:\t ???\n"
                                   "p1sup:\tcontinuous.\n");
    Names = nullptr;
    example_t inf = make_example({"?"}, "p1a");
    verify_infer_names(&inf);
    CaptureStdout();
    print_attr_def(attr(0));
    EXPECT_EQ(GetCapturedStdout(), "a1:\tunknown.\n");
}

TEST_F(Schema, DifferentValuesOfANumericField) {
    load("d1k.\nd1n: continuous.\nd1s: symbolic.\n");
    DATA *data = new_vec(example_t);
    const char *nums[] = {"1", "1", "?", "2", "1.00000001"};
    for (const char *n : nums) {
        example_t ex = make_example({n, "d1v"}, "d1k");
        ext_vec(example_t, data, &ex);
    }
    // 1.00000001 is 1 in single precision.
    EXPECT_EQ(n_different_field_values(0, data), 2);
    EXPECT_EQ(n_different_field_values(1, data), 0); // the values registered: none here
    DATA *none = new_vec(example_t);
    EXPECT_EQ(n_different_field_values(0, none), 0);
    // A symbol kept in a numeric field (a wrong-kind value) is not a number.
    example_t odd = make_example({"d1odd", "d1v"}, "d1k");
    ext_vec(example_t, none, &odd);
    EXPECT_EQ(n_different_field_values(0, none), 0);
    // Thousands of whole numbers and halves, each written twice.
    DATA *many = new_vec(example_t);
    for (int k = 0; k <= 6000; k++)
        for (std::string t : {std::to_string(k / 2) + (k % 2 ? ".5" : ""),
                              std::to_string(k / 2) + (k % 2 ? ".50" : ".0")}) {
            example_t ex = make_example({t.c_str(), "d1v"}, "d1k");
            ext_vec(example_t, many, &ex);
        }
    EXPECT_EQ(n_different_field_values(0, many), 6001);
}

TEST(SymbolTree, InsertFindAndShow) {
    symbol_tree_t *t = nullptr;
    int ins = -1;
    const char *names[] = {"t1m", "t1c", "t1x", "t1a"};
    for (int i = 0; i < 4; i++) {
        t = update_symbol_tree(intern(names[i]), t, i, &ins);
        EXPECT_EQ(ins, 1);
    }
    t = update_symbol_tree(intern("t1c"), t, 9, &ins);
    EXPECT_EQ(ins, 0);
    EXPECT_EQ(index_in_tree(intern("t1c"), t), 1);
    EXPECT_EQ(index_in_tree(intern("t1a"), t), 3);
    EXPECT_EQ(index_in_tree(intern("t1zz"), t), -1);
    EXPECT_EQ(index_in_tree(intern("t1a"), nullptr), -1);
    char buf[256] = {};
    FILE *fp = fmemopen(buf, sizeof buf, "w");
    fshow_symbol_tree(fp, t);
    fclose(fp);
    EXPECT_STREQ(buf, "t1m(t1a(*,t1c(*,*)),t1x(*,*))");
    free_symbol_tree(t);
}

int tree_height(const symbol_tree_t *t) {
    if (!t) return 0;
    return 1 + std::max(tree_height(t->left), tree_height(t->right));
}

// Values met in sorted order (generated names, word lists) used to make the tree a chain, so
// that registering n of them took n^2 / 2 name comparisons; the tree stays below 2 log2 n high
// in any order, and every value keeps the index it was registered with.
TEST(SymbolTree, SortedInsertionsStayShallow) {
    const int n = 100000;
    for (int order : {1, -1}) {
        symbol_tree_t *t = nullptr;
        int ins;
        for (int i = 0; i < n; i++) {
            char name[32];
            snprintf(name, sizeof name, "st%07d", order > 0 ? i : n - i);
            t = update_symbol_tree(intern(name), t, i, &ins);
            ASSERT_EQ(ins, 1);
        }
        EXPECT_LE(tree_height(t), 2 * (int)log2(n + 1.0));
        EXPECT_EQ(index_in_tree(intern(order > 0 ? "st0000000" : "st0100000"), t), 0);
        EXPECT_EQ(index_in_tree(intern("st0054321"), t), order > 0 ? 54321 : n - 54321);
        free_symbol_tree(t);
    }
}
