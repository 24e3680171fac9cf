// corrupt: adds class noise to a dataset: a given percentage of the examples, chosen at
// random, get a class drawn at random from the class list.
#include <stdlib.h>
#include <unistd.h>
#include "error.h"
#include "mainaux.h"
#include "time.h"

const char *Program = "corrupt";
const char *Help_str[] = {"syntax: corrupt [options] [stem]",
                          "   adds class noise to data",
                          "",
                          "options are:",
                          "  -s:       read from stdin (not stem.data)",
                          "  -p#:      class noise rate in pct (default 20)",
                          "  -R:       randomize operation",
                          nullptr};

int main(int argc, char **argv) {
    int pct = 20, use_stdin = 0;
    for (int c; (c = get_option(argc, argv, "stp:Rh")) != -1;) {
        switch (c) {
        case 's':
            use_stdin = 1;
            break;
        case 'p': {
            double frac = atof(optarg);
            pct = (int)(frac > 0 && frac < 1 ? frac * 100 : frac);
            break;
        }
        case 'R':
            randomize();
            break;
        case 'h':
            give_help();
            exit(0);
        default:
            option_not_implemented();
        }
    }
    const char *stem = take_stem(argc, argv);
    (void)stem;
    (void)pct;
    (void)use_stdin;
    fatal("adding class noise is not available yet");
}
