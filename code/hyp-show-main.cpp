// hyp-show: prints the ruleset stem.hyp in a readable, Prolog-like layout, one clause per
// rule and the default rule last.
#include <stdlib.h>
#include <unistd.h>
#include "error.h"
#include "mainaux.h"
#include "trace.h"

const char *Program = "hyp-show";
const char *Help_str[] = {"syntax: hyp-show [options] stem",
                          "   print a vintrel ruleset",
                          "",
                          "options are:",
                          "  -v#: set trace level to #",
                          nullptr};

int main(int argc, char **argv) {
    for (int c; (c = get_option(argc, argv, "v:oh")) != -1;) {
        switch (c) {
        case 'v':
            set_trace_level(atoi(optarg));
            break;
        case 'h':
            give_help();
            exit(0);
        default:
            option_not_implemented();
        }
    }
    const char *stem = take_stem(argc, argv);
    if (!stem) {
        give_help();
        fatal("no file stem specified");
    }
    warn_unused_args(argc, argv);
    fatal("showing a ruleset is not available yet");
}
