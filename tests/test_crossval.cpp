// Tests of cross-validation: the folds every run trains and tests on, the banners, per-run
// lines and summary with their standard errors, leave-one-out, a single fold, and the fold
// counts that have no examples to fill them.
#include <gtest/gtest.h>
#include <math.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include "crossval.h"
#include "error.h"
#include "intern.h"
#include "mdb_names.h"
#include "trace.h"

namespace {

// What the training and test functions saw, and the error rates the test function returns.
std::vector<int> Train_sizes, Holdout_sizes;
// One set per run. An example is identified by the address of its instance, which stays the same
// when examples are copied or moved within a dataset.
std::vector<std::set<vec_t *>> Held_out;
// Set by a test before it cross-validates; the entry at position i is the error rate of run i + 1.
std::vector<double> Scripted_errors;

// Learns nothing: only the size of each training part is kept, one entry per run.
void record_training(DATA *train) {
    Train_sizes.push_back(vmax(train));
}

double scripted_test(DATA *holdout) {
    Holdout_sizes.push_back(vmax(holdout));
    std::set<vec_t *> insts;
    for (int i = 0; i < vmax(holdout); i++) insts.insert(vref(example_t, holdout, i)->inst);
    Held_out.push_back(insts);
    // The size of this run was added above, so the count less one is the run's position from 0.
    // Runs beyond the script get an error rate of 0.
    size_t run = Holdout_sizes.size() - 1;
    return run < Scripted_errors.size() ? Scripted_errors[run] : 0;
}

// n examples, the first n_x of class x and the rest of class y, each with its own instance.
DATA *examples(int n, int n_x) {
    // The class list is global and built by the first call only; later calls reuse it.
    if (!Classes) {
        Classes = new_vec(atom_t);
        for (const char *c : {"x", "y"}) {
            atom_t a = {intern(c), 0};
            a.nom->kind = CLASS;
            // Taken before the class is appended, so it equals its position in the list: 0 for x
            // and 1 for y.
            a.nom->index = vmax(Classes);
            ext_vec(atom_t, Classes, &a);
        }
    }
    DATA *d = new_vec(example_t);
    for (int i = 0; i < n; i++) {
        example_t e = {};
        // The instance holds no values; these tests need only its address, which is different for
        // each example.
        e.inst = new_vec(aval_t);
        e.lab.nom = intern(i < n_x ? "x" : "y");
        e.wt = 1;
        ext_vec(example_t, d, &e);
    }
    return d;
}

std::set<vec_t *> instances(DATA *d) {
    std::set<vec_t *> s;
    for (int i = 0; i < vmax(d); i++) s.insert(vref(example_t, d, i)->inst);
    return s;
}

// The output of one call, with the CPU times (which vary from run to run) masked.
std::string cross_validated(int folds, DATA *d, std::string *err = nullptr) {
    // The records of an earlier call are dropped so that run positions, and with them the scripted
    // error rates, start again from 0.
    Train_sizes.clear();
    Holdout_sizes.clear();
    Held_out.clear();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    cross_validate(folds, d, record_training, scripted_test);
    std::string out = testing::internal::GetCapturedStdout();
    std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    out = std::regex_replace(out, std::regex("took [0-9.]+ sec"), "took T sec");
    // Masks both the mean time and its standard error, since both come from measured times.
    return std::regex_replace(out, std::regex("time:  [0-9.]+  \\+/- [0-9.]+"), "time:  T");
}

TEST(CrossValidate, TenExamplesInThreeFolds) {
    DATA *d = examples(10, 6);
    std::set<vec_t *> all = instances(d);
    // The running averages follow as 10, 15 and 20. For the summary, the deviations from 20 give s
    // = sqrt(200 / 3) = 8.165; times 3/2 and over the root of 3 this is 7.07.
    Scripted_errors = {0.1, 0.2, 0.3};
    EXPECT_EQ(cross_validated(3, d), "// will use 3 of 10 examples for testing\n"
                                     "------------------------- run  1 -------------------------\n"
                                     "// timing training 1...\n"
                                     "// training took T sec\n"
                                     "Error rate on holdout data is 10%\n"
                                     "Running average of error rate is 10%\n"
                                     "------------------------- run  2 -------------------------\n"
                                     "// timing training 2...\n"
                                     "// training took T sec\n"
                                     "Error rate on holdout data is 20%\n"
                                     "Running average of error rate is 15%\n"
                                     "------------------------- run  3 -------------------------\n"
                                     "// timing training 3...\n"
                                     "// training took T sec\n"
                                     "Error rate on holdout data is 30%\n"
                                     "Running average of error rate is 20%\n"
                                     "============================ statistical summary "
                                     "============================\n"
                                     "Average error: 20.00% +/- 7.07%     <<\n"
                                     "Average time:  T\n");
    // 10 / 3 is rounded down to 3, and the last run takes what is left: 10 - 2 * 3 = 4.
    EXPECT_EQ(Holdout_sizes, (std::vector<int>{3, 3, 4}));
    EXPECT_EQ(Train_sizes, (std::vector<int>{7, 7, 6}));
    // The holdout parts are disjoint and together hold every example once.
    std::set<vec_t *> held;
    for (const auto &h : Held_out) held.insert(h.begin(), h.end());
    // The holdout sizes add up to 10 and the union has all 10 instances, so no example was held
    // out twice.
    EXPECT_EQ(held, all);
    EXPECT_EQ(instances(d), all) << "the dataset is rearranged, not changed";
    EXPECT_EQ(vmax(d), 10);
}

TEST(CrossValidate, ZeroFoldsLeavesOneExampleOutPerRun) {
    DATA *d = examples(5, 3);
    // Two errors in five runs give 40%. The standard error is s = sqrt(2400) = 48.99, times 5/4,
    // over the root of 5: 27.39.
    Scripted_errors = {0, 1, 0, 0, 1};
    std::string out = cross_validated(0, d);
    EXPECT_EQ(out.find("// will use 1 of 5 examples for testing\n"), 0u) << out;
    EXPECT_NE(out.find("run  5 "), std::string::npos);
    EXPECT_NE(out.find("Running average of error rate is 40%\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Average error: 40.00% +/- 27.39%     <<\n"), std::string::npos) << out;
    // Zero folds stands for as many folds as there are examples, here five runs with one example
    // held out and four to train on.
    EXPECT_EQ(Holdout_sizes, (std::vector<int>(5, 1)));
    EXPECT_EQ(Train_sizes, (std::vector<int>(5, 4)));
    std::set<vec_t *> held;
    for (const auto &h : Held_out) held.insert(h.begin(), h.end());
    EXPECT_EQ(held, instances(d));
}

TEST(CrossValidate, OneFoldHasNoStandardError) {
    DATA *d = examples(4, 2);
    Scripted_errors = {0.25};
    std::string out = cross_validated(1, d);
    // With one run the factor n / (n - 1) would divide by zero, so the standard error is given as
    // 0.
    EXPECT_NE(out.find("Average error: 25.00% +/- 0.00%     <<\n"), std::string::npos) << out;
    EXPECT_EQ(Holdout_sizes, (std::vector<int>{4}));
    // The single fold holds out all four examples, so the training function is called with an
    // empty dataset and must accept it.
    EXPECT_EQ(Train_sizes, (std::vector<int>{0}));
}

TEST(CrossValidate, BannersAndRunLinesWithoutTracing) {
    DATA *d = examples(12, 6);
    Scripted_errors = {};
    // Without tracing the lines that begin with "// " disappear, while the banners, error rates
    // and summary remain.
    Trace_level = NONE;
    std::string out = cross_validated(10, d);
    // Trace_level is global, and other tests here expect the "// " lines, so the level is set
    // back.
    Trace_level = SUMM;
    EXPECT_EQ(out.find("// "), std::string::npos) << out;
    EXPECT_NE(out.find("------------------------- run 10 -------------------------\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Average time:  T\n"), std::string::npos) << out;
    // 12 / 10 rounds down to 1, so nine runs hold out one example and the last one the remaining
    // three.
    EXPECT_EQ(Holdout_sizes, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 3}));
}

