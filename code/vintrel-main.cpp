// vintrel: learns a ruleset from stem.names and stem.data (or standard input) with the grammar
// stem.gram (or the one -g names, completed from the schema), and writes it to stem.hyp; with
// -k it estimates the learner's error rate by stratified cross-validation instead. Every option
// sets one of the learner's process-wide settings; a value that does not parse wholly, or lies
// outside the setting's range, ends the run before anything is read or written.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <vector>
#include "error.h"
#include "mainaux.h"
#include "trace.h"
#include "time.h"
#include "gram.h"
#include "gramaux.h"
#include "lex.h"
#include "mdb_names.h"
#include "mdb_load.h"
#include "mdb_count.h"
#include "concept.h"
#include "value.h"
#include "mdl.h"
#include "fit.h"
#include "model.h"
#include "add-redundancy.h"
#include "extend-rules.h"
#include "crossval.h"
#include "fit_threads.h"

const char *Program = "vintrel";
const char *Help_str[] = {
    "syntax: vintrel [options] stem",
    "   learn a ruleset from stem.names and stem.data",
    "   and write it to stem.hyp",
    "",
    "options are:",
    "  -v#: set trace level to #",
    "  -s: read data from stdin (default: from stem.data)",
    "  -g file: read the grammar from file (default: stem.gram, if there is one)",
    "  -a order: class order: given, mdl, freq, decfreq or unordered (default freq)",
    "  -O#: number of optimization passes (default 2)",
    "  -S: no simplification: neither pruning nor optimization",
    "  -D#: bits the description length may rise above its best (default 64)",
    "  -F#: fewest positive examples a rule must cover (default 1)",
    "  -M#: score candidates on a sample of # examples, 0 for all (default 0)",
    "  -I#: factor on the description length of the rules (default 1)",
    "  -L#: loss ratio: cost of a false positive over a false negative (default 1)",
    "  -! n|s|ns: also form negated conditions: != (n), !~ (s) or both",
    "  -A: add redundant conditions to the rules",
    "  -R: randomize operation",
    "  -k#: #-fold cross-validation instead of stem.hyp (0: leave-one-out)",
    "  -j#: run the folds of -k in up to # processes (default 1)",
    "  -t: also test the ruleset on stem.test",
    "  -E: also write the extended ruleset to stem.ext.hyp",
    "  -T#: search with # threads (default: one per core; 1 with -j above 1)",
    nullptr};

// The learner's settings as the options leave them. Learning changes some of them for the rest
// of the process (redundancy installs its own value function), so cross-validation puts them
// back before every fold.
struct settings_t {
    order_t class_ordering;
    int optimizations, simplify, min_coverage, max_sample;
    double max_decompression, mdl_theory_factor, fp_cost, fn_cost;
    int eq_negations, set_negations, add_redundancy, force_independent_rules;
    value_f value_function;
};

static void save_settings(settings_t *s) {
    *s = {Class_ordering,
          Optimizations,
          Simplify,
          Min_coverage,
          Max_sample,
          Max_decompression,
          MDL_theory_factor,
          FP_cost,
          FN_cost,
          Eq_negations,
          Set_negations,
          Add_redundancy,
          Force_independent_rules,
          Value_function};
}

static void restore_settings(const settings_t *s) {
    Class_ordering = s->class_ordering;
    Optimizations = s->optimizations;
    Simplify = s->simplify;
    Min_coverage = s->min_coverage;
    Max_sample = s->max_sample;
    Max_decompression = s->max_decompression;
    MDL_theory_factor = s->mdl_theory_factor;
    FP_cost = s->fp_cost;
    FN_cost = s->fn_cost;
    Eq_negations = s->eq_negations;
    Set_negations = s->set_negations;
    Add_redundancy = s->add_redundancy;
    Force_independent_rules = s->force_independent_rules;
    Value_function = s->value_function;
}

// ---- option values ----

struct ordering_name_t {
    const char *name;
    order_t order;
};
static const ordering_name_t Orderings[] = {{"given", GIVEN},
                                            {"mdl", MDL},
                                            {"freq", INCFREQ},
                                            {"decfreq", DECFREQ},
                                            {"unordered", UNORDERED}};

static order_t parse_ordering(const char *text) {
    for (const ordering_name_t &o : Orderings)
        if (strcmp(text, o.name) == 0) return o.order;
    fatal("unknown class ordering '%s' (given, mdl, freq, decfreq or unordered)", text);
}

static const char *ordering_name(order_t order) {
    for (const ordering_name_t &o : Orderings)
        if (o.order == order) return o.name;
    return "?";
}

// A whole decimal number of 0 or more that fits an int.
static int parse_count(int letter, const char *text) {
    char *end;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (end == text || *end || errno || v < 0 || v > INT_MAX || strspn(text, "0123456789") == 0)
        fatal("option -%c needs a whole number of 0 or more, not '%s'", letter, text);
    return (int)v;
}

