// wordsift: scores the words of a text dataset (one set-valued attribute) against one class,
// keeps the best words and writes the data back with the others masked, or as feature vectors.
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include "error.h"
#include "intern.h"
#include "lex.h"
#include "mainaux.h"
#include "mdb_count.h"
#include "mdb_load.h"
#include "mdb_names.h"
#include "mdb_opt.h"
#include "model.h"
#include "memory.h"
#include "quivsort.h"
#include "trace.h"
#include "types.h"
#include "value.h"
#include "extras.h"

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

// A metric: the word, the positive and negative class weights (truncated) and the base
// information; higher is better.
typedef double (*filter_f)(symbol_t *w, int pos, int neg, double base_info);

// One ranked word: its score, and its statistics kept for the trace.
struct symbol_pair_t {
    symbol_t *w;
    double val;
    ex_count_t p, n;
};

// The settings of one run.
struct sift_opts_t {
    int use_stdin = 0;
    int best = 1;        // 1: retain the best words; 0: discard the worst
    int nfeats = 0;      // a whole number of words
    double pfeats = 0.5; // a fraction of the words
    int compute_threshold = 0;
    int8_t gainp = 0;
    double threshold = 0.0;
    int c4_output = 0;
};

static filter_f Filter_f;
static symbol_t *Deleted;
static int Given_class_ordering = 0;
static int Maxfeat = 0;
static symbol_pair_t *Symbol_pair = nullptr;
static int N_pairs = 0;

// The metrics.

static double symbol_frequency(symbol_t *w, int, int, double) {
    ex_count_t p, n;
    pos_field_stat(w, &p, &n);
    return p + n;
}

static double symbol_gain(symbol_t *w, int, int, double base_info) {
    double pos = pos_symbol_gain(w, base_info);
    double neg = neg_symbol_gain(w, base_info);
    return pos > neg ? pos : neg;
}

// One term of the entropy: x log2 x with the logarithm taken of x in single precision.
static double xlogx(double x) {
    return x > 0 ? x * log2_of((double)(float)x) : 0.0;
}

// 1 - H of the Laplace-corrected proportions of positives and negatives.
static double one_minus_entropy(ex_count_t p, ex_count_t n) {
    long double tot = (long double)p + n + 2;
    double a = (double)(((long double)p + 1) / tot);
    double b = (double)(((long double)n + 1) / tot);
    return 1 - ((-xlogx(a)) - xlogx(b));
}

static double symbol_entropy(symbol_t *w, int, int, double) {
    ex_count_t p, n;
    pos_field_stat(w, &p, &n);
    if (p + n == 0) return 0;
    return one_minus_entropy(p, n);
}

static double symbol_pos_entropy(symbol_t *w, int, int, double) {
    ex_count_t p, n;
    pos_field_stat(w, &p, &n);
    if (p + n == 0 || p < n) return 0;
    return one_minus_entropy(p, n);
}

static double symbol_neg_entropy(symbol_t *w, int, int, double) {
    ex_count_t p, n;
    pos_field_stat(w, &p, &n);
    if (p + n == 0 || n < p) return 0;
    return one_minus_entropy(p, n);
}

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
static void set_count(sift_opts_t *o, int letter, const char *arg) {
    double x = option_number(letter, arg, 0, HUGE_VAL);
    if (x >= 1.0)
        o->nfeats = x >= (double)INT_MAX ? INT_MAX : (int)x;
    else {
        o->pfeats = x;
        o->nfeats = 0;
    }
}