TEST(CrossValidate, MoreFoldsThanExamplesHoldOutOneEach) {
    DATA *d = examples(3, 2);
    std::string err;
    std::string out = cross_validated(5, d, &err);
    EXPECT_EQ(err, "warning: 5 folds for 3 examples; using 3\n");
    EXPECT_EQ(out.find("// will use 1 of 3 examples for testing\n"), 0u) << out;
    // The folds are cut to three before the parts are made; five would give 3 / 5 = 0 examples per
    // holdout part.
    EXPECT_EQ(Holdout_sizes, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Train_sizes, (std::vector<int>{2, 2, 2}));
}

TEST(CrossValidate, NothingToCrossValidate) {
    const struct {
        int n, folds;
        const char *warning;
    } cases[] = {{0, 0, "warning: nothing to cross-validate: 0 examples, 0 folds\n"},
                 {0, 3, "warning: nothing to cross-validate: 0 examples, 3 folds\n"},
                 {4, -2, "warning: nothing to cross-validate: 4 examples, -2 folds\n"}};
    for (const auto &c : cases) {
        std::string err;
        // Nothing at all may reach standard output, neither a banner nor a summary. Zero folds is
        // refused only for lack of examples, whereas a negative number is refused even with four.
        EXPECT_EQ(cross_validated(c.folds, examples(c.n, 0), &err), "") << c.folds;
        EXPECT_EQ(err, c.warning);
        EXPECT_TRUE(Train_sizes.empty() && Holdout_sizes.empty()) << "no run";
    }
}

// Training and test functions that depend only on the parts they are given, as the runs in
// worker processes require: the training prints the size of its part and warns on odd sizes,
// and the error rate is the share of class x in the holdout part.
void print_training(DATA *train) {
    printf("trained on %d\n", vmax(train));
    // Goes to the other stream, so the tests can check that warnings from workers arrive as well,
    // and in the order of the runs.
    if (vmax(train) % 2) fprintf(stderr, "warning: odd part\n");
}

