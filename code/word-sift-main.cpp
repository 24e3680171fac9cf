// wordsift: scores the words of a text dataset (one set-valued attribute) against one class,
// keeps the best words and writes the data back with the others masked, or as feature vectors.
#include <stdlib.h>
#include <unistd.h>
#include "error.h"
#include "mainaux.h"
#include "trace.h"

const char *Program = "wordsift";
const char *Help_str[] = {"syntax: wordsift [options] [stem]",
                          "   remove words from a set-valued fields in a dataset",
                          "",
                          "options are:",
                          "  -s        read from stdin",
                          "  -v#       set verbosity",
                          "  -f <opt>  filter by opt",
                          "            entropy, pos_entropy, neg_entropy, frequency, gain",
                          "  -r #      retain best # features (#<1.0 is a fraction)",
                          "  -d #      discard the worse # features (#<1.0 is a fraction)",
                          "  -k #      keep all features with value at least #",
                          "  -0 <str>  use <str> to indicate deleted words (default is ___)",
                          "  -4        output in c4.5 format (feature vector)",
                          "  -ag       use class order given in names file",
                          nullptr};

int main(int argc, char **argv) {
    set_trace_level(1);
    for (int c; (c = get_option(argc, argv, "a:stv:f:r:d:0:k:h4")) != -1;) {
        switch (c) {
        case 'a':
        case 's':
        case 'f':
        case 'r':
        case 'd':
        case '0':
        case 'k':
        case '4':
            break;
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
    (void)stem;
    fatal("sifting words is not available yet");
}