// A finite decimal number (no hexadecimal, inf or nan words) of 0 or more, or above 0.
static double parse_number(int letter, const char *text, int positive) {
    char *end;
    errno = 0;
    double v = strtod(text, &end);
    bool plain = strspn(text, "0123456789.eE+-") == strlen(text);
    if (end == text || *end || errno || !plain || v < 0 || (positive && v == 0))
        fatal("option -%c needs a %s number, not '%s'", letter,
              positive ? "positive" : "non-negative", text);
    return v;
}

// Negated conditions: n for != on symbolic attributes, s for !~ on set-valued ones.
static void parse_negations(const char *text) {
    if (!*text || strspn(text, "ns") != strlen(text))
        fatal("option -! takes n, s or ns, not '%s'", text);
    if (strchr(text, 'n')) Eq_negations = 1;
    if (strchr(text, 's')) Set_negations = 1;
}

// The loss ratio L weighs a false positive L times a false negative; the two costs keep the
// sum 2 that they have at the default ratio 1, so description lengths stay on one scale.
static void set_loss_ratio(double l) {
    FP_cost = 2 * l / (1 + l);
    FN_cost = 2 / (1 + l);
}

// ---- the run ----

struct run_t {
    const char *stem = nullptr;
    const char *grammar_file = nullptr; // given by -g; else stem.gram, silent when missing
    int use_stdin = 0, folds = -1, test = 0, extend = 0, randomized = 0, jobs = 1;
    int threads = 0;   // given by -T; else one per core, or 1 in worker processes
    unsigned seed = 1; // the random generator's seed at the start of learning
};

static void print_settings(const run_t *run) {
    TRACE(LONG, printf("// settings:\n"),
          printf("//   %-20s%s\n", "Class_ordering", ordering_name(Class_ordering)),
          printf("//   %-20s%d\n", "Optimizations", Optimizations),
          printf("//   %-20s%d\n", "Simplify", Simplify),
          printf("//   %-20s%g\n", "Max_decompression", Max_decompression),
          printf("//   %-20s%d\n", "Min_coverage", Min_coverage),
          printf("//   %-20s%d\n", "Max_sample", Max_sample),
          printf("//   %-20s%g\n", "MDL_theory_factor", MDL_theory_factor),
          printf("//   %-20s%g\n", "FP_cost", FP_cost),
          printf("//   %-20s%g\n", "FN_cost", FN_cost),
          printf("//   %-20s%d\n", "Eq_negations", Eq_negations),
          printf("//   %-20s%d\n", "Set_negations", Set_negations),
          printf("//   %-20s%d\n", "Add_redundancy", Add_redundancy),
          printf("//   %-20s%d\n", "randomized", run->randomized),
          printf("//   %-20s%d\n", "folds", run->folds));
}

static void parse_options(int argc, char **argv, run_t *run) {
    for (int c; (c = get_option(argc, argv, "v:sg:a:O:SD:F:M:I:L:!:ARk:j:tET:h")) != -1;) {
        switch (c) {
        case 'v':
            set_trace_level(atoi(optarg));
            break;
        case 's':
            run->use_stdin = 1;
            break;
        case 'g':
            run->grammar_file = optarg;
            break;
        case 'a':
            Class_ordering = parse_ordering(optarg);
            break;
        case 'O':
            Optimizations = parse_count(c, optarg);
            break;
        case 'S':
            Simplify = 0;
            break;
        case 'D':
            Max_decompression = parse_number(c, optarg, 0);
            break;
        case 'F':
            Min_coverage = parse_count(c, optarg);
            break;
        case 'M':
            Max_sample = parse_count(c, optarg);
            break;
        case 'I':
            MDL_theory_factor = parse_number(c, optarg, 0);
            break;
        case 'L':
            set_loss_ratio(parse_number(c, optarg, 1));
            break;
        case '!':
            parse_negations(optarg);
            break;
        case 'A':
            Add_redundancy = 1;
            break;
        case 'R':
            // The seed is drawn once, so that every fold of a cross-validation starts from it.
            randomize();
            run->seed = (unsigned)random();
            run->randomized = 1;
            break;
        case 'k':
            run->folds = parse_count(c, optarg);
            if (run->folds == 1)
                fatal("option -k needs 0 (one fold per example) or at least 2 folds, not 1");
            break;
        case 'j':
            run->jobs = parse_count(c, optarg);
            if (run->jobs == 0) fatal("option -j needs at least 1 process, not 0");
            break;
        case 't':
            run->test = 1;
            break;
        case 'T':
            run->threads = parse_count(c, optarg);
            if (run->threads == 0) fatal("option -T needs at least 1 thread, not 0");
            break;
        case 'E':
            run->extend = 1;
            break;
        default:
            other_option(c);
        }
    }
}

