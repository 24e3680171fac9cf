// label-focus: turns a multi-class dataset into a two-class one by relabelling every example
// of another class than the chosen one as default_class.
#include <stdlib.h>
#include <unistd.h>
#include "error.h"
#include "mainaux.h"
#include "trace.h"

const char *Program = "label-focus";
const char *Help_str[] = {
    "syntax: label-focus [options] -c class [stem]",
    "   change class of examples of anything other than 'class' to 'default_class'",
    "",
    "options are:",
    "  -s:       read from stdinput",
    "  -v#:      set verbosity",
    nullptr};

int main(int argc, char **argv) {
    const char *class_str = nullptr;
    int use_stdin = 0;
    set_trace_level(0);
    for (int c; (c = get_option(argc, argv, "stv:c:h")) != -1;) {
        switch (c) {
        case 'c':
            class_str = optarg;
            break;
        case 's':
            use_stdin = 1;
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
    (void)class_str;
    (void)use_stdin;
    fatal("relabelling a dataset is not available yet");
}
