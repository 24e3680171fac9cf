// Stratified k-fold cross-validation of a training and a test function: one arrangement of
// the dataset, then per fold a training part and a holdout part copied from it, with the
// error rate of each run, its running average and a summary with standard errors.
// Every fold holds at least one example: a fold count above the number of examples is
// lowered to it, and a dataset without examples is not cross-validated.
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "crossval.h"
#include "cancel.h"
#include "error.h"
#include "jobs.h"
#include "mdb_cols.h"
#include "mdb_util.h"
#include "memory.h"
#include "time.h"
#include "trace.h"
#include "workers.h"

// The standard error of the mean of n values with total tot; 0 for a single value.
double std_err(double *v, double tot, int n) {
    if (n <= 1) return 0;
    double mean = tot / n;
    double sq = 0;
    for (int i = 0; i < n; i++) sq += (v[i] - mean) * (v[i] - mean);
    double s = sqrt(sq / n);
    return s * n / (n - 1) / sqrt((double)n);
}

static void print_banner(const char *fill, const char *title) {
    printf("%s%s%s\n", fill, title, fill);
    fflush(stdout);
}

// The number of runs for folds folds (0: one per example) over n examples, with the warnings;
// 0 when there is nothing to cross-validate.
static int run_count(int folds, int n) {
    if (folds == 0) folds = n;
    if (n == 0 || folds < 0) {
        warning("nothing to cross-validate: %d examples, %d folds", n, folds);
        return 0;
    }
    if (folds > n) {
        warning("%d folds for %d examples; using %d", folds, n, n);
        folds = n;
    }
    return folds;
}

// The tables and running totals of one cross-validation; shared: it made the learner's table
// that its runs share.
struct cv_totals_t {
    double *errs, *times;
    double err_tot, time_tot;
    int shared;
};

static void print_run_banner(int i) {
    char title[32];
    snprintf(title, sizeof title, " run %2d ", i + 1);
    print_banner("-------------------------", title);
}

// Trains on the training part and tests on the holdout part of run i; *tm gets the training
// time. Returns the error rate in percent.
static double train_and_test(int i, DATA *train_part, DATA *holdout, training_f train, test_f test,
                             double *tm) {
    start_clock();
    TRACE(SUMM, printf("// timing training %d...\n", i + 1));
    train(train_part);
    *tm = elapsed_time();
    TRACE(SUMM, printf("// training took %.2f sec\n", *tm));
    return test(holdout) * 100.0;
}

static void record_run(cv_totals_t *t, int i, double err, double tm) {
    printf("Error rate on holdout data is %g%%\n", err);
    printf("Running average of error rate is %g%%\n", (t->err_tot + err) / (i + 1));
    fflush(stdout);
    t->errs[i] = err;
    t->times[i] = tm;
    t->err_tot += err;
    t->time_tot += tm;
}

static void print_summary(const cv_totals_t *t, int folds) {
    print_banner("============================", " statistical summary ");
    printf("Average error: %.2f%% +/- %.2f%%     <<\n", t->err_tot / folds,
           std_err(t->errs, t->err_tot, folds));
    printf("Average time:  %.2f  +/- %.2f\n", t->time_tot / folds,
           std_err(t->times, t->time_tot, folds));
    fflush(stdout);
}

// Everything before the first run: the run count, the trace line, the tables, the arrangement
// of the dataset and the learner's table of it, made once for every run (each trains on a part
// of the arrangement, whose examples keep their rows), so that workers forked afterwards share
// it instead of each making its own. Returns the run count, 0 when there is nothing to do.
static int begin_runs(int folds, DATA *train_data, cv_totals_t *t) {
    int n = vmax(train_data);
    folds = run_count(folds, n);
    if (folds == 0) return 0;
    TRACE(SUMM, printf("// will use %d of %d examples for testing\n", n / folds, n));
    t->errs = static_cast<double *>(safe_calloc((size_t)folds, sizeof(double)));
    t->times = static_cast<double *>(safe_calloc((size_t)folds, sizeof(double)));
    t->err_tot = t->time_tot = 0;
    stratify_and_shuffle_data(train_data, folds);
    t->shared = share_field_table(train_data);
    return folds;
}

