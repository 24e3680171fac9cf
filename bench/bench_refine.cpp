// Benchmark of rule growing: one rule grown with refine from the universe of a class on a
// generated 100,000-example dataset (continuous, symbolic and set-valued attributes) under the
// default grammar; time per accepted condition and per scored candidate, and the allocations
// made while growing, cold (first growth) and warm (the same growth again).
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <unistd.h>
#include <string>
#include "alloc_count.h"
#include "gen_data.h"
#include "protos.h"

namespace {

const long N_examples = 100000;
DATA *Data = nullptr;

// Candidates that add a condition are scored by the value function with their form; the
// searches of the wildcard constants call it without one. The counts of the body being refined
// change only between growing steps, so the allocations made between two candidates of one step
// are those of scoring a candidate.
long N_candidates = 0, Scoring_allocs = 0, Last_allocs = 0;
ex_count_t Last_oldp = -1, Last_oldn = -1;
double counting_gain(vec_t *form, double old_info, ex_count_t oldp, ex_count_t oldn, ex_count_t p,
                     ex_count_t n) {
    if (form) {
        N_candidates++;
        if (oldp == Last_oldp && oldn == Last_oldn) Scoring_allocs += N_allocs - Last_allocs;
        Last_allocs = N_allocs;
        Last_oldp = oldp;
        Last_oldn = oldn;
    }
    return info_gain(form, old_info, oldp, oldn, p, n);
}

void load() {
    char tmpl[] = "/tmp/bench_refine_XXXXXX";
    std::string dir = mkdtemp(tmpl), stem = dir + "/gd";
    gen_data::write_dataset(stem, N_examples);
    set_trace_level(NONE);
    ld_names((stem + ".names").c_str());
    Data = ld_data((stem + ".data").c_str());
    if (!ld_grammar("/nonexistent/bench.gram", 1, Data)) fatal("no grammar");
    for (const char *ext : {".names", ".data"}) unlink((stem + ext).c_str());
    rmdir(dir.c_str());
}

// Grows one rule for class c0; returns its number of conditions.
int grow_one(long *candidates, long *allocs, long *scoring_allocs) {
    vec_t *form = new_vec(gsym_t), *deriv = new_vec(deriv_step_t);
    make_the_universe(intern("c0"), form);
    N_candidates = Scoring_allocs = Last_allocs = 0;
    Last_oldp = Last_oldn = -1;
    N_allocs = 0;
    Counting = true;
    refine(form, deriv, intern("c0"), Data);
    Counting = false;
    *candidates = N_candidates;
    *allocs = N_allocs;
    *scoring_allocs = Scoring_allocs;
    int k = form_size(form);
    free_vec(form);
    free_vec(deriv);
    return k;
}

void BM_grow_one_rule(benchmark::State &state) {
    if (!Data) load();
    Value_function = counting_gain;
    long cold_candidates, cold_allocs, cold_scoring, candidates = 0, allocs = 0, scoring = 0;
    int conditions = grow_one(&cold_candidates, &cold_allocs, &cold_scoring);
    long total_candidates = 0, total_conditions = 0, warm_allocs = 0, warm_scoring = 0;
    for (auto _ : state) {
        int k = grow_one(&candidates, &allocs, &scoring);
        total_candidates += candidates;
        total_conditions += k;
        warm_allocs += allocs;
        warm_scoring += scoring;
        if (k != conditions) state.SkipWithError("the grown rule changed");
    }
    Value_function = info_gain;
    state.counters["conditions"] = conditions;
    state.counters["candidates"] = (double)candidates;
    state.counters["time_per_condition"] = benchmark::Counter(
        (double)total_conditions, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["time_per_candidate"] = benchmark::Counter(
        (double)total_candidates, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // All allocations of the first growth and of the later ones (the later ones are those of
    // the grown body and derivation), and those made while scoring candidates after the first
    // of each step (in the first growth only the first use of the searches' tables).
    state.counters["allocs_cold"] = (double)cold_allocs;
    state.counters["allocs_warm"] =
        benchmark::Counter((double)warm_allocs, benchmark::Counter::kAvgIterations);
    state.counters["scoring_allocs_cold"] = (double)cold_scoring;
    state.counters["scoring_allocs_warm"] =
        benchmark::Counter((double)warm_scoring, benchmark::Counter::kAvgIterations);
#if !defined(__SANITIZE_ADDRESS__)
    if (cold_allocs == 0) state.SkipWithError("the allocation counter counts nothing");
    if (warm_scoring != 0) state.SkipWithError("scoring a candidate allocated");
#endif
}
BENCHMARK(BM_grow_one_rule)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
