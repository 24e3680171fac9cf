// Tokenizer throughput: about 100 MB of data-file text (names, numbers, quoted names, sets of
// words, commas and periods) read to the end in full mode and in word mode.
#include <benchmark/benchmark.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "bench_util.h"
#include "lex.h"

namespace {

const size_t Target_bytes = 100u << 20;
std::string Path;
size_t File_bytes = 0;

// A word rank from 0 to n-1 with probability falling as 1/rank, as words of text do.
long zipf_rank(long n) {
    double u = (double)random() / 2147483648.0;
    long r = (long)exp(u * log((double)n + 1.0)) - 1;
    return r < n ? r : n - 1;
}

// Writes example lines such as "sunny, 85.2, 4711, w12 w7 w3141 , play : 2." until the file
// holds Target_bytes: a symbolic field, a decimal and an integer field, a set of words from a
// vocabulary of 50000, the class and sometimes a weight.
void generate() {
    char tmpl[] = "/tmp/bench_lex_XXXXXX";
    int fd = mkstemp(tmpl);
    FILE *fp = fdopen(fd, "w");
    Path = tmpl;
    const char *outlook[] = {"sunny", "overcast", "rain", "'light drizzle'"};
    const char *cls[] = {"play", "dont_play", "maybe"};
    srandom(1);
    size_t bytes = 0;
    while (bytes < Target_bytes) {
        int n = fprintf(fp, "%s, %ld.%ld, %ld, ", outlook[random() % 4], random() % 100,
                        random() % 10, random() % 10000);
        int words = (int)(random() % 12);
        for (int i = 0; i < words; i++) n += fprintf(fp, "w%ld ", zipf_rank(50000));
        n += fprintf(fp, ", %s", cls[random() % 3]);
        if (random() % 4 == 0) n += fprintf(fp, " : %ld", random() % 5 + 1);
        n += fprintf(fp, ".\n");
        bytes += (size_t)n;
    }
    fclose(fp);
    File_bytes = bytes;
}

void read_all(benchmark::State &state, atom_t *(*next)()) {
    long tokens = 0;
    for (auto _ : state) {
        if (!lex_open(Path.c_str())) {
            state.SkipWithError("cannot open the generated file");
            return;
        }
        while (next()) tokens++;
        lex_close();
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * File_bytes));
    state.counters["tokens"] = (double)tokens / (double)state.iterations();
}

void BM_lex_full(benchmark::State &state) {
    read_all(state, lex);
}
void BM_lex_word(benchmark::State &state) {
    read_all(state, lex_word);
}

BENCHMARK(BM_lex_full)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_lex_word)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    return run_benchmarks(argc, argv, generate, [] { remove(Path.c_str()); });
}
