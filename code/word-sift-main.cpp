// wordsift: scores the words of a text dataset (one set-valued attribute) against one class,
// keeps the best words and writes the data back with the others masked, or as feature vectors.
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include "error.h"
#include "intern.h"
#include "lex.h"
#include "mainaux.h"
#include "mdb_load.h"
#include "mdb_names.h"
#include "memory.h"
#include "trace.h"
#include "types.h"
#include "wordsift.h"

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

// The settings of one run.
struct sift_opts_t {
    int use_stdin = 0;
    int c4_output = 0;
    retain_t retain; // how many words are retained
};

static symbol_t *Deleted;

// Options.

// The metrics by their words of -f, each also known by its first letter.
static const char *const Filter_words[] = {
    "entropy", "pos_entropy", "neg_entropy", "frequency", "gain", "e", "p", "n", "f", "g", nullptr};
static const filter_f Filters[] = {symbol_entropy, symbol_pos_entropy, symbol_neg_entropy,
                                   symbol_frequency, symbol_gain};
static const char *const Filter_messages[] = {"entropy", "pos entropy", "neg entropy", "frequency",
                                              "FOIL gain"};

static void choose_filter(const char *opt) {
    int k = option_word('f', opt, Filter_words) % 5;
    Filter_f = Filters[k];
    printf("option: filter by %s\n", Filter_messages[k]);
    fflush(stdout);
}

// The number of -r and -d: below 1.0 a fraction, else a whole number of words.
static void set_count(retain_t *o, int letter, const char *arg) {
    double x = option_number(letter, arg, 0, HUGE_VAL);
    if (x >= 1.0)
        o->nfeats = x >= (double)INT_MAX ? INT_MAX : (int)x;
    else {
        o->pfeats = x;
        o->nfeats = 0;
    }
}

// -k: a threshold on the metric, or g and the p of a gain threshold.
static void set_keep(retain_t *o, const char *arg) {
    o->best = 1;
    o->nfeats = 0;
    o->pfeats = 0;
    if (arg[0] == 'g') {
        int p;
        if (!whole_number(arg + 1, INT8_MIN, INT8_MAX, &p))
            fatal("option -k needs g and a whole number from -128 to 127, not '%s'", arg);
        o->gainp = (int8_t)p;
        o->compute_threshold = 1;
        printf("option: retain if gain>=gain(p=%d,n=0)\n", o->gainp);
    } else {
        o->compute_threshold = 0;
        o->threshold = option_number('k', arg, -HUGE_VAL, HUGE_VAL);
        printf("option: retain if metric>=%g\n", o->threshold);
    }
    fflush(stdout);
}

static void parse_options(int argc, char **argv, sift_opts_t *o) {
    for (int c; (c = get_option(argc, argv, "a:stv:f:r:d:0:k:h4")) != -1;) {
        switch (c) {
        case 'a': {
            static const char *const given[] = {"g", "given", nullptr};
            option_word(c, optarg, given);
            Given_class_ordering = 1;
            break;
        }
        case 's':
            o->use_stdin = 1;
            break;
        case 'v':
            option_trace_level(optarg);
            break;
        case 'f':
            choose_filter(optarg);
            break;
        case 'r':
            o->retain.best = 1;
            set_count(&o->retain, c, optarg);
            break;
        case 'd':
            o->retain.best = 0;
            set_count(&o->retain, c, optarg);
            break;
        case 'k':
            set_keep(&o->retain, optarg);
            break;
        case '0':
            Deleted = intern(optarg);
            break;
        case '4':
            o->c4_output = 1;
            break;
        default:
            other_option(c);
        }
    }
}

// Output files.

// Each output file is written whole or not at all (open_output); one that cannot be created
// ends the run with its name.
static FILE *create_file(const std::string &name) {
    FILE *fp = open_output(name.c_str());
    if (!fp) fatal("can't write %s: %s", name.c_str(), strerror(errno));
    TRACE(SUMM, printf("// creating file %s...\n", name.c_str()));
    return fp;
}

