// Writes a generated dataset for the I/O benchmark script: gen_dataset STEM N [table|words]
// gives STEM.names and STEM.data with N examples (default kind: table, 20 attributes).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "gen_data.h"

int main(int argc, char **argv) {
    if (argc < 3 || atol(argv[2]) < 0) {
        fprintf(stderr, "usage: gen_dataset STEM N [table|words]\n");
        return 2;
    }
    long n = atol(argv[2]);
    if (argc > 3 && strcmp(argv[3], "words") == 0)
        gen_data::write_dataset(argv[1], n);
    else
        gen_data::write_table_dataset(argv[1], n);
    return 0;
}
