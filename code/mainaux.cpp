// The frame shared by the programs: file names formed from a stem, the help text with its
// header (whose lines are printed once per process), option and operand handling, and inputs.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "mainaux.h"
#include "extras.h"
#include "memory.h"
#include "error.h"
#include "concept.h"
#include "mdb_load.h"
#include "mdb_names.h"
#include <unistd.h>

static int gave_help = 0;

char *add_ext(const char *str, const char *ext) {
    size_t ls = strlen(str), le = strlen(ext);
    char *s = static_cast<char *>(safe_calloc(ls + le + 1, 1));
    memcpy(s, str, ls);
    memcpy(s + ls, ext, le);
    return s;
}

void give_help() {
    printf("Program: %s --- %s\n\n", Program, Version);
    if (gave_help) return;
    for (const char **l = Help_str; *l; l++) printf("%s\n", *l);
    gave_help = 1;
}

const char *take_stem(int argc, char **argv) {
    if (optind < argc) return argv[optind++];
    return nullptr;
}

void warn_unused_args(int argc, char **argv) {
    if (optind < argc) warning("not all arguments were used: %s ...", argv[optind]);
}

// The leading "+" makes getopt stop at the first operand whatever the environment says. The
// prefixed copy is made again only when a caller passes a different option string.
int get_option(int argc, char **argv, const char *optstring) {
    static std::string posix_opts;
    if (posix_opts.empty() || posix_opts.compare(1, std::string::npos, optstring) != 0)
        posix_opts = std::string("+") + optstring;
    opterr = 0;
    return getopt(argc, argv, posix_opts.c_str());
}

void other_option(int c) {
    give_help();
    if (c == 'h') exit(0);
    fatal("option not implemented");
}

const char *require_stem(int argc, char **argv) {
    const char *stem = take_stem(argc, argv);
    if (stem) return stem;
    give_help();
    fatal("no file stem specified");
}

DATA *load_stem_data(const char *stem, int use_stdin) {
    if (!stem) return ld_data(nullptr);
    ld_names(add_ext(stem, ".names"));
    return ld_data(use_stdin ? nullptr : add_ext(stem, ".data"));
}

concept_t *load_stem_ruleset(const char *stem) {
    ld_names(add_ext(stem, ".names"));
    FILE *fp = fopen(add_ext(stem, ".hyp"), "r");
    if (!fp) fatal("can't open concept file for read");
    concept_t *c = ld_concept(fp);
    fclose(fp);
    return c;
}
