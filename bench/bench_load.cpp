// Loading a dataset of 1,000,000 examples (ten symbolic, ten continuous attributes, a set of
// words): ld_data's CPU time and the peak resident memory, and corrupt -p 0 end to end.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <string>
#include "gen_data.h"
#include "protos.h"

namespace {

const long N_examples = 1000000;
std::string Dir, Stem;

void generate() {
    char tmpl[] = "/tmp/bench_load_XXXXXX";
    Dir = mkdtemp(tmpl);
    Stem = Dir + "/ds";
    gen_data::write_dataset(Stem, N_examples);
}

void cleanup() {
    for (const char *ext : {".names", ".data"}) unlink((Stem + ext).c_str());
    rmdir(Dir.c_str());
}

double peak_rss_mb(int who) {
    struct rusage ru;
    getrusage(who, &ru);
    return (double)ru.ru_maxrss / 1024.0; // kilobytes on this platform
}

double cpu_seconds() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec / 1e6 +
           (double)ru.ru_stime.tv_sec + (double)ru.ru_stime.tv_usec / 1e6;
}

// One load in this process: the peak resident memory is the process's high-water mark, so
// the load is run once and nothing else large happens before it.
void BM_ld_data(benchmark::State &state) {
    DATA *data = nullptr;
    double cpu = 0;
    for (auto _ : state) {
        ld_names((Stem + ".names").c_str());
        double t0 = cpu_seconds();
        data = ld_data((Stem + ".data").c_str());
        cpu = cpu_seconds() - t0;
    }
    if (!data || vmax(data) != N_examples) {
        state.SkipWithError("the dataset did not load whole");
        return;
    }
    state.counters["examples"] = vmax(data);
    state.counters["cpu_s"] = cpu;
    state.counters["peak_rss_MB"] = peak_rss_mb(RUSAGE_SELF);
}

// The corrupt program next to this benchmark, run on the same files with its output thrown
// away; its own peak memory comes from the child's resource usage.
void BM_corrupt_p0(benchmark::State &state) {
    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) {
        state.SkipWithError("cannot find the program directory");
        return;
    }
    self[len] = '\0';
    std::string prog = std::string(self).substr(0, std::string(self).rfind('/')) + "/corrupt";
    if (access(prog.c_str(), X_OK) != 0) {
        state.SkipWithError("corrupt is not built");
        return;
    }
    double child_rss = 0;
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            if (!freopen("/dev/null", "w", stdout)) _exit(2);
            execl(prog.c_str(), "corrupt", "-p", "0", Stem.c_str(), (char *)nullptr);
            _exit(127);
        }
        int status = 0;
        struct rusage ru;
        wait4(pid, &status, 0, &ru);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("corrupt failed");
            return;
        }
        child_rss = (double)ru.ru_maxrss / 1024.0;
    }
    state.counters["peak_rss_MB"] = child_rss;
}

BENCHMARK(BM_ld_data)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_corrupt_p0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    set_trace_level(0);
    generate();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cleanup();
    return 0;
}
