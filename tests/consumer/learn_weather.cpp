// Learns a ruleset from the dataset named on the command line (a stem) through the installed
// library alone, and writes it to standard output in the hypothesis-file form.
#include <stdio.h>
#include <string>
#include "concept.h"
#include "gram.h"
#include "mdb_load.h"
#include "mdb_names.h"
#include "model.h"
#include "trace.h"

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    std::string stem = argv[1];
    set_trace_level(0);
    ld_names((stem + ".names").c_str());
    DATA *data = ld_data((stem + ".data").c_str());
    if (!data || !ld_grammar((stem + ".gram").c_str(), 1, data)) return 1;
    fshow_concept(stdout, model(data));
    return 0;
}
