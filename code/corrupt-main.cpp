// corrupt: adds class noise to a dataset: a given percentage of the examples, chosen at
// random, get a class drawn at random from the class list.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include "error.h"
#include "mainaux.h"
#include "mdb_load.h"
#include "mdb_names.h"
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

// The whole percent of a -p argument: a fraction below 1 is taken as a share. A rate that
// does not fit an int (or is not a number) is out of range either way: it gives -1.
static int noise_rate(double frac) {
    double rate = trunc(frac > 0 && frac < 1 ? frac * 100 : frac);
    return rate >= 0 && rate <= 99 ? (int)rate : -1;
}

// Gives a pct share of the examples, chosen by one draw each, a class drawn from the class
// list by a second draw.
static void add_class_noise(DATA *data, int pct) {
    example_t *ex = vbase<example_t>(data);
    for (int k = 0; k < vmax(data); k++) {
        if (random() % 100 >= pct) continue;
        int nc = n_classes();
        if (nc == 0) fatal("no class to draw from: no example has a symbolic class");
        ex[k].lab.nom = class_of_index((int)(random() % nc));
    }
}

int main(int argc, char **argv) {
    int pct = 20, use_stdin = 0;
    for (int c; (c = get_option(argc, argv, "stp:Rh")) != -1;) {
        switch (c) {
        case 's':
            use_stdin = 1;
            break;
        case 'p':
            pct = noise_rate(option_number(c, optarg, -HUGE_VAL, HUGE_VAL));
            if (pct < 0) fatal("p must be between 0 and 100");
            break;
        case 'R':
            randomize();
            break;
        default:
            other_option(c);
        }
    }
    DATA *data = load_stem_data(take_stem(argc, argv), use_stdin);
    if (!data || vmax(data) == 0) fatal("no data!");
    add_class_noise(data, pct);
    fprint_data(stdout, data);
    return run_status();
}
