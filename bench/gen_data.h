// Generator of a large dataset: a names file and a data file of n examples with ten symbolic
// and ten continuous attributes, one set of about five words, three classes, 2% missing.
#ifndef GEN_DATA_H
#define GEN_DATA_H

#include <stdio.h>
#include <stdlib.h>
#include <string>

namespace gen_data {

const int N_symbolic = 10, N_continuous = 10, N_sym_values = 12, N_words = 2000;
const char *const Classes[] = {"c0", "c1", "c2"};

// Symbolic and continuous attributes alternate, a symbolic one first (so the first token of
// each example is read as a word), then, with_set, the set of words.
inline void write_names(const std::string &path, bool with_set = true) {
    FILE *fp = fopen(path.c_str(), "w");
    fputs("c0, c1, c2.\n", fp);
    for (int i = 0; i < N_symbolic; i++) {
        fprintf(fp, "s%d: symbolic.\n", i);
        fprintf(fp, "x%d: continuous.\n", i);
    }
    if (with_set) fputs("words: set.\n", fp);
    fclose(fp);
}

// Each field is missing ("?") with probability 1/50.
inline bool missing() {
    return random() % 50 == 0;
}

// The alternating symbolic and continuous fields of one example, each followed by ", ": a
// value v0 to v11, and a number below int_range with two decimals (or one, when short).
inline void write_fields(FILE *fp, long int_range, bool short_numbers) {
    for (int i = 0; i < N_symbolic; i++) {
        if (missing())
            fputs("?, ", fp);
        else
            fprintf(fp, "v%ld, ", random() % N_sym_values);
        if (missing())
            fputs("?, ", fp);
        else if (short_numbers)
            fprintf(fp, "%ld.%ld, ", random() % int_range, random() % 10);
        else
            fprintf(fp, "%ld.%02ld, ", random() % int_range, random() % 100);
    }
}

// Examples such as "v3, 512.07, v11, 3.5, ..., w17 w1203 w5 w88 w640, c1.", drawn with
// random() from the given seed, so the same n and seed give the same file. The set has three
// to seven words from a vocabulary of N_words.
inline void write_examples(const std::string &path, long n, unsigned seed = 1) {
    FILE *fp = fopen(path.c_str(), "w");
    srandom(seed);
    for (long e = 0; e < n; e++) {
        write_fields(fp, 1000, false);
        if (missing()) {
            fputs("?", fp);
        } else {
            for (int k = 3 + (int)(random() % 5); k > 0; k--)
                fprintf(fp, k > 1 ? "w%ld " : "w%ld", random() % N_words);
        }
        fprintf(fp, ", %s.\n", Classes[random() % 3]);
    }
    fclose(fp);
}

// Writes stem.names and stem.data.
inline void write_dataset(const std::string &stem, long n, unsigned seed = 1) {
    write_names(stem + ".names");
    write_examples(stem + ".data", n, seed);
}

// A plain table of 20 attributes: the ten symbolic and ten continuous ones (numbers below
// 100 with one decimal) and three classes. Examples look like "v3, 51.7, v11, 3.5, ..., c1."
// (about 104 bytes); the same n and seed give the same files.
inline void write_table_dataset(const std::string &stem, long n, unsigned seed = 1) {
    write_names(stem + ".names", false);
    FILE *fp = fopen((stem + ".data").c_str(), "w");
    srandom(seed);
    for (long e = 0; e < n; e++) {
        write_fields(fp, 100, true);
        fprintf(fp, "%s.\n", Classes[random() % 3]);
    }
    fclose(fp);
}

} // namespace gen_data

#endif
