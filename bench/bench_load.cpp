// Loading a dataset of 1,000,000 examples (ten symbolic, ten continuous attributes, a set of
// words): ld_data's CPU time and the peak resident memory, and corrupt -p 0 end to end.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <string>
#include "bench_util.h"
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

double self_cpu_seconds() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return cpu_seconds(ru);
}

// One load in this process: the peak resident memory is the process's high-water mark, so
// the load is run once and nothing else large happens before it.
void BM_ld_data(benchmark::State &state) {
    DATA *data = nullptr;
    double cpu = 0;
    for (auto _ : state) {
        ld_names((Stem + ".names").c_str());
        double t0 = self_cpu_seconds();
        data = ld_data((Stem + ".data").c_str());
        cpu = self_cpu_seconds() - t0;
    }
    if (!data || vmax(data) != N_examples) {
        state.SkipWithError("the dataset did not load whole");
        return;
    }
    state.counters["examples"] = vmax(data);
    state.counters["cpu_s"] = cpu;
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_rss_MB"] = peak_rss_mb(ru);
}

// The corrupt program next to this benchmark, run on the same files with its output thrown
// away; its own peak memory comes from the child's resource usage.
void BM_corrupt_p0(benchmark::State &state) {
    struct rusage ru;
    if (run_program(state, "corrupt", {"-p", "0", Stem}, &ru))
        state.counters["peak_rss_MB"] = peak_rss_mb(ru);
}

BENCHMARK(BM_ld_data)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_corrupt_p0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    set_trace_level(0);
    return run_benchmarks(argc, argv, generate, cleanup);
}
