// Generator of a test set and a ruleset for the ruleset tester: a names file with symbolic,
// continuous and set-valued attributes, m examples of five classes, and a 20-rule hypothesis.
#ifndef GEN_RULES_H
#define GEN_RULES_H

#include <stdio.h>
#include <stdlib.h>
#include <string>

namespace gen_rules {

const char *const Colors[] = {"red", "green", "blue", "black", "white", "grey", "pink", "brown"};
const char *const Shapes[] = {"round", "square", "oval", "flat", "long"};
const char *const Classes[] = {"c0", "c1", "c2", "c3", "c4"};

inline void write_names(const std::string &path) {
    FILE *fp = fopen(path.c_str(), "w");
    fputs("c0, c1, c2, c3, c4.\n"
          "color: red, green, blue, black, white, grey, pink, brown.\n"
          "size: continuous.\n"
          "shape: round, square, oval, flat, long.\n"
          "weight: continuous.\n"
          "tags: set.\n",
          fp);
    fclose(fp);
}

// Examples such as "blue, 41.5, oval, 7.25, t3 t17 t40 , c2." with about 5% missing values
// and a tag set of up to six words from a vocabulary of 100.
inline void write_examples(const std::string &path, long m) {
    FILE *fp = fopen(path.c_str(), "w");
    srandom(7);
    for (long i = 0; i < m; i++) {
        if (random() % 20 == 0)
            fputs("?, ", fp);
        else
            fprintf(fp, "%s, ", Colors[random() % 8]);
        fprintf(fp, "%ld.%ld, %s, ", random() % 100, random() % 10, Shapes[random() % 5]);
        if (random() % 20 == 0)
            fputs("?, ", fp);
        else
            fprintf(fp, "%ld.%02ld, ", random() % 10, random() % 100);
        for (int k = (int)(random() % 7); k > 0; k--) fprintf(fp, "t%ld ", random() % 100);
        fprintf(fp, ", %s.\n", Classes[random() % 5]);
    }
    fclose(fp);
}

// Twenty rules of one to three conditions over every operator, narrow enough that most
// examples are tried against many rules before one covers them, then the default rule.
inline void write_hypothesis(const std::string &path) {
    FILE *fp = fopen(path.c_str(), "w");
    srandom(11);
    for (int r = 0; r < 20; r++) {
        fprintf(fp, "%s %d %d IF", Classes[r % 5], 10 + r, r % 4);
        int nconds = 1 + r % 3;
        for (int c = 0; c < nconds; c++) {
            switch ((r + c) % 6) {
            case 0:
                fprintf(fp, " color = %s", Colors[random() % 8]);
                break;
            case 1:
                fprintf(fp, " size <= %ld.5", random() % 30);
                break;
            case 2:
                fprintf(fp, " shape != %s", Shapes[random() % 5]);
                break;
            case 3:
                fprintf(fp, " weight >= %ld.25", 5 + random() % 5);
                break;
            case 4:
                fprintf(fp, " tags  ~  t%ld", random() % 100);
                break;
            default:
                fprintf(fp, " tags  !~  t%ld", random() % 100);
                break;
            }
        }
        fputs(" .\n", fp);
    }
    fputs("c4 100 400 IF .\n.\n", fp);
    fclose(fp);
}

} // namespace gen_rules

#endif
