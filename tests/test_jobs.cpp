// Tasks in worker processes: the results, the output and the counted errors are those of the
// same tasks run here, in task order whatever order the workers end in; a worker that dies is a
// fatal error naming its task; no worker outlives the process that started it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <fstream>
#include <string>
#include <vector>
#include "error.h"
#include "jobs.h"
#include "workers.h"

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

// Each task tells the test its pid through the pipe whose writing end is the context, then
// waits far longer than the test does.
double tells_and_waits(int, void *context) {
    pid_t me = getpid();
    if (write(*static_cast<int *>(context), &me, sizeof me) != sizeof me) _exit(3);
    sleep(60);
    return 0;
}

// Whether process pid has ended: gone, or a zombie waiting for its new parent to reap it.
bool ended(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(f, stat)) return true;
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

TEST(Jobs, NoWorkerOutlivesTheProcessThatStartedIt) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t starter = fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        close(fds[0]);
        std::vector<double> r(3);
        run_tasks(3, 3, tells_and_waits, &fds[1], r.data(), "test task");
        _exit(0);
    }
    close(fds[1]);
    std::vector<pid_t> workers(3);
    for (pid_t &w : workers) ASSERT_EQ(read(fds[0], &w, sizeof w), (ssize_t)sizeof w);
    close(fds[0]);
    ASSERT_EQ(kill(starter, SIGKILL), 0);
    ASSERT_EQ(waitpid(starter, nullptr, 0), starter);
    for (pid_t w : workers) {
        for (int tries = 0; tries < 200 && !ended(w); tries++) usleep(10000);
        EXPECT_TRUE(ended(w)) << "worker " << w << " outlived its parent";
        kill(w, SIGKILL); // what a failed case left behind
    }
}

// A part that allocates and frees, as the learner's parts do.
void allocating_part(void *ctx, int t) {
    std::vector<std::string> v((size_t)(t + 1) * 50, std::string(40, 'x'));
    static_cast<std::atomic<long> *>(ctx)->fetch_add((long)v.size());
}

// A task that runs a piece of its own on the threads of its worker process.
double runs_a_piece(int i, void *) {
    std::atomic<long> items{0};
    run_side_by_side(16, allocating_part, &items);
    return (double)items + i;
}

// Workers forked from a process whose threads have just been started (most of them never given
// a part) run pieces on threads of their own: no thread was starting when the process forked.
TEST(Jobs, WorkersWithThreadsOfTheirOwnRunTheirPieces) {
    pid_t tester = fork();
    ASSERT_GE(tester, 0);
    if (tester == 0) {
        setpgid(0, 0); // a group of its own, which a failed case kills whole
        for (int round = 0; round < 8; round++) {
            pid_t fresh = fork(); // a process without a pool, to start one anew
            if (fresh < 0) _exit(2);
            if (fresh == 0) {
                N_threads = 8;
                Worker_threads = 4;
                std::atomic<long> items{0};
                run_side_by_side(2, allocating_part, &items);
                std::vector<double> r(4);
                run_tasks(4, 4, runs_a_piece, nullptr, r.data(), "test task");
                _exit(r[3] == 6800 + 3 ? 0 : 3);
            }
            int status = 0;
            if (waitpid(fresh, &status, 0) != fresh || !WIFEXITED(status) ||
                WEXITSTATUS(status) != 0)
                _exit(4);
        }
        _exit(0);
    }
    setpgid(tester, tester); // as the tester does, whichever runs first
    int status = 0;
    pid_t k = 0;
    for (int tries = 0; tries < 1200 && (k = waitpid(tester, &status, WNOHANG)) == 0; tries++)
        usleep(50000);
    if (k == 0) kill(-tester, SIGKILL), kill(tester, SIGKILL), waitpid(tester, &status, 0);
    ASSERT_EQ(k, tester) << "the workers did not end within a minute";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

} // namespace
