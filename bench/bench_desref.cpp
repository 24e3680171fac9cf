// Benchmark of the refinement operator: the refinements of a one-condition body under the
// default grammar of a 1,000-attribute schema, with a count of allocations per call.
#include <benchmark/benchmark.h>
#include <string>
#include "alloc_count.h"
#include "protos.h"

// 1,000 attributes, cycling continuous, symbolic (three values) and set-valued (two words).
static DATA *make_wide_schema() {
    Names = new_vec(attr_def_t);
    symbol_t *vals[] = {intern("v_low"), intern("v_mid"), intern("v_high")};
    for (int i = 0; i < 1000; i++) {
        attr_def_t a = {};
        a.name = intern(("a" + std::to_string(i)).c_str());
        // The interned symbol itself is marked as an attribute, and its index must equal the
        // position at which the entry is appended to Names.
        a.name->kind = ATTRIBUTE;
        a.name->index = i;
        // By i % 3, a0 is continuous, a1 symbolic and a2 set-valued, which gives 334, 333 and 333
        // attributes.
        a.kind = i % 3 == 0 ? CONTINUOUS : i % 3 == 1 ? SYMBOL : SET;
        a.values = new_vec(symbol_t *);
        if (a.kind != CONTINUOUS)
            for (int v = 0; v < (a.kind == SYMBOL ? 3 : 2); v++)
                ext_vec(symbol_t *, a.values, &vals[v]);
        ext_vec(attr_def_t, Names, &a);
    }
    DATA *data = new_vec(example_t);
    for (int k = 0; k < 10; k++) {
        example_t ex = {};
        ex.inst = new_vec(aval_t);
        for (int i = 0; i < 1000; i++) {
            aval_t v = {};
            // Example k holds the number k in each continuous field, so those attributes take the
            // values 0 to 9; the other fields are missing.
            v.kind = i % 3 == 0 ? CONTINUOUS : MISSING_VALUE;
            v.u.num = k;
            ext_vec(aval_t, ex.inst, &v);
        }
        ext_vec(example_t, data, &ex);
    }
    return data;
}

static void BM_refinements_of_one_condition_body(benchmark::State &state) {
    DATA *data = make_wide_schema();
    if (!ld_grammar("/nonexistent/bench.gram", 1, data)) fatal("no grammar");
    // The body a0<=5, body_conds with its derivation, taken from the universe's refinements.
    vec_t *u = new_vec(gsym_t), *body = new_vec(gsym_t), *deriv = new_vec(deriv_step_t);
    make_the_universe(intern("pos"), u);
    compute_designated_refinements(u, nullptr, 0);
    // The copies are taken before the next compute_designated_refinements call, which replaces the
    // refinements that index 4 refers to.
    copy_vec(gsym_t, body, refinement(4));
    copy_vec(deriv_step_t, deriv, derivation(4));
    if (vref(gsym_t, body, 0)->op != OPLE) fatal("unexpected refinement order");
    vref(gsym_t, body, 0)->value.nom = nullptr;
    // The threshold 5 lies inside the data's range of 0 to 9.
    vref(gsym_t, body, 0)->value.num = 5;
    N_allocs = 0;
    Counting = true;
    compute_designated_refinements(body, deriv, 0); // grows the pool once
    Counting = false;
    long growth_allocs = N_allocs;
    int n = n_designated_refinements();
    N_allocs = 0;
    for (auto _ : state) {
        // Counting is on only around the call, so allocations by the benchmark library's loop stay
        // out of N_allocs.
        Counting = true;
        compute_designated_refinements(body, deriv, 0);
        Counting = false;
        benchmark::DoNotOptimize(n_designated_refinements());
    }
    if (n_designated_refinements() != n) state.SkipWithError("refinement count changed");
    state.counters["refinements"] = n;
    // The total is divided by the iterations: 20,000 allocations over 10,000 calls would show as
    // 2.
    state.counters["allocs_per_call"] =
        benchmark::Counter((double)N_allocs, benchmark::Counter::kAvgIterations);
    state.counters["allocs_growing"] = (double)growth_allocs;
#if !defined(__SANITIZE_ADDRESS__)
    // The growing call is expected to allocate; a zero here would mean malloc is not being
    // intercepted, and the zero required of the timed loop would prove nothing.
    if (growth_allocs == 0) state.SkipWithError("the allocation counter counts nothing");
    if (N_allocs != 0) state.SkipWithError("the pool allocated after it had grown");
#endif
}
BENCHMARK(BM_refinements_of_one_condition_body)->Iterations(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