static void end_runs(cv_totals_t *t, int folds) {
    if (t->shared) share_field_table(nullptr);
    print_summary(t, folds);
    safe_free(t->errs);
    safe_free(t->times);
}

void cross_validate(int folds, DATA *train_data, training_f train, test_f test) {
    cv_totals_t t;
    folds = begin_runs(folds, train_data, &t);
    if (folds == 0) return;
    int n = vmax(train_data), m = n / folds;
    DATA *train_part = new_data(n - m);
    DATA *holdout = new_data(m);
    for (int i = 0; i < folds; i++) {
        check_cancel();
        ith_stratified_partition(train_data, i, folds, train_part, holdout);
        print_run_banner(i);
        double tm;
        double err = train_and_test(i, train_part, holdout, train, test, &tm);
        record_run(&t, i, err, tm);
    }
    end_runs(&t, folds);
    free_vec(train_part);
    free_vec(holdout);
}

// ---- runs in worker processes ----
//
// Each run is one forked worker. The worker makes its own partition of the arrangement the
// parent made, trains and tests with its standard output and standard error going to files of
// its own, and writes its result record to a third. The parent replays the runs in run order:
// the banner, the worker's standard output, its standard error, then the run's lines and the
// running average from the worker's exact numbers. A worker that does not end normally with a
// whole record ends the cross-validation with a fatal error naming its run. The parent sleeps
// until a worker ends: each worker holds the only writing end of a pipe of its own, which the
// system closes when the worker ends, so the parent blocks in poll on the reading ends and then
// reaps the worker whose pipe closed.

struct run_result_t {
    uint32_t magic;
    int errors; // errors the worker counted
    double err, tm;
};
static const uint32_t Result_magic = 0x43565231;

struct worker_t {
    pid_t pid; // 0 once the worker has been waited for
    int status;
    FILE *out, *err, *res;
    int life; // the reading end of the worker's pipe, closed at its end; -1 for none
};

static FILE *run_file(int i) {
    FILE *fp = tmpfile();
    if (!fp) fatal("can't make a file for cross-validation run %d: %s", i + 1, strerror(errno));
    return fp;
}

// ---- workers end with their parent ----
//
// The workers of the cross-validation in progress are listed where the signal handlers and
// the exit path find them: however the parent ends (SIGINT, SIGTERM, SIGHUP, SIGPIPE, a fatal
// error, the end of main), it first ends and reaps every worker it still has. The list changes
// only with the ending signals blocked, so a handler never sees a worker started but not yet
// listed, or one already reaped but still listed. Each worker also asks the system to end it
// when its parent dies before it could do so (SIGKILL, a crash).

static worker_t *volatile Live = nullptr; // the workers of the cross-validation running
static volatile sig_atomic_t N_live = 0;  // entries of Live in use
static const int Ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
static const int N_ending = (int)(sizeof Ending_signals / sizeof Ending_signals[0]);
static struct sigaction Saved_action[N_ending]; // what each signal did before the workers
static bool Handled[N_ending];                  // the signals this module handles