// Computed from the holdout part alone. The recording functions above would not do here, since
// what a worker process stores in its own globals does not reach its parent.
double share_of_x(DATA *holdout) {
    int x = 0;
    for (int i = 0; i < vmax(holdout); i++)
        x += vref(example_t, holdout, i)->lab.nom == intern("x");
    // An empty holdout part counts as no error instead of dividing by zero.
    return vmax(holdout) ? (double)x / vmax(holdout) : 0;
}

std::string masked(std::string out) {
    out = std::regex_replace(out, std::regex("took [0-9.]+ sec"), "took T sec");
    return std::regex_replace(out, std::regex("time:  [0-9.]+  \\+/- [0-9.]+"), "time:  T");
}

// Output of one cross-validation with jobs workers (0: in this process); err gets stderr.
std::string in_workers(int folds, int n, int jobs, std::string *err) {
    // Built anew for each call, because cross-validation rearranges its dataset; every call thus
    // starts from the same order.
    DATA *d = examples(n, n / 3);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    if (jobs == 0)
        cross_validate(folds, d, print_training, share_of_x);
    else
        cross_validate_jobs(folds, d, print_training, share_of_x, jobs);
    std::string out = testing::internal::GetCapturedStdout();
    *err = testing::internal::GetCapturedStderr();
    return masked(out);
}

TEST(CrossValidateJobs, WorkersPrintWhatOneProcessPrints) {
    // Covers uneven parts (37 in 10 gives nine of 3 and one of 10), leave-one-out over 9, more
    // folds than examples, and a single fold that trains on nothing.
    const struct { int folds, n; } cases[] = {{3, 10}, {10, 37}, {0, 9}, {5, 3}, {1, 4}};
    for (const auto &c : cases) {
        std::string serial_err;
        std::string serial = in_workers(c.folds, c.n, 0, &serial_err);
        EXPECT_NE(serial.find("trained on"), std::string::npos);
        // From a single worker to more workers than any case has runs; the number must not show in
        // the output.
        for (int jobs : {1, 2, 4, 50}) {
            std::string err;
            EXPECT_EQ(in_workers(c.folds, c.n, jobs, &err), serial) << c.folds << " " << jobs;
            EXPECT_EQ(err, serial_err) << c.folds << " " << jobs;
        }
    }
}

// How the training of the run with a part of 6 examples (the third of 3 runs over 10) ends.
int Failure_mode;
void failing_training(DATA *train) {
    // Ten examples in three folds leave training parts of 7, 7 and 6, so only the third run goes
    // on to fail.
    if (vmax(train) != 6) return;
    printf("training run 3\n");
    // A kill or _exit discards text still buffered by stdio, so the line is pushed out first.
    fflush(stdout);
    if (Failure_mode == 0) raise(SIGKILL);
    if (Failure_mode == 1) exit(3);
    // An exit status of 0 looks like success; the failure can be told only from the result that
    // never arrived.
    if (Failure_mode == 2) _exit(0);
    fatal("no memory for run 3");
}

TEST(CrossValidateJobs, AWorkerThatFailsEndsTheRunNamingIt) {
    // In this style the test program is started again for each death test, and the new process
    // walks this loop up to its own case, setting Failure_mode on the way.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    const struct {
        int mode;
        const char *message;
    } cases[] = {{0, "fatal: cross-validation run 3 failed: killed by signal 9"},
                 {1, "fatal: cross-validation run 3 failed: exit status 3"},
                 {2, "fatal: cross-validation run 3 failed: no complete result"},
                 {3, "fatal: no memory for run 3\nfatal: cross-validation run 3 failed: exit "
                     "status 1"}};
    for (const auto &c : cases) {
        Failure_mode = c.mode;
        for (int jobs : {2, 3}) {
            // Whichever way the worker ends, the parent must exit with status 1. The message is
            // matched as a pattern anywhere in standard error, so other output may surround it.
            EXPECT_EXIT(cross_validate_jobs(3, examples(10, 4), failing_training, share_of_x, jobs),
                        testing::ExitedWithCode(1), c.message);
        }
    }
}

TEST(StdErr, OfTheMean) {
    double three[] = {10, 20, 30};
    // The arguments are the values, their sum and their number; the mean comes from the sum, here
    // 60 / 3 = 20.
    EXPECT_NEAR(std_err(three, 60, 3), 7.0710678, 1e-7);
    double one[] = {42};
    EXPECT_EQ(std_err(one, 42, 1), 0);
    // With no values the array may be null.
    EXPECT_EQ(std_err(nullptr, 0, 0), 0);
    double same[] = {5, 5, 5, 5};
    EXPECT_EQ(std_err(same, 20, 4), 0);
    double two[] = {0, 10}; // s = 5, times 2, over the root of 2
    EXPECT_DOUBLE_EQ(std_err(two, 10, 2), 10 / sqrt(2.0));
}

} // namespace
