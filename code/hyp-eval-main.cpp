// hyp-eval: tests the ruleset stem.hyp on stem.test, prints a confusion matrix with one row
// per rule, and with -u rewrites stem.hyp with the counts seen on the test examples.
#include <stdlib.h>
#include <unistd.h>
#include "error.h"
#include "mainaux.h"
#include "trace.h"

const char *Program = "hyp-eval";
const char *Help_str[] = {"syntax: hyp-eval [options] stem",
                          "   test the ruleset stem.hyp on stem.test",
                          "   and change the counts associated with each rule",
                          "",
                          "options are:",
                          "  -v#: set trace level to #",
                          "  -s: read data from stdin (default: from stem.test)",
                          "  -u: output updated ruleset with new counts",
                          nullptr};

int main(int argc, char **argv) {
    int use_stdin = 0, update = 0;
    set_trace_level(1);
    for (int c; (c = get_option(argc, argv, "v:stuh")) != -1;) {
        switch (c) {
        case 'v':
            set_trace_level(atoi(optarg));
            break;
        case 's':
            use_stdin = 1;
            break;
        case 'u':
            update = 1;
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
    (void)use_stdin;
    (void)update;
    fatal("testing a ruleset is not available yet");
}
