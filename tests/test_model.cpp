// Tests of the model driver: class weights, the class orderings with their traces and the
// cost warning, the decision list or unordered ruleset learned in that order, and the library
// reset: learning from one dataset after another in one process gives what fresh processes
// give.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include "learn_util.h"
#include "../bench/gen_learn.h"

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
    reset_library();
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

// ---- class order ----

// Classes a, b, c declared in that order, with weights 10, 3 and 7, on one number each.
DATA *abc_problem() {
    return load_problem("a, b, c.\nx: continuous.\n",
                        run_of("a", 0, 10) + run_of("b", 10, 3) + run_of("c", 13, 7));
}

// The distinct classes of the rules, in order of first appearance, e.g. "b c".
std::string rule_class_runs(concept_t *c) {
    std::string s;
    symbol_t *last = nullptr;
    for (int i = 0; i < vmax(c->rules); i++) {
        symbol_t *cl = vref(rule_t, c->rules, i)->conseq;
        if (cl != last) s += std::string(s.empty() ? "" : " ") + cl->name;
        last = cl;
    }
    return s;
}

TEST(ModelOrder, EveryOrderingOnTheSameData) {
    const struct {
        int ordering;
        const char *label, *order, *freqs, *runs, *def;
        strategy_t res;
    } cases[] = {
        {INCFREQ, "increasing frequency", "b c a",
         "// class 0 (b): 3\n// class 1 (c): 7\n// class 2 (a): 10\n", "b c", "a", FIRST},
        {DECFREQ, "decreasing frequency", "a c b",
         "// class 0 (a): 10\n// class 1 (c): 7\n// class 2 (b): 3\n", "a c", "b", FIRST},
        {GIVEN, "given", "a b c", "// class 0 (a): 10\n// class 1 (b): 3\n// class 2 (c): 7\n",
         "a b", "c", FIRST},
        {UNORDERED, "given", "a b c", "// class 0 (a): 10\n// class 1 (b): 3\n// class 2 (c): 7\n",
         "a b c", nullptr, BEST},
        {7, "?", "a b c", "// class 0 (a): 10\n// class 1 (b): 3\n// class 2 (c): 7\n", "a b", "c",
         FIRST}, // no such ordering: order kept
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.label);
        reset_library();
        DATA *d = abc_problem();
        Class_ordering = (order_t)k.ordering;
        set_trace_level(LONG); // the class weights after ordering are traced at this level
        testing::internal::CaptureStdout();
        concept_t *c = model(d);
        std::string out = testing::internal::GetCapturedStdout();
        set_trace_level(SUMM);
        EXPECT_NE(out.find(std::string("// classes in ") + k.label + " order:\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(class_order(), k.order);
        for (int i = 0; i < 3; i++) EXPECT_EQ(vref(atom_t, Classes, i)->nom->index, i);
        EXPECT_NE(out.find(k.freqs), std::string::npos) << out;
        EXPECT_EQ(rule_class_runs(c), k.runs);
        EXPECT_EQ(c->res, k.res);
        ASSERT_TRUE(c->def);
        if (k.def) {
            EXPECT_STREQ(c->def->nom->name, k.def);
        }
        free_concept(c);
    }
    reset_library();
}

// a below 10, c from 13 to 19, b from 20 on: after b's rules have taken b's examples out, one
// threshold tells c from a; learned on all the examples, c's rules must also exclude b.
TEST(ModelOrder, LaterClassesLearnOnWhatEarlierRulesLeave) {
    const struct {
        int ordering;
        const char *hyp;
    } cases[] = {
        {INCFREQ, "b 3 0 IF x >= 20 .\nc 7 0 IF x >= 13 .\na 10 0 IF .\n.\n"},
        {UNORDERED, nullptr},
    };
    for (const auto &k : cases) {
        reset_library();
        DATA *d = load_problem("a, b, c.\nx: continuous.\n",
                               run_of("a", 0, 10) + run_of("b", 20, 3) + run_of("c", 13, 7));
        Class_ordering = (order_t)k.ordering;
        concept_t *c = model(d);
        if (k.hyp) {
            EXPECT_EQ(hyp_text(c), k.hyp);
        } else {
            for (int i = 0; i < vmax(c->rules); i++) {
                rule_t *r = vref(rule_t, c->rules, i);
                if (!strcmp(r->conseq->name, "c")) {
                    EXPECT_EQ(form_size(r->antec), 2);
                }
            }
            EXPECT_EQ(rule_class_runs(c), "a b c");
        }
        free_concept(c);
    }
    reset_library();
}

TEST(ModelOrder, TraceOfTheDefaultOrdering) {
    reset_library();
    DATA *d = abc_problem();
    count_classes(d);
    set_trace_level(LONG);
    testing::internal::CaptureStdout();
    reorder_classes(d);
    std::string out = testing::internal::GetCapturedStdout();
    set_trace_level(SUMM);
    EXPECT_EQ(out, "// classes in increasing frequency order:\n"
                   "// class b:\t3.000\n// class c:\t7.000\n// class a:\t10.000\n"
                   "// class frequencies:\n"
                   "// class 0 (b): 3\n// class 1 (c): 7\n// class 2 (a): 10\n");
    // A second call starts from the order the first one left.
    Class_ordering = GIVEN;
    testing::internal::CaptureStdout();
    reorder_classes(d);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "// classes in given order:\n"
              "// class b:\t1.000\n// class c:\t2.000\n// class a:\t3.000\n");
    reset_library();
}

