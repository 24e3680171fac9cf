// Tasks in worker processes: the results, the output and the counted errors are those of the
// same tasks run here, in task order whatever order the workers end in; a worker that dies is a
// fatal error naming its task.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "error.h"
#include "jobs.h"

namespace {

// Task i prints a line, counts an error for every third task, and ends later the lower i is,
// so that the workers finish out of order.
double square(int i, void *context) {
    int n = *static_cast<int *>(context);
    usleep((useconds_t)(n - i) * 3000);
    printf("task %d\n", i);
    if (i % 3 == 0) error("task %d counts an error", i);
    return i * i + 0.5;
}

std::string run_all(int jobs, std::vector<double> *result, std::string *err) {
    int n = 7;
    result->assign((size_t)n, 0);
    total_errors = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run_tasks(n, jobs, square, &n, result->data(), "test task");
    fflush(stdout);
    *err = testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout();
}

TEST(Jobs, WorkersGiveWhatTheTasksGiveHere) {
    std::vector<double> here, there;
    std::string err_here, err_there;
    std::string out_here = run_all(1, &here, &err_here);
    int errors_here = total_errors;
    for (int jobs : {2, 3, 8}) {
        EXPECT_EQ(run_all(jobs, &there, &err_there), out_here) << jobs;
        EXPECT_EQ(err_there, err_here) << jobs;
        EXPECT_EQ(there, here) << jobs;
        EXPECT_EQ(total_errors, errors_here) << jobs;
    }
    EXPECT_EQ(here[4], 16.5);
    EXPECT_EQ(errors_here, 3);
    total_errors = 0;
}

double dies_at_two(int i, void *) {
    if (i == 2) raise(SIGKILL);
    return i;
}

TEST(JobsDeath, AWorkerThatDiesEndsTheRunNamingItsTask) {
    std::vector<double> r(4);
    EXPECT_EXIT(run_tasks(4, 2, dies_at_two, nullptr, r.data(), "test task"),
                testing::ExitedWithCode(1), "fatal: test task 3 failed: killed by signal 9");
}

} // namespace
