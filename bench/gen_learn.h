// Generator of noisy learning problems: ten continuous and ten symbolic attributes, three
// classes given by a few rules on six of the attributes, 10% class noise and 2% missing values.
// Every draw comes from random() after srandom(seed), so the same size and seed always give
// the same files.
#ifndef GEN_LEARN_H
#define GEN_LEARN_H

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include "gen_files.h"

namespace gen_learn {

const int N_continuous = 10, N_symbolic = 10, N_values = 8, N_classes = 3;

struct row_t {
    long x[N_continuous]; // hundredths: 0 .. 99999
    int s[N_symbolic];    // value numbers 0 .. N_values - 1
    bool x_missing[N_continuous];
    bool s_missing[N_symbolic];
    int label;
};

// The noise-free class of a row, from its true values.
inline int true_class(const row_t &r) {
    if ((r.x[0] <= 25000 && (r.s[0] == 1 || r.s[0] == 2)) || (r.x[5] > 80000 && r.s[3] == 4))
        return 0;
    if ((r.x[1] > 60000 && r.x[2] <= 40000) || (r.s[5] == 0 && r.x[7] > 50000)) return 1;
    return 2;
}

// Draws one row: values, then the class (another class with probability 1/10), then which
// values are hidden (each with probability 1/50).
inline row_t draw_row() {
    row_t r;
    for (int i = 0; i < N_continuous; i++) r.x[i] = random() % 100000;
    for (int i = 0; i < N_symbolic; i++) r.s[i] = (int)(random() % N_values);
    r.label = true_class(r);
    if (random() % 10 == 0) r.label = (r.label + 1 + (int)(random() % (N_classes - 1))) % 3;
    for (int i = 0; i < N_continuous; i++) r.x_missing[i] = random() % 50 == 0;
    for (int i = 0; i < N_symbolic; i++) r.s_missing[i] = random() % 50 == 0;
    return r;
}

inline void write_names(FILE *fp) {
    fputs("c0, c1, c2.\n", fp);
    for (int i = 0; i < N_continuous; i++) fprintf(fp, "x%d: continuous.\n", i);
    for (int i = 0; i < N_symbolic; i++) {
        fprintf(fp, "s%d:", i);
        for (int v = 0; v < N_values; v++) fprintf(fp, v ? ", v%d" : " v%d", v);
        fputs(".\n", fp);
    }
}

// One example in the data-file form: "512.07, ..., v3, ..., c1."
inline void write_example(FILE *fp, const row_t &r) {
    for (int i = 0; i < N_continuous; i++) {
        if (r.x_missing[i])
            fputs("?, ", fp);
        else
            fprintf(fp, "%ld.%02ld, ", r.x[i] / 100, r.x[i] % 100);
    }
    for (int i = 0; i < N_symbolic; i++) {
        if (r.s_missing[i])
            fputs("?, ", fp);
        else
            fprintf(fp, "v%d, ", r.s[i]);
    }
    fprintf(fp, "c%d.\n", r.label);
}

// The same example as a CSV row (missing values empty, symbolic values as their number).
inline void write_csv_row(FILE *fp, const row_t &r) {
    for (int i = 0; i < N_continuous; i++) {
        if (!r.x_missing[i]) fprintf(fp, "%ld.%02ld", r.x[i] / 100, r.x[i] % 100);
        fputc(',', fp);
    }
    for (int i = 0; i < N_symbolic; i++) {
        if (!r.s_missing[i]) fprintf(fp, "%d", r.s[i]);
        fputc(',', fp);
    }
    fprintf(fp, "c%d\n", r.label);
}

inline void write_csv_header(FILE *fp) {
    for (int i = 0; i < N_continuous; i++) fprintf(fp, "x%d,", i);
    for (int i = 0; i < N_symbolic; i++) fprintf(fp, "s%d,", i);
    fputs("class\n", fp);
}

// Writes stem.names, stem.data with n examples and stem.test with n / 2 more (a held-out
// third of all the examples drawn); with csv also stem.train.csv and stem.test.csv.
inline bool write_problem(const std::string &stem, long n, unsigned seed, bool csv) {
    srandom(seed);
    return gen_files::write_problem_files(
        stem, n, csv, [](FILE *fp) { write_names(fp); }, [](FILE *cp) { write_csv_header(cp); },
        [](FILE *fp, FILE *cp) {
            row_t r = draw_row();
            write_example(fp, r);
            if (cp) write_csv_row(cp, r);
        });
}

} // namespace gen_learn

#endif
