// The ruleset tester on a large test set: loading 1,000,000 examples, then matching them against
// a 20-rule ruleset into the confusion matrix, and the recount of the ruleset as a decision list.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "bench_util.h"
#include "gen_rules.h"
#include "protos.h"

namespace {

const long N_examples = 1000000;
std::string Dir, Stem;
DATA *Data = nullptr;
concept_t *Hyp = nullptr;

void generate() {
    char tmpl[] = "/tmp/bench_hypeval_XXXXXX";
    Dir = mkdtemp(tmpl);
    Stem = Dir + "/rs";
    gen_rules::write_names(Stem + ".names");
    gen_rules::write_examples(Stem + ".test", N_examples);
    gen_rules::write_hypothesis(Stem + ".hyp");
}

void cleanup() {
    for (const char *ext : {".names", ".test", ".hyp"}) unlink((Stem + ext).c_str());
    rmdir(Dir.c_str());
}

// Names file, ruleset and the test set, loaded once; the dataset is kept for the other runs.
void BM_load(benchmark::State &state) {
    for (auto _ : state) {
        ld_names((Stem + ".names").c_str());
        FILE *fp = fopen((Stem + ".hyp").c_str(), "r");
        Hyp = ld_concept(fp);
        fclose(fp);
        Data = ld_data((Stem + ".test").c_str());
    }
    state.counters["examples"] = vmax(Data);
}

// What the tester does with every example: the first covering rule's row, the class's column.
void BM_match(benchmark::State &state) {
    int nr = vmax(Hyp->rules), nc = vmax(Classes);
    std::vector<double> mat((size_t)(nr + 1) * (size_t)nc);
    rule_t *rules = vbase<rule_t>(Hyp->rules);
    for (auto _ : state) {
        std::fill(mat.begin(), mat.end(), 0.0);
        example_t *ex = vbase<example_t>(Data);
        for (int i = 0, n = vmax(Data); i < n; i++) {
            int k = 0;
            while (k < nr && !form_covers(rules[k].antec, ex[i].inst)) k++;
            mat[(size_t)k * (size_t)nc + (size_t)ex[i].lab.nom->index] += 1;
        }
        benchmark::DoNotOptimize(mat.data());
    }
    double uncovered = 0;
    for (int j = 0; j < nc; j++) uncovered += mat[(size_t)nr * (size_t)nc + (size_t)j];
    state.counters["uncovered"] = uncovered;
}

// The same ruleset recounted as a decision list with the learner's counting function.
void BM_count_ruleset(benchmark::State &state) {
    ex_count_t cov, uncov, fp, fn;
    for (auto _ : state)
        count_replaced_ruleset(nullptr, -1, Hyp->def->nom, Hyp->rules, Data, &cov, &uncov, &fp,
                               &fn);
    state.counters["uncovered"] = uncov;
}

BENCHMARK(BM_load)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_match)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_count_ruleset)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv) {
    set_trace_level(0);
    return run_benchmarks(argc, argv, generate, cleanup);
}
