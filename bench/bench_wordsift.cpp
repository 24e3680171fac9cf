// wordsift end to end on a generated text dataset: 100,000 training documents of about 50
// words from a 20,000-word vocabulary and 20,000 test documents, in both output forms.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "gen_docs.h"

namespace {

const long N_train = 100000, N_test = 20000;
std::string Dir, Stem;

void generate() {
    char tmpl[] = "/tmp/bench_wordsift_XXXXXX";
    Dir = mkdtemp(tmpl);
    Stem = Dir + "/docs";
    gen_docs::write_names(Stem + ".names");
    srandom(1);
    gen_docs::write_docs(Stem + ".data", N_train);
    gen_docs::write_docs(Stem + ".test", N_test);
}

void cleanup() {
    for (const char *ext : {".names", ".data", ".test", "_f.names", "_f.data", "_f.test"})
        unlink((Stem + ext).c_str());
    rmdir(Dir.c_str());
}

std::string program_path() {
    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len <= 0) return "";
    self[len] = '\0';
    std::string s(self);
    return s.substr(0, s.rfind('/')) + "/wordsift";
}

// Runs wordsift with the given options on the generated files, its standard output thrown
// away; reports the child's CPU time and peak memory.
void run_wordsift(benchmark::State &state, std::vector<std::string> opts) {
    std::string prog = program_path();
    if (prog.empty() || access(prog.c_str(), X_OK) != 0) {
        state.SkipWithError("wordsift is not built");
        return;
    }
    opts.insert(opts.begin(), "wordsift");
    opts.push_back(Stem);
    std::vector<char *> argv;
    for (std::string &o : opts) argv.push_back(o.data());
    argv.push_back(nullptr);
    double cpu = 0, rss = 0;
    for (auto _ : state) {
        pid_t pid = fork();
        if (pid == 0) {
            if (!freopen("/dev/null", "w", stdout)) _exit(2);
            execv(prog.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        struct rusage ru;
        wait4(pid, &status, 0, &ru);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("wordsift failed");
            return;
        }
        cpu = (double)ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + (double)ru.ru_stime.tv_sec +
              ru.ru_stime.tv_usec / 1e6;
        rss = (double)ru.ru_maxrss / 1024.0;
    }
    state.counters["cpu_s"] = cpu;
    state.counters["peak_rss_MB"] = rss;
}

// The masked example form, keeping the better half of the words by gain.
void BM_wordsift_masked(benchmark::State &state) {
    run_wordsift(state, {"-fg"});
}

// Feature vectors of the 500 best words by gain (a column per word and document: the half of
// the vocabulary would make a file of gigabytes).
void BM_wordsift_c4(benchmark::State &state) {
    run_wordsift(state, {"-4", "-fg", "-r", "500"});
}

BENCHMARK(BM_wordsift_masked)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_wordsift_c4)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    generate();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cleanup();
    return 0;
}
