// Tasks in worker processes: each worker writes its standard output, its standard error and
// its result record (the number and the errors it counted) to three unnamed files of its own;
// the parent starts the workers in task order, polls them and replays their files in order.
// A task's result is used only from a worker that exited normally with a whole record, and no
// worker outlives the process that started it.
#include "jobs.h"
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>
#include <vector>
#include "error.h"
#include "workers.h"

namespace {

struct task_record_t {
    uint32_t magic;
    int errors;
    double value;
};
const uint32_t Task_magic = 0x5441534b;

struct task_worker_t {
    pid_t pid = 0;
    FILE *files[3] = {nullptr, nullptr, nullptr}; // standard output, standard error, record
};

FILE *task_file(const char *what, int i) {
    FILE *fp = tmpfile();
    if (!fp) fatal("can't make a file for %s %d: %s", what, i + 1, strerror(errno));
    return fp;
}

[[noreturn]] void work(int i, task_f task, void *context, const task_worker_t &w) {
    if (dup2(fileno(w.files[0]), STDOUT_FILENO) < 0 || dup2(fileno(w.files[1]), STDERR_FILENO) < 0)
        _exit(125);
    int before = total_errors;
    task_record_t r = {Task_magic, 0, task(i, context)};
    r.errors = total_errors - before;
    if (fflush(stdout) || ferror(stdout) || fflush(stderr)) _exit(125);
    if (fwrite(&r, sizeof r, 1, w.files[2]) != 1 || fflush(w.files[2])) _exit(125);
    _exit(0);
}

task_worker_t start(int i, task_f task, void *context, const char *what) {
    task_worker_t w;
    for (FILE *&f : w.files) f = task_file(what, i);
    fflush(stdout);
    fflush(stderr);
    pid_t parent = getpid();
    w.pid = fork();
    if (w.pid < 0) fatal("can't start %s %d: %s", what, i + 1, strerror(errno));
    if (w.pid == 0) {
        if (!end_with_parent(parent)) _exit(125);
        N_threads = Worker_threads;
        work(i, task, context, w);
    }
    return w;
}

void replay(FILE *from, FILE *to) {
    char buf[65536];
    rewind(from);
    for (size_t k; (k = fread(buf, 1, sizeof buf, from)) > 0;) fwrite(buf, 1, k, to);
    fflush(to);
}

void close_files(task_worker_t *w) {
    for (FILE *&f : w->files) {
        if (f) fclose(f);
        f = nullptr;
    }
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

// Ends the workers whose results will not be used and waits for them.
void stop(std::vector<task_worker_t> &w, int from, int to) {
    for (int i = from; i < to; i++) {
        if (w[i].pid > 0) {
            kill(w[i].pid, SIGKILL);
            wait_for(w[i].pid);
        }
        close_files(&w[i]);
    }
}

// The record of a worker that ended with status, or false when it failed.
bool finished(int status, task_worker_t *w, task_record_t *r) {
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    rewind(w->files[2]);
    return fread(r, sizeof *r, 1, w->files[2]) == 1 && r->magic == Task_magic;
}

// Waits without blocking for the workers from..to-1 that still run; returns how many still do.
int poll_running(std::vector<task_worker_t> &w, std::vector<int> &status, int from, int to) {
    int running = 0;
    for (int i = from; i < to; i++) {
        if (w[i].pid == 0) continue;
        pid_t k = waitpid(w[i].pid, &status[i], WNOHANG);
        if (k == w[i].pid || (k < 0 && errno != EINTR))
            w[i].pid = 0, status[i] = k < 0 ? -1 : status[i];
        else
            running++;
    }
    return running;
}

} // namespace

// The request is checked against the parent's pid afterwards: a parent that ended between the
// fork and the request would not send the signal.
bool end_with_parent(pid_t parent) {
#ifdef __linux__
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) return false;
#endif
    return getppid() == parent;
}

// Up to jobs workers run at any time, started in task order while fewer than 4 * jobs tasks
// wait to be replayed (which bounds the files open at once).
void run_tasks(int n, int jobs, task_f task, void *context, double *result, const char *what) {
    if (jobs <= 1) {
        for (int i = 0; i < n; i++) result[i] = task(i, context);
        return;
    }
    std::vector<task_worker_t> w((size_t)n);
    std::vector<int> status((size_t)n, 0);
    int started = 0;
    for (int i = 0; i < n; i++) {
        for (;;) {
            int running = poll_running(w, status, i, started);
            for (; running < jobs && started < n && started < i + 4 * jobs; running++, started++)
                w[started] = start(started, task, context, what);
            if (w[i].pid == 0) break;
            usleep(1000);
        }
        replay(w[i].files[0], stdout);
        replay(w[i].files[1], stderr);
        task_record_t r;
        if (!finished(status[i], &w[i], &r)) {
            stop(w, i, started);
            if (status[i] >= 0 && WIFSIGNALED(status[i]))
                fatal("%s %d failed: killed by signal %d", what, i + 1, WTERMSIG(status[i]));
            fatal("%s %d failed", what, i + 1);
        }
        close_files(&w[i]);
        total_errors += r.errors;
        result[i] = r.value;
    }
}
