// Benchmark of the whole learner: model() on the seeded noisy problems of gen_learn (ten
// continuous and ten symbolic attributes, three classes, 10% class noise, 2% missing values)
// at 10,000 and 100,000 examples, with the default settings and grammar. Besides the time it
// reports the time over n log2(n)^2, whose ratio between the sizes shows how learning scales,
// and the error on the held-out examples.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>
#include <string>
#include "gen_learn.h"
#include "protos.h"

namespace {

struct problem_t {
    DATA *train, *test;
};

// Writes the problem of n examples, loads it from a library at its start-up state, and removes
// the files.
problem_t load(long n) {
    char tmpl[] = "/tmp/bench_model_XXXXXX";
    std::string dir = mkdtemp(tmpl), stem = dir + "/gl";
    if (!gen_learn::write_problem(stem, n, 1, false)) fatal("cannot write %s", stem.c_str());
    reset_library();
    set_trace_level(NONE);
    ld_names((stem + ".names").c_str());
    problem_t p;
    p.train = ld_data((stem + ".data").c_str());
    p.test = ld_data((stem + ".test").c_str());
    if (!ld_grammar("/nonexistent/bench.gram", 1, p.train)) fatal("no grammar");
    for (const char *ext : {".names", ".data", ".test"}) unlink((stem + ext).c_str());
    rmdir(dir.c_str());
    return p;
}

void BM_model(benchmark::State &state) {
    long n = state.range(0);
    problem_t p = load(n);
    int rules = 0;
    double err = 0, cpu = 0;
    for (auto _ : state) {
        srandom(1);
        clock_t start = clock();
        concept_t *c = model(p.train);
        cpu += (double)(clock() - start) / CLOCKS_PER_SEC;
        rules = vmax(c->rules);
        err = error_rate(c, p.test);
        free_concept(c);
    }
    double log2n = log2_of((double)n);
    state.counters["rules"] = rules;
    state.counters["test_error_%"] = 100 * err;
    state.counters["ns_per_n_log2n^2"] =
        cpu / (double)state.iterations() * 1e9 / ((double)n * log2n * log2n);
}

BENCHMARK(BM_model)->Arg(10000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
