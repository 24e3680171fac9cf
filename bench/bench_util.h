// Helpers shared by the benchmark programs: the frame of a benchmark main whose inputs are
// made before the benchmarks and removed after them, the resource usage of a run in seconds
// and megabytes, and the run of a program built beside the benchmark as a child process.
#ifndef BENCH_UTIL_H
#define BENCH_UTIL_H

#include <benchmark/benchmark.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

// Makes the inputs, runs the benchmarks the command line selects, then removes the inputs.
inline int run_benchmarks(int argc, char **argv, void (*make_inputs)(), void (*remove_inputs)()) {
    benchmark::Initialize(&argc, argv);
    make_inputs();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove_inputs();
    return 0;
}

// User plus system time.
inline double cpu_seconds(const struct rusage &ru) {
    return (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec / 1e6 +
           (double)ru.ru_stime.tv_sec + (double)ru.ru_stime.tv_usec / 1e6;
}

inline double peak_rss_mb(const struct rusage &ru) {
    return (double)ru.ru_maxrss / 1024.0; // kilobytes on this platform
}

// The program name in the directory of this benchmark's own executable ("" when that cannot
// be found).
inline std::string sibling_program(const char *name) {
    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return "";
    self[len] = '\0';
    std::string s(self);
    return s.substr(0, s.rfind('/') + 1) + name;
}

// Runs the program name beside this benchmark with args once per iteration of state, its
// standard output thrown away; *ru holds the resource usage of the last run. A program that is
// not built or does not exit with status 0 skips the benchmark with an error (false).
inline bool run_program(benchmark::State &state, const char *name, std::vector<std::string> args,
                        struct rusage *ru) {
    *ru = {};
    std::string prog = sibling_program(name);
    if (prog.empty() || access(prog.c_str(), X_OK) != 0) {
        state.SkipWithError((std::string(name) + " is not built").c_str());
        return false;
    }
    args.insert(args.begin(), name);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            if (!freopen("/dev/null", "w", stdout)) _exit(2);
            execv(prog.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        wait4(pid, &status, 0, ru);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError((std::string(name) + " failed").c_str());
            return false;
        }
    }
    return true;
}

#endif
