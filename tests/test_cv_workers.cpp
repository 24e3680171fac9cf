// The worker processes of a parallel cross-validation end with their parent: a parent ended by
// an ending signal ends and reaps its workers first, and a parent killed outright takes them
// with it. Each case runs vintrel on 8 slow folds in 8 workers in a process group of its own,
// sends the signal once all 8 are running, and looks for a live member of the group a second
// after the parent has ended.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include "fixture.h"

namespace {

// The processes that are not zombies, with their parent and process group, from /proc.
struct proc_t {
    pid_t pid, ppid, pgrp;
};

std::vector<proc_t> live_processes() {
    std::vector<proc_t> v;
    DIR *d = opendir("/proc");
    if (!d) return v;
    while (struct dirent *e = readdir(d)) {
        pid_t pid = atoi(e->d_name);
        if (pid <= 0) continue;
        std::string stat = slurp(std::string("/proc/") + e->d_name + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state;
        int ppid, pgrp;
        if (sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &ppid, &pgrp) != 3) continue;
        if (state != 'Z' && state != 'X') v.push_back({pid, ppid, pgrp});
    }
    closedir(d);
    return v;
}

int count_where(bool (*pred)(const proc_t &, pid_t), pid_t key) {
    int n = 0;
    for (const proc_t &p : live_processes()) n += pred(p, key);
    return n;
}

bool child_of(const proc_t &p, pid_t parent) {
    return p.ppid == parent;
}

bool in_group(const proc_t &p, pid_t group) {
    return p.pgrp == group;
}

class CvWorkers : public ::testing::TestWithParam<int> {
  protected:
    static std::string dir;
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/vintrel-cvw-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::string gen = "cd " + dir + " && " BIN_DIR "/gen_learn r 10000 1";
        ASSERT_EQ(system(gen.c_str()), 0);
    }
    static void TearDownTestSuite() {
        std::string rm = "rm -rf " + dir;
        EXPECT_EQ(system(rm.c_str()), 0);
    }
};
std::string CvWorkers::dir;

// Starts vintrel in a process group of its own, with the ending signals at their defaults.
pid_t start_learner(const std::string &dir) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    if (chdir(dir.c_str()) != 0) _exit(127);
    int out = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    // Each fold runs a few hundred optimization passes: far longer than the test waits.
    execl(BIN_DIR "/vintrel", "vintrel", "-v0", "-k", "8", "-j", "8", "-O", "400", "r",
          (char *)nullptr);
    _exit(127);
}

TEST_P(CvWorkers, NoWorkerOutlivesItsParent) {
    int sig = GetParam();
    pid_t parent = start_learner(dir);
    ASSERT_GT(parent, 0);
    setpgid(parent, parent); // as the child does, whichever runs first
    int running = 0;
    for (int tries = 0; tries < 3000 && running < 8; tries++) {
        usleep(10000);
        running = count_where(child_of, parent);
    }
    ASSERT_EQ(running, 8) << "the 8 workers did not start";
    ASSERT_EQ(kill(parent, sig), 0);
    int status;
    ASSERT_EQ(waitpid(parent, &status, 0), parent);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
    sleep(1);
    EXPECT_EQ(count_where(in_group, parent), 0) << "workers left after " << strsignal(sig);
    kill(-parent, SIGKILL); // what a failed case left behind
}

INSTANTIATE_TEST_SUITE_P(EachWayToEnd, CvWorkers,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGKILL),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(sigabbrev_np(i.param));
                         });

} // namespace
