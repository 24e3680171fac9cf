// gen_rich: writes a seeded rule-rich learning problem (see gen_rich.h).
// usage: gen_rich stem n [seed [csv [attributes [classes]]]]   (attributes 20 or 200, classes
// 3 or 30; defaults 1, 0, 20, 3)
#include <stdio.h>
#include <stdlib.h>
#include "gen_rich.h"

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: gen_rich stem n [seed [csv [attributes [classes]]]]\n");
        return 2;
    }
    long n = atol(argv[2]);
    unsigned seed = argc > 3 ? (unsigned)atol(argv[3]) : 1;
    bool csv = argc > 4 && argv[4][0] == '1';
    int attributes = argc > 5 ? atoi(argv[5]) : 20, classes = argc > 6 ? atoi(argv[6]) : 3;
    if (n < 0 || attributes < 5 || classes < 2 || classes > 250) {
        fprintf(stderr, "gen_rich: n at least 0, attributes at least 5, classes 2 to 250\n");
        return 2;
    }
    if (!gen_rich::write_problem(argv[1], n, seed, csv, gen_rich::shape_of(attributes, classes))) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