// -k: a threshold on the metric, or g and the p of a gain threshold.
static void set_keep(sift_opts_t *o, const char *arg) {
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
            o->best = 1;
            set_count(o, c, optarg);
            break;
        case 'd':
            o->best = 0;
            set_count(o, c, optarg);
            break;
        case 'k':
            set_keep(o, optarg);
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

// Ranking.

// A class weight truncated to an integer, kept within the range of int.
static int truncated(ex_count_t w) {
    if (!(w > (ex_count_t)INT_MIN)) return w != w ? 0 : INT_MIN;
    if (w >= (ex_count_t)INT_MAX) return INT_MAX;
    return (int)w;
}

static int symbol_pair_lt(const void *x, const void *y) {
    double a = static_cast<const symbol_pair_t *>(x)->val;
    double b = static_cast<const symbol_pair_t *>(y)->val;
    if (a < b) return 1;
    if (a > b) return -1;
    return 0;
}

// The class with the smallest weight (the first of equal ones), or the first class.
static symbol_t *positive_class(ex_count_t *P, ex_count_t *total, DATA *data) {
    int nc = n_classes();
    count_classes(data);
    const ex_count_t *class_wt = Class_counts;
    *total = 0;
    for (int k = 0; k < nc; k++) *total += class_wt[k];
    int best = 0;
    if (!Given_class_ordering)
        for (int k = 1; k < nc; k++)
            if (class_wt[k] < class_wt[best]) best = k;
    *P = nc > 0 ? class_wt[best] : 0;
    return class_of_index(best);
}

// The number of retained words, within 0 .. N_pairs.
static int retained_count(const sift_opts_t *o) {
    long m;
    if (o->nfeats != 0)
        m = o->nfeats;
    else if (o->pfeats > 0)
        m = (long)(N_pairs * o->pfeats + 0.5);
    else
        for (m = 0; m < N_pairs && Symbol_pair[m].val >= o->threshold; m++) {
        }
    if (!o->best) m = N_pairs - m;
    if (m < 0) m = 0;
    if (m > N_pairs) m = N_pairs;
    return (int)m;
}

// The retained words with their scores and counts, best first.
static void print_retained() {
    printf("// %d retained features:\n", Maxfeat);
    for (int i = 0; i < Maxfeat; i++) {
        symbol_pair_t *sp = &Symbol_pair[i];
        printf("// %10g (%g/%g) %s\n", sp->val, sp->p, sp->n, sp->w->name);
    }
}

static void init_filtering(DATA *data, sift_opts_t *o) {
    ex_count_t P, total;
    symbol_t *pos = positive_class(&P, &total, data);
    if (n_fields() != 1 || !set_field(0))
        fatal("word-sift only works on with one set-valued attribute");
    compute_field_stats(pos, 0, data);
    ex_count_t N = total - P;
    double base_info = information(P, N);
    if (o->compute_threshold)
        o->threshold = o->gainp * (base_info - information((ex_count_t)o->gainp, 0));
    N_pairs = n_visited_symbols();
    Symbol_pair =
        static_cast<symbol_pair_t *>(safe_calloc(N_pairs > 0 ? N_pairs : 1, sizeof(symbol_pair_t)));
    for (int i = 0; i < N_pairs; i++) {
        symbol_pair_t *sp = &Symbol_pair[i];
        sp->w = visited_symbol(i);
        sp->val = Filter_f(sp->w, truncated(P), truncated(N), base_info);
        pos_field_stat(sp->w, &sp->p, &sp->n);
    }
    qsort(Symbol_pair, N_pairs, sizeof(symbol_pair_t), symbol_pair_lt);
    for (int i = 0; i < N_pairs; i++) Symbol_pair[i].w->index = i;
    Maxfeat = retained_count(o);
    TRACE(LONG, print_retained());
}

// The rank of a ranked word, or -1 for a word that was not ranked (one met only in the test
// examples keeps its value index, which is no rank).
static inline int rank_of(const symbol_t *s) {
    int r = s->index;
    return r >= 0 && r < N_pairs && Symbol_pair[r].w == s ? r : -1;
}

static inline int retained(const symbol_t *s) {
    int r = rank_of(s);
    return r >= 0 && r < Maxfeat;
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
            if (retained(w[k])) line[2 * w[k]->index] = 't';
        fwrite(line, 1, 2 * (size_t)Maxfeat, fp);
        for (int k = 0; k < vmax(v->u.set); k++)
            if (retained(w[k])) line[2 * w[k]->index] = 'f';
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
        if (!retained(w[k])) w[k] = Deleted;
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
    Filter_f = symbol_frequency;
    Deleted = intern("___");
    set_trace_level(1);
    parse_options(argc, argv, &o);
    const char *stem = take_stem(argc, argv);
    DATA *data = load_stem_data(stem, o.use_stdin), *test = nullptr;
    if (stem && !o.use_stdin) test = optional_test(add_ext(stem, ".test"));
    if (!data || vmax(data) == 0) fatal("no examples");
    init_filtering(data, &o);
    // Without a stem the output is named after "foo.names", with or without -4.
    std::string out = stem ? stem : "foo.names";
    if (o.c4_output) create_c4_names(out + "_f.names");
    filter_data(data, out + "_f.data", o.c4_output);
    if (test) filter_data(test, out + "_f.test", o.c4_output);
    return run_status();
}
