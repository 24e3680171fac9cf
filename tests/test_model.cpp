// Tests of the model driver: class weights, the class orderings with their traces and the
// cost warning, the decision list or unordered ruleset learned in that order, and the library
// reset: learning from one dataset after another in one process gives what fresh processes
// give.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include "learn_util.h"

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

// ---- learning more than once in one process ----

std::string example_stem(const char *name) {
    return std::string(TEST_DATA_DIR) + "/../../examples/" + name;
}

// Loads the dataset of the stem with the default grammar and returns, as text, everything
// the library then holds about it: the schema, the grammar and its index, the roles of the
// symbols the names file introduced.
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
    return testing::internal::GetCapturedStdout();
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
    std::string fresh = in_fresh_process(mail);
    reset_library();
    describe(weather);
    // Settings changed by a caller go back to their defaults.
    Value_function = pos_cvg;
    Class_ordering = MDL;
    Eq_negations = Set_negations = 1;
    Add_redundancy = Force_independent_rules = 1;
    MDL_theory_factor = 0.5;
    total_errors = 3;
    reset_library();
    reset_library(); // twice is harmless
    EXPECT_EQ(Names, nullptr);
    EXPECT_EQ(Classes, nullptr);
    EXPECT_EQ(Grammar, nullptr);
    EXPECT_EQ(Class_counts, nullptr);
    EXPECT_EQ(intern("outlook")->kind, OTHER);
    EXPECT_EQ(intern("sunny")->index, -1);
    EXPECT_EQ(intern("play")->kind, OTHER);
    EXPECT_EQ(intern("body")->kind, OTHER);
    EXPECT_EQ(Value_function, info_gain);
    EXPECT_EQ(Class_ordering, INCFREQ);
    EXPECT_EQ(Eq_negations + Set_negations + Add_redundancy + Force_independent_rules, 0);
    EXPECT_EQ(MDL_theory_factor, 1.0);
    EXPECT_EQ(total_errors, 0);
    EXPECT_EQ(describe(mail), fresh);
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