// Kills and reaps the listed workers; safe in a signal handler.
static void end_live_workers() {
    worker_t *w = Live;
    int n = N_live;
    for (int i = 0; i < n; i++)
        if (w[i].pid > 0) kill(w[i].pid, SIGKILL);
    for (int i = 0; i < n; i++) {
        if (w[i].pid <= 0) continue;
        while (waitpid(w[i].pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        w[i].pid = 0;
    }
}

// Puts back what the ending signals did before the workers started.
static void restore_ending_actions() {
    for (int k = 0; k < N_ending; k++)
        if (Handled[k]) sigaction(Ending_signals[k], &Saved_action[k], nullptr);
}

// An ending signal ends the workers, then takes the course it had before (for a signal left
// at its default, the end of the process with the signal's status).
static void end_workers_on_signal(int sig) {
    int e = errno;
    end_live_workers();
    restore_ending_actions();
    raise(sig);
    errno = e;
}

static void end_workers_at_exit() {
    end_live_workers();
}

static void block_ending_signals(sigset_t *before) {
    sigset_t ending;
    sigemptyset(&ending);
    for (int sig : Ending_signals) sigaddset(&ending, sig);
    sigprocmask(SIG_BLOCK, &ending, before);
}

// Lists the workers w (none yet) and handles the ending signals that are not ignored (an
// ignored SIGPIPE leaves a failed write to the exit path).
static void watch_workers(worker_t *w) {
    static bool at_exit = false;
    if (!at_exit) at_exit = atexit(end_workers_at_exit) == 0;
    Live = w;
    N_live = 0;
    for (int k = 0; k < N_ending; k++) {
        struct sigaction sa = {};
        Handled[k] = sigaction(Ending_signals[k], nullptr, &Saved_action[k]) == 0 &&
                     Saved_action[k].sa_handler != SIG_IGN;
        if (!Handled[k]) continue;
        sa.sa_handler = end_workers_on_signal;
        sigfillset(&sa.sa_mask);
        sigaction(Ending_signals[k], &sa, nullptr);
    }
}

// The end of the list: every worker has been reaped.
static void unwatch_workers() {
    sigset_t before;
    block_ending_signals(&before);
    restore_ending_actions();
    N_live = 0;
    Live = nullptr;
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// In a new worker: nothing of the parent's list, the signals as they were before it, and the
// end of the worker with the end of its parent (parent is the parent's pid, taken before the
// fork, in case it died before the request was made).
static void become_worker(pid_t parent, const sigset_t *mask) {
    N_live = 0;
    Live = nullptr;
    restore_ending_actions();
    if (!end_with_parent(parent)) _exit(125);
    N_threads = Worker_threads;
    sigprocmask(SIG_SETMASK, mask, nullptr);
}

[[noreturn]] static void work_on_run(int i, int folds, DATA *train_data, training_f train,
                                     test_f test, const worker_t *w) {
    if (dup2(fileno(w->out), STDOUT_FILENO) < 0 || dup2(fileno(w->err), STDERR_FILENO) < 0)
        _exit(125);
    int errors_before = total_errors;
    int n = vmax(train_data), m = n / folds;
    DATA *train_part = new_data(n - m);
    DATA *holdout = new_data(m);
    ith_stratified_partition(train_data, i, folds, train_part, holdout);
    run_result_t r;
    memset(&r, 0, sizeof r);
    r.err = train_and_test(i, train_part, holdout, train, test, &r.tm);
    r.errors = total_errors - errors_before;
    r.magic = Result_magic;
    if (fflush(stdout) || ferror(stdout) || fflush(stderr)) _exit(125);
    const char *p = reinterpret_cast<const char *>(&r);
    for (size_t left = sizeof r; left > 0;) {
        ssize_t k = write(fileno(w->res), p, left);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) _exit(125);
        p += k;
        left -= (size_t)k;
    }
    _exit(0);
}

// Starts the worker of run i as entry i of the list (entries below i are in use).
static void start_worker(worker_t *w, int i, int folds, DATA *train_data, training_f train,
                         test_f test) {
    worker_t nw = {0, 0, run_file(i), run_file(i), run_file(i), -1};
    int life[2];
    if (pipe2(life, O_CLOEXEC) != 0)
        fatal("can't make a pipe for cross-validation run %d: %s", i + 1, strerror(errno));
    fflush(stdout);
    fflush(stderr);
    pid_t parent = getpid();
    sigset_t before;
    block_ending_signals(&before);
    nw.pid = fork();
    if (nw.pid == 0) {
        become_worker(parent, &before);
        close(life[0]);
        work_on_run(i, folds, train_data, train, test, &nw);
    }
    int e = errno;
    close(life[1]);
    nw.life = life[0];
    w[i] = nw;
    N_live = i + 1;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (nw.pid < 0) fatal("can't start cross-validation run %d: %s", i + 1, strerror(e));
}

static void close_worker_files(worker_t *w) {
    fclose(w->out);
    fclose(w->err);
    fclose(w->res);
    if (w->life >= 0) close(w->life);
    w->life = -1;
}

// Ends the workers still running (none of whose results will be used) and waits for them.
static void stop_workers(worker_t *w, int from, int to) {
    for (int i = from; i < to; i++) {
        if (w[i].pid > 0) {
            kill(w[i].pid, SIGKILL);
            while (waitpid(w[i].pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            w[i].pid = 0;
        }
        close_worker_files(&w[i]);
    }
}

static void copy_file(FILE *from, FILE *to) {
    char buf[65536];
    rewind(from);
    for (size_t k; (k = fread(buf, 1, sizeof buf, from)) > 0;) fwrite(buf, 1, k, to);
    fflush(to);
}

// Waits without blocking for the workers from..to-1 still running; returns how many still are.
static int poll_workers(worker_t *w, int from, int to) {
    int running = 0;
    sigset_t before;
    block_ending_signals(&before);
    for (int i = from; i < to; i++) {
        if (w[i].pid == 0) continue;
        pid_t k = waitpid(w[i].pid, &w[i].status, WNOHANG);
        if (k < 0 && errno != EINTR) {
            int e = errno;
            sigprocmask(SIG_SETMASK, &before, nullptr);
            fatal("can't wait for cross-validation run %d: %s", i + 1, strerror(e));
        }
        if (k == w[i].pid)
            w[i].pid = 0;
        else
            running++;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return running;
}

// Reaps worker i, whose pipe has closed: it is ending, so the wait is short. The ending
// signals wait meanwhile, so that a handler never sees a reaped worker still listed.
static void reap_worker(worker_t *w, int i) {
    sigset_t before;
    block_ending_signals(&before);
    pid_t k;
    while ((k = waitpid(w[i].pid, &w[i].status, 0)) < 0 && errno == EINTR) {
    }
    int e = errno;
    if (k == w[i].pid) w[i].pid = 0;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (k < 0) fatal("can't wait for cross-validation run %d: %s", i + 1, strerror(e));
}

// Sleeps until at least one of the workers from..to-1 still running (there is one) ends, and
// reaps those that have.
static void await_workers(worker_t *w, int from, int to) {
    std::vector<pollfd> fds;
    std::vector<int> runs;
    for (int i = from; i < to; i++)
        if (w[i].pid > 0) {
            fds.push_back({w[i].life, POLLIN, 0});
            runs.push_back(i);
        }
    int k;
    while ((k = poll(fds.data(), fds.size(), -1)) < 0 && errno == EINTR) {
    }
    if (k < 0) fatal("can't wait for cross-validation runs: %s", strerror(errno));
    for (size_t j = 0; j < fds.size(); j++)
        if (fds[j].revents) reap_worker(w, runs[j]);
}

// Why a worker's run failed, or null when it ended normally with a whole result in *r.
static const char *failure(int status, worker_t *w, run_result_t *r, char *why, size_t size) {
    if (WIFSIGNALED(status)) {
        snprintf(why, size, "killed by signal %d (%s)", WTERMSIG(status),
                 strsignal(WTERMSIG(status)));
        return why;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        snprintf(why, size, "exit status %d", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return why;
    }
    rewind(w->res);
    if (fread(r, 1, sizeof *r, w->res) != sizeof *r || r->magic != Result_magic) {
        snprintf(why, size, "no complete result");
        return why;
    }
    return nullptr;
}

void cross_validate_jobs(int folds, DATA *train_data, training_f train, test_f test, int jobs) {
    if (jobs <= 1) {
        cross_validate(folds, train_data, train, test);
        return;
    }
    cv_totals_t t;
    folds = begin_runs(folds, train_data, &t);
    if (folds == 0) return;
    worker_t *w = static_cast<worker_t *>(safe_calloc((size_t)folds, sizeof(worker_t)));
    watch_workers(w);
    // Runs start in order, at most jobs at a time and at most 2 * jobs beyond the next run to
    // replay (which bounds the files open at once); each finished run is replayed in order.
    int started = 0;
    for (int i = 0; i < folds; i++) {
        for (;;) {
            int running = poll_workers(w, i, started);
            for (; running < jobs && started < folds && started < i + 2 * jobs; running++) {
                start_worker(w, started, folds, train_data, train, test);
                started++;
            }
            if (w[i].pid == 0) break;
            await_workers(w, i, started);
        }
        int status = w[i].status;
        print_run_banner(i);
        copy_file(w[i].out, stdout);
        copy_file(w[i].err, stderr);
        run_result_t r;
        char why[96];
        if (failure(status, &w[i], &r, why, sizeof why)) {
            stop_workers(w, i, started);
            fatal("cross-validation run %d failed: %s", i + 1, why);
        }
        close_worker_files(&w[i]);
        total_errors += r.errors;
        record_run(&t, i, r.err, r.tm);
    }
    unwatch_workers();
    end_runs(&t, folds);
    safe_free(w);
}
