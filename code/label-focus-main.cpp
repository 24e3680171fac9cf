// label-focus: turns a multi-class dataset into a two-class one by relabelling every example
// of another class than the chosen one as default_class.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include "error.h"
#include "intern.h"
#include "mainaux.h"
#include "mdb_declared.h"
#include "mdb_load.h"
#include "mdb_names.h"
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

// Every example whose class symbol is not the kept one gets the class default_class.
static void focus_labels(DATA *data, symbol_t *keep) {
    symbol_t *other = intern("default_class");
    example_t *ex = vbase<example_t>(data);
    for (int k = 0; k < vmax(data); k++)
        if (ex[k].lab.nom != keep) ex[k].lab.nom = other;
}

// The class -c names: one the names file declares, or, without a names file, one the data
// hold; anything else would relabel every example.
static symbol_t *kept_class(const char *name) {
    symbol_t *s = intern(name);
    int k = class_index(s);
    if (const char *file = declared_names_file()) {
        if (k < 0 || k >= n_declared_classes())
            fatal("option -c: %s is not a class of %s", name, file);
    } else if (k < 0) {
        fatal("option -c: %s is not a class of the data", name);
    }
    return s;
}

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
            option_trace_level(optarg);
            break;
        default:
            other_option(c);
        }
    }
    if (!class_str) {
        give_help();
        fatal("no class specified (use -c class)");
    }
    DATA *data = load_stem_data(take_stem(argc, argv), use_stdin);
    if (!data || vmax(data) == 0) fatal("no examples");
    focus_labels(data, kept_class(class_str));
    fprint_data(stdout, data);
    return run_status();
}
