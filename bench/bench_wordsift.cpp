// wordsift end to end on a generated text dataset: 100,000 training documents of about 50
// words from a 20,000-word vocabulary and 20,000 test documents, in both output forms.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "bench_util.h"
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

// Runs wordsift with the given options on the generated files, its standard output thrown
// away; reports the child's CPU time and peak memory.
void run_wordsift(benchmark::State &state, std::vector<std::string> opts) {
    opts.push_back(Stem);
    struct rusage ru;
    if (!run_program(state, "wordsift", opts, &ru)) return;
    state.counters["cpu_s"] = cpu_seconds(ru);
    state.counters["peak_rss_MB"] = peak_rss_mb(ru);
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
    return run_benchmarks(argc, argv, generate, cleanup);
}
