// gen_learn: writes a seeded noisy learning problem (see gen_learn.h).
// usage: gen_learn stem n [seed [csv]]
#include <stdio.h>
#include <stdlib.h>
#include "gen_learn.h"

int main(int argc, char **argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: gen_learn stem n [seed [csv]]\n");
        return 2;
    }
    long n = atol(argv[2]);
    unsigned seed = argc > 3 ? (unsigned)atol(argv[3]) : 1;
    bool csv = argc > 4 && argv[4][0] == '1';
    if (!gen_learn::write_problem(argv[1], n, seed, csv)) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