// A file named on the command line (or implied by -t) must be readable before anything is
// learned or written.
static void require_readable(const char *what, const char *file) {
    FILE *fp = open_for_reading(file);
    if (!fp) fatal("can't open %s %s: %s", what, file, strerror(errno));
    fclose(fp);
}

// ---- cross-validation ----

// What every fold starts from: the settings after option parsing, the class order of the
// names file and the random generator's seed, as a fresh run on the fold's training part
// would. The grammar, loaded and indexed from the whole dataset, is shared by the folds.
struct fold_start_t {
    settings_t settings;
    std::vector<atom_t> classes;
    unsigned seed;
};
static fold_start_t Fold_start;
static concept_t *Fold_hyp = nullptr;

static void save_fold_start(unsigned seed) {
    save_settings(&Fold_start.settings);
    int nc = Classes ? vmax(Classes) : 0;
    Fold_start.classes.assign(vbase<atom_t>(Classes), vbase<atom_t>(Classes) + nc);
    Fold_start.seed = seed;
}

// Learning reorders the class list and renumbers the class symbols; this undoes both.
static void restore_fold_start() {
    restore_settings(&Fold_start.settings);
    for (size_t i = 0; i < Fold_start.classes.size(); i++) {
        atom_t *a = vref(atom_t, Classes, (int)i);
        *a = Fold_start.classes[i];
        a->nom->index = (int32_t)i;
    }
    srandom(Fold_start.seed);
}

static void train_fold(DATA *train) {
    restore_fold_start();
    release_concept(Fold_hyp);
    Fold_hyp = model(train);
}

static double test_fold(DATA *holdout) {
    return error_rate(Fold_hyp, holdout);
}

// Stratified cross-validation of the learner on data with folds folds (0: one per example).
// With jobs above 1 the folds run in worker processes, each forked from this state.
static void cross_validate_learner(int folds, DATA *data, unsigned seed, int jobs) {
    int n = vmax(data);
    if (n < 2) fatal("cross-validation needs at least 2 examples, not %d", n);
    save_fold_start(seed);
    cross_validate_jobs(folds, data, train_fold, test_fold, jobs);
}

// ---- learning once ----

static void list_hypothesis(concept_t *c) {
    TRACE(SUMM, printf("Learned hypothesis:\n"), fprint_concept(stdout, c));
}

static FILE *open_output_or_die(const char *file) {
    FILE *fp = open_output(file);
    if (!fp) fatal("can't open concept file %s for write: %s", file, strerror(errno));
    return fp;
}

// Learns once from data, writes stem.hyp (and with -E stem.ext.hyp) and with -t tests the
// ruleset on stem.test. The files are committed only once everything else has succeeded (the
// test examples read, standard output written), so a failed run leaves the old files.
static void learn(const run_t *run, DATA *data) {
    settings_t as_given;
    save_settings(&as_given);
    concept_t *c = model(data);
    list_hypothesis(c);
    const char *hyp_file = add_ext(run->stem, ".hyp");
    const char *ext_file = add_ext(run->stem, ".ext.hyp");
    FILE *out = open_output_or_die(hyp_file);
    FILE *ext = run->extend ? open_output_or_die(ext_file) : nullptr;
    fshow_concept(out, c);
    if (ext) {
        // Extending grows rules as learning did, by the value function the options chose.
        restore_settings(&as_given);
        extend_rules(ext, c, data);
    }
    double test_error = 0;
    if (run->test) {
        DATA *test = ld_data(add_ext(run->stem, ".test"));
        if (!test || vmax(test) == 0) fatal("no test examples");
        test_error = error_rate(c, test);
    }
    check_stdout();
    commit_output(out, "concept file");
    if (ext) commit_output(ext, ext_file);
    if (run->test) printf("Error rate on test data is %g%%\n", 100.0 * test_error);
}

int main(int argc, char **argv) {
    run_t run;
    set_trace_level(1);
    parse_options(argc, argv, &run);
    N_threads = run.threads ? run.threads : run.folds >= 0 && run.jobs > 1 ? 1 : available_cores();
    run.stem = require_stem(argc, argv);
    warn_unused_args(argc, argv);
    print_settings(&run);
    if (run.folds >= 0 && (run.test || run.extend)) warning("-t and -E have no effect with -k");
    if (run.grammar_file) require_readable("grammar file", run.grammar_file);
    if (run.test && run.folds < 0) require_readable("test file", add_ext(run.stem, ".test"));
    DATA *data = load_stem_data(run.stem, run.use_stdin);
    if (!data || vmax(data) == 0) fatal("no examples");
    int is_default = run.grammar_file == nullptr;
    const char *gram = is_default ? add_ext(run.stem, ".gram") : run.grammar_file;
    if (!ld_grammar(gram, is_default, data)) fatal("no complete grammar to learn with");
    srandom(run.seed);
    if (run.folds >= 0)
        cross_validate_learner(run.folds, data, run.seed, run.jobs);
    else
        learn(&run, data);
    return 0;
}