TEST(ModelOrder, DescriptionLengthOrderLearnsEveryClassOnce) {
    reset_library();
    DATA *d = abc_problem();
    Class_ordering = MDL;
    Optimizations = 5;
    testing::internal::CaptureStdout();
    concept_t *c = model(d);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Optimizations, 5);
    // One estimate per class in the given order, then the classes by increasing bits.
    size_t at = 0;
    for (const char *cl : {"a", "b", "c"}) {
        size_t e = out.find(std::string("// estimating cost of rules for class ") + cl + "\n", at);
        ASSERT_NE(e, std::string::npos) << out;
        size_t r = out.find(std::string("// class ") + cl + " rules need ", e);
        ASSERT_NE(r, std::string::npos) << out;
        at = r;
    }
    size_t h = out.find("// classes in description length order:\n", at);
    ASSERT_NE(h, std::string::npos) << out;
    for (int i = 1; i < 3; i++) EXPECT_LE(Class_val[i - 1], Class_val[i]);
    EXPECT_EQ(c->res, FIRST);
    EXPECT_STREQ(c->def->nom->name, vref(atom_t, Classes, 2)->nom->name);
    free_concept(c);
    reset_library();
}

TEST(ModelOrder, CostWarningOncePerOrderingOfMoreThanTwoClasses) {
    const struct {
        double fn, fp;
        int classes, warnings;
    } cases[] = {{1, 1, 3, 0}, {2, 1, 3, 1}, {1, 0.5, 3, 1}, {2, 1, 2, 0}};
    for (const auto &k : cases) {
        reset_library();
        DATA *d = k.classes == 3 ? abc_problem()
                                 : load_problem("a, b.\nx: continuous.\n",
                                                run_of("a", 0, 4) + run_of("b", 4, 4));
        FN_cost = k.fn;
        FP_cost = k.fp;
        count_classes(d);
        set_trace_level(NONE);
        testing::internal::CaptureStderr();
        reorder_classes(d);
        std::string err = testing::internal::GetCapturedStderr();
        set_trace_level(SUMM);
        EXPECT_EQ(err, k.warnings
                           ? "warning: loss ratio (-L) only supported for 2-class problems!\n"
                           : "");
    }
    reset_library();
}

// ---- learning more than once in one process ----

std::string example_stem(const char *name) {
    return std::string(TEST_DATA_DIR) + "/../../examples/" + name;
}

// Loads the dataset of the stem with the default grammar and returns, as text, everything
// the library then holds about it (the schema, the grammar and its index, the roles of the
// symbols the names file introduced) and the hypothesis file learned from it, with the
// learner's traces.
std::string describe(const std::string &stem) {
    testing::internal::CaptureStdout();
    ld_names((stem + ".names").c_str());
    DATA *d = ld_data((stem + ".data").c_str());
    ld_grammar((stem + ".no-grammar").c_str(), 1, d);
    print_names();
    print_grammar();
    print_grammar_indices();
    for (int i = 0; i < vmax(Classes); i++) show_symbol(vref(atom_t, Classes, i)->nom);
    for (int i = 0; i < n_fields(); i++) show_symbol(vref(attr_def_t, Names, i)->name);
    printf("\nvalues %d errors %d\n", N_values, total_errors);
    concept_t *c = model(d);
    fshow_concept(stdout, c);
    free_concept(c);
    // The loader's progress line tells the time it took: the only line that may differ.
    std::string out = testing::internal::GetCapturedStdout(), kept;
    for (size_t at = 0, nl; at < out.size(); at = nl + 1) {
        nl = out.find('\n', at);
        if (nl == std::string::npos) nl = out.size();
        if (out.compare(at, 10, "// loaded ") != 0) kept += out.substr(at, nl + 1 - at);
    }
    return kept;
}

