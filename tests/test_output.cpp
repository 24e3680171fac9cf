// Output files written through open_output and commit_output: the target is replaced only by
// a complete copy, through symbolic links, and no temporary file outlives a failed, ended or
// interrupted run; the check of standard output at the end of a run.
#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <set>
#include "error.h"
#include "fixture.h"
#include "mainaux.h"

const char *Program = "test_output";
const char *Help_str[] = {nullptr};

namespace {

class OutputTest : public ::testing::Test {
  protected:
    // The death tests fork at the statement (the "fast" style), so the child works in the same
    // directory as the test that checks it afterwards.
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast");
        char tmpl[] = "/tmp/vintrel-out-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0); }
    std::string path(const char *name) { return dir + "/" + name; }
    std::string dir;
};

TEST_F(OutputTest, ReplacesTheFileOnlyAtCommitKeepingItsMode) {
    spill(path("t.hyp"), "old\n");
    chmod(path("t.hyp").c_str(), 0640);
    FILE *fp = open_output(path("t.hyp").c_str());
    ASSERT_NE(fp, nullptr);
    fputs("new\n", fp);
    fflush(fp);
    EXPECT_EQ(slurp(path("t.hyp")), "old\n");
    EXPECT_EQ(dir_entries(dir).size(), 2u); // the target and the temporary file beside it
    commit_output(fp, "concept file");
    EXPECT_EQ(slurp(path("t.hyp")), "new\n");
    EXPECT_EQ(dir_entries(dir), std::set<std::string>{"t.hyp"});
    struct stat st;
    ASSERT_EQ(stat(path("t.hyp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(OutputTest, WritesTheFileAChainOfLinksNames) {
    mkdir(path("real").c_str(), 0755);
    spill(path("real/t.hyp"), "old\n");
    ASSERT_EQ(symlink("t.hyp", path("real/mid").c_str()), 0); // relative to its own directory
    ASSERT_EQ(symlink("real/mid", path("t.hyp").c_str()), 0);
    FILE *fp = open_output(path("t.hyp").c_str());
    ASSERT_NE(fp, nullptr);
    fputs("new\n", fp);
    commit_output(fp, "concept file");
    EXPECT_EQ(slurp(path("real/t.hyp")), "new\n");
    struct stat st;
    ASSERT_EQ(lstat(path("t.hyp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat(path("real/mid").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(dir_entries(path("real")), (std::set<std::string>{"mid", "t.hyp"}));
}

TEST_F(OutputTest, DanglingLinkCreatesItsTarget) {
    ASSERT_EQ(symlink("made", path("t.hyp").c_str()), 0);
    FILE *fp = open_output(path("t.hyp").c_str());
    ASSERT_NE(fp, nullptr);
    fputs("x\n", fp);
    commit_output(fp, "concept file");
    EXPECT_EQ(slurp(path("made")), "x\n");
}

TEST_F(OutputTest, RefusesWhatCannotBeOpenedForWrite) {
    mkdir(path("d").c_str(), 0755);
    errno = 0;
    EXPECT_EQ(open_output(path("d").c_str()), nullptr);
    EXPECT_EQ(errno, EISDIR);
    ASSERT_EQ(symlink("loop", path("loop").c_str()), 0);
    EXPECT_EQ(open_output(path("loop").c_str()), nullptr);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(open_output(path("nodir/x").c_str()), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(dir_entries(dir), (std::set<std::string>{"d", "loop"}));
}

// A device or a pipe is written in place: committing /dev/null must not rename anything over
// it, and /dev/stdout (a link whose content names no file when it is a pipe) reaches the pipe.
TEST_F(OutputTest, DeviceOrPipeIsWrittenDirectly) {
    FILE *fp = open_output("/dev/null");
    ASSERT_NE(fp, nullptr);
    fputs("gone\n", fp);
    commit_output(fp, "the device");
    struct stat st;
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EXIT(
        {
            int p[2];
            if (pipe(p) != 0 || dup2(p[1], 1) < 0) abort();
            FILE *out = open_output("/dev/stdout");
            if (!out) abort();
            fputs("through the pipe\n", out);
            commit_output(out, "standard output");
            char buf[64] = {};
            if (read(p[0], buf, sizeof buf - 1) <= 0) abort();
            fputs(buf, stderr);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "^through the pipe\n$");
}

// A write that fails (here: the file-size limit) is reported with the system's reason at
// commit; the old file stays and the temporary file is gone.
TEST_F(OutputTest, FailedWriteKeepsTheOldFile) {
    spill(path("t.hyp"), "old\n");
    EXPECT_EXIT(
        {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit rl;
            rl.rlim_cur = rl.rlim_max = 1000;
            setrlimit(RLIMIT_FSIZE, &rl);
            FILE *fp = open_output(path("t.hyp").c_str());
            for (int i = 0; i < 1000; i++) fputs("a rule of the new ruleset\n", fp);
            commit_output(fp, "concept file");
            exit(0);
        },
        ::testing::ExitedWithCode(1), "^fatal: can't write concept file: File too large\n$");
    EXPECT_EQ(slurp(path("t.hyp")), "old\n");
    EXPECT_EQ(dir_entries(dir), std::set<std::string>{"t.hyp"});
}

// vintrel -E writes two files. When the second cannot be written whole (here its size passes
// the file-size limit, which the first stays below), neither is replaced: both keep their old
// contents and no temporary file is left.
TEST_F(OutputTest, ExtendedRulesetFailureKeepsBothOldFiles) {
    std::string gen = "cd " + dir + " && " BIN_DIR "/gen_learn s 2000 3";
    ASSERT_EQ(system(gen.c_str()), 0);
    spill(path("s.hyp"), "old\n");
    spill(path("s.ext.hyp"), "old ext\n");
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl;
        rl.rlim_cur = rl.rlim_max = 240; // s.hyp takes 196 bytes, s.ext.hyp 281
        setrlimit(RLIMIT_FSIZE, &rl);
        if (chdir(dir.c_str()) != 0 || !freopen("err", "w", stderr)) _exit(126);
        execl(BIN_DIR "/vintrel", "vintrel", "-v0", "-E", "s", (char *)nullptr);
        _exit(127);
    }
    int status;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(slurp(path("err")), "fatal: can't write s.ext.hyp: File too large\n");
    EXPECT_EQ(slurp(path("s.hyp")), "old\n");
    EXPECT_EQ(slurp(path("s.ext.hyp")), "old ext\n");
    EXPECT_EQ(dir_entries(dir),
              (std::set<std::string>{"err", "s.data", "s.ext.hyp", "s.hyp", "s.names", "s.test"}));
}

TEST_F(OutputTest, FatalBeforeCommitRemovesTheTemporaryFile) {
    spill(path("t.hyp"), "old\n");
    EXPECT_EXIT(
        {
            FILE *fp = open_output(path("t.hyp").c_str());
            fputs("half", fp);
            fatal("stopped");
        },
        ::testing::ExitedWithCode(1), "fatal: stopped");
    EXPECT_EQ(slurp(path("t.hyp")), "old\n");
    EXPECT_EQ(dir_entries(dir), std::set<std::string>{"t.hyp"});
}

TEST_F(OutputTest, SignalRemovesTheTemporaryFileAndEndsTheProcessWithIt) {
    spill(path("t.hyp"), "old\n");
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EXIT(
            {
                FILE *fp = open_output(path("t.hyp").c_str());
                FILE *fp2 = open_output(path("t.data").c_str());
                fputs("half", fp);
                fputs("half", fp2);
                fflush(nullptr);
                kill(getpid(), sig);
                exit(0);
            },
            ::testing::KilledBySignal(sig), "");
        EXPECT_EQ(slurp(path("t.hyp")), "old\n");
        EXPECT_EQ(dir_entries(dir), std::set<std::string>{"t.hyp"});
    }
}

// hyp-eval -u interrupted while its new ruleset is pending: the program is held in the middle
// of writing the updated listing to a pipe that is not read, with stem.hyp.XXXXXX beside the
// ruleset; the signal removes it and ends the process with the signal.
TEST_F(OutputTest, InterruptedUpdateLeavesNoTemporaryFile) {
    std::string rules;
    for (int i = 0; i < 5000; i++)
        rules += "yes 0 0 IF color = red size <= " + std::to_string(i) + " .\n";
    rules += "no 0 0 IF .\n.\n";
    spill(path("t.names"), "yes, no.\ncolor: red, blue.\nsize: continuous.\n");
    spill(path("t.test"), "red, 3, yes.\nblue, 4, no.\n");
    for (int sig : {SIGINT, SIGTERM}) {
        spill(path("t.hyp"), rules);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            if (!freopen("/dev/null", "w", stderr)) _exit(2);
            execl(BIN_DIR "/hyp-eval", "hyp-eval", "-u", path("t").c_str(), (char *)nullptr);
            _exit(127);
        }
        close(out[1]);
        char buf[4096];
        while (dir_entries(dir).size() == 3 && read(out[0], buf, sizeof buf) > 0) {
        }
        ASSERT_EQ(dir_entries(dir).size(), 4u) << "the temporary file is there";
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        close(out[0]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(dir_entries(dir), (std::set<std::string>{"t.hyp", "t.names", "t.test"}));
        EXPECT_EQ(slurp(path("t.hyp")), rules);
    }
}

// Standard output is checked at the end of every run, also one that ends by exit(0) in the
// middle of the option loop.
TEST(StdoutCheck, FailedWriteEndsTheRunWithItsReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!freopen("/dev/full", "w", stdout)) abort();
            printf("the result\n");
            fflush(stdout); // fails here, so the check at exit has nothing left to flush
            exit(0);
        },
        ::testing::ExitedWithCode(1),
        "^fatal: can't write standard output: No space left on device\n$");
    EXPECT_EXIT(
        {
            signal(SIGPIPE, SIG_IGN);
            int p[2];
            if (pipe(p) != 0) abort();
            close(p[0]);
            dup2(p[1], 1);
            printf("the result\n");
            exit(0);
        },
        ::testing::ExitedWithCode(1), "^fatal: can't write standard output: Broken pipe\n$");
}

} // namespace