static void create_c4_names(const std::string &name) {
    FILE *fp = create_file(name);
    for (int k = 0; k < n_classes(); k++) {
        if (k) fputc(',', fp);
        fprint_symbol(fp, class_of_index(k));
    }
    fputs(".\n", fp);
    for (int i = 0; i < Maxfeat; i++) {
        fprint_symbol(fp, Symbol_pair[i].w);
        fputs(": f,t.\n", fp);
    }
    commit_output(fp, name.c_str());
}

static aval_t *words_of(example_t *ex) {
    return ex->inst && vmax(ex->inst) > 0 ? vbase<aval_t>(ex->inst) : nullptr;
}

// One feature vector: t or f per retained word in rank order, each followed by a comma; an
// example whose word set is missing gets ? for every feature.
static void write_c4_example(FILE *fp, example_t *ex, char *line) {
    aval_t *v = words_of(ex);
    if (v && v->kind == SET) {
        symbol_t **w = vbase<symbol_t *>(v->u.set);
        for (int k = 0; k < vmax(v->u.set); k++)
            if (word_retained(w[k])) line[2 * w[k]->index] = 't';
        fwrite(line, 1, 2 * (size_t)Maxfeat, fp);
        for (int k = 0; k < vmax(v->u.set); k++)
            if (word_retained(w[k])) line[2 * w[k]->index] = 'f';
    } else {
        for (int j = 0; j < Maxfeat; j++) fputs("?,", fp);
    }
    fprint_atom(fp, &ex->lab);
    fputs(".\n", fp);
}

// Every word that is not retained is replaced in place by the marker.
static void mask_example(example_t *ex) {
    aval_t *v = words_of(ex);
    if (!v || v->kind != SET) return;
    symbol_t **w = vbase<symbol_t *>(v->u.set);
    for (int k = 0; k < vmax(v->u.set); k++)
        if (!word_retained(w[k])) w[k] = Deleted;
}

static void filter_data(DATA *data, const std::string &name, int c4_output) {
    FILE *fp = create_file(name);
    char *line = nullptr;
    if (c4_output) {
        line = static_cast<char *>(safe_calloc(2 * (size_t)Maxfeat + 1, 1));
        for (int j = 0; j < Maxfeat; j++) memcpy(line + 2 * j, "f,", 2);
    }
    example_t *ex = vbase<example_t>(data);
    for (int i = 0; i < vmax(data); i++) {
        if (c4_output) {
            write_c4_example(fp, &ex[i], line);
        } else {
            mask_example(&ex[i]);
            fprint_example(fp, &ex[i]);
        }
    }
    safe_free(line);
    commit_output(fp, name.c_str());
}

// The test examples are optional: a test file that does not exist is none, one that exists but
// cannot be read is named with the reason.
static DATA *optional_test(const char *file) {
    DATA *test = ld_data(file);
    if (!test && open_failure_errno() != ENOENT)
        warning("can't open test file %s for read: %s", file, strerror(open_failure_errno()));
    return test;
}

int main(int argc, char **argv) {
    sift_opts_t o;
    Deleted = intern("___");
    set_trace_level(1);
    parse_options(argc, argv, &o);
    const char *stem = take_stem(argc, argv);
    DATA *data = load_stem_data(stem, o.use_stdin), *test = nullptr;
    if (stem && !o.use_stdin) test = optional_test(add_ext(stem, ".test"));
    if (!data || vmax(data) == 0) fatal("no examples");
    init_filtering(data, &o.retain);
    // Without a stem the output is named after "foo.names", with or without -4.
    std::string out = stem ? stem : "foo.names";
    if (o.c4_output) create_c4_names(out + "_f.names");
    filter_data(data, out + "_f.data", o.c4_output);
    if (test) filter_data(test, out + "_f.test", o.c4_output);
    return run_status();
}