// The child's side of in_fresh_process: run only in a process started for it, where the
// environment names the stem and the file for the result.
TEST(FreshProcess, DISABLED_Describe) {
    const char *stem = getenv("FRESH_STEM"), *out = getenv("FRESH_OUT");
    ASSERT_TRUE(stem && out);
    std::string s = describe(stem);
    FILE *fp = fopen(out, "w");
    ASSERT_TRUE(fp);
    fputs(s.c_str(), fp);
    ASSERT_EQ(fclose(fp), 0);
}

// What describe(stem) gives in a new process of this program, which has done nothing else.
std::string in_fresh_process(const std::string &stem) {
    char out[] = "/tmp/fresh_outXXXXXX";
    int fd = mkstemp(out);
    EXPECT_GE(fd, 0);
    close(fd);
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("FRESH_STEM", stem.c_str(), 1);
        setenv("FRESH_OUT", out, 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1); // as for every test: datasets are kept
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl("/proc/self/exe", "test_model", "--gtest_filter=FreshProcess.DISABLED_Describe",
              "--gtest_also_run_disabled_tests", (char *)nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string s;
    if (FILE *fp = fopen(out, "r")) {
        char buf[4096];
        for (size_t r; (r = fread(buf, 1, sizeof buf, fp)) > 0;) s.append(buf, r);
        fclose(fp);
    }
    unlink(out);
    return s;
}

TEST(ResetLibrary, SecondDatasetSeesAFreshLibrary) {
    std::string weather = example_stem("weather"), mail = example_stem("mail");
    std::string fresh = in_fresh_process(weather);
    EXPECT_NE(fresh.find(" IF "), std::string::npos) << fresh; // rules were learned
    reset_library();
    // The first dataset is learned with settings away from their defaults; redundancy also
    // installs its value function.
    Class_ordering = MDL;
    Add_redundancy = Force_independent_rules = 1;
    Eq_negations = Set_negations = 1;
    describe(mail);
    EXPECT_EQ(Value_function, pos_cvg);
    FN_cost = 2;
    Optimizations = 0;
    MDL_theory_factor = 0.5;
    total_errors = 3;
    reset_library();
    reset_library(); // twice is harmless
    EXPECT_EQ(Names, nullptr);
    EXPECT_EQ(Classes, nullptr);
    EXPECT_EQ(Grammar, nullptr);
    EXPECT_EQ(Class_counts, nullptr);
    for (const char *word : {"words", "cheap", "spam", "body", "cond_words"})
        EXPECT_EQ(intern(word)->kind, OTHER) << word;
    EXPECT_EQ(Value_function, info_gain);
    EXPECT_EQ(Class_ordering, INCFREQ);
    EXPECT_EQ(Eq_negations + Set_negations + Add_redundancy + Force_independent_rules, 0);
    EXPECT_EQ(FN_cost, 1.0);
    EXPECT_EQ(Optimizations, 2);
    EXPECT_EQ(MDL_theory_factor, 1.0);
    EXPECT_EQ(total_errors, 0);
    EXPECT_EQ(describe(weather), fresh);
    reset_library();
    EXPECT_EQ(describe(weather), fresh); // and again
}

// Every bundled example and a generated problem: two fresh processes write the same
// hypothesis file, and so does this process after a reset, whatever it learned before.
TEST(ResetLibrary, FreshProcessesAndResetProcessAgree) {
    std::string gen = "/tmp/model_gen_" + std::to_string(getpid());
    ASSERT_TRUE(gen_learn::write_problem(gen, 2000, 3, false));
    for (const std::string &stem : {example_stem("weather"), example_stem("mail"), gen}) {
        SCOPED_TRACE(stem);
        std::string first = in_fresh_process(stem);
        EXPECT_EQ(in_fresh_process(stem), first);
        reset_library();
        EXPECT_EQ(describe(stem), first);
    }
    for (const char *ext : {".names", ".data", ".test"}) unlink((gen + ext).c_str());
    reset_library();
}

// A word that was an attribute value of the first dataset is free to be an attribute or a
// class of the second.
TEST(ResetLibrary, RolesOfTheFirstSchemaDoNotLeak) {
    reset_library();
    describe(example_stem("weather"));
    reset_library();
    char path[] = "/tmp/reset_namesXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "sunny, rain.\nplay: yes, no.\noutlook: continuous.\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), (ssize_t)(sizeof text - 1));
    close(fd);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ld_names(path), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    unlink(path);
    EXPECT_EQ(intern("sunny")->kind, CLASS);
    EXPECT_EQ(intern("play")->kind, ATTRIBUTE);
    EXPECT_EQ(intern("outlook")->index, 1);
    EXPECT_EQ(N_values, 2);
    EXPECT_EQ(total_errors, 0);
    reset_library();
}

} // namespace
