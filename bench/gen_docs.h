// Generator of the text dataset of the wordsift benchmark: documents of about 50 words from a
// 20,000-word vocabulary, skewed towards the small word numbers, 30% of them positive. The
// draws come from random(), so the same seed gives the same files.
#ifndef GEN_DOCS_H
#define GEN_DOCS_H

#include <stdio.h>
#include <stdlib.h>
#include <string>

namespace gen_docs {

const int N_vocab = 20000, Mean_words = 50;

// A word index skewed towards the small ones (a square of a uniform draw); positives favour
// the first hundred words, so the metrics have something to find.
inline long draw_word(bool positive) {
    if (positive && random() % 10 == 0) return random() % 100;
    double u = (double)(random() % 1000000) / 1000000.0;
    return (long)(u * u * N_vocab);
}

// Documents such as "w12 w7 w19043 ..., pos." with 45 to 55 words, 30% positive.
inline void write_docs(const std::string &path, long n) {
    FILE *fp = fopen(path.c_str(), "w");
    for (long d = 0; d < n; d++) {
        bool positive = random() % 10 < 3;
        int k = Mean_words - 5 + (int)(random() % 11);
        for (int i = 0; i < k; i++) fprintf(fp, i ? " w%ld" : "w%ld", draw_word(positive));
        fputs(positive ? ", pos.\n" : ", neg.\n", fp);
    }
    fclose(fp);
}

// stem.names for the documents: the classes pos and neg, one set-valued attribute.
inline void write_names(const std::string &path) {
    FILE *fp = fopen(path.c_str(), "w");
    fputs("pos, neg.\nwords: set.\n", fp);
    fclose(fp);
}

} // namespace gen_docs

#endif
