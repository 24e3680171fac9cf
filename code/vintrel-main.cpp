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
#include <list>
#include <string>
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
#include "progress.h"
#include "settings.h"
#include "tune.h"
#include "ensemble.h"
#include "reset.h"
#include "fit_threads.h"

const char *Program = "vintrel";

// The help line of the option of the settings table with the given letter, from its entry:
// "  -X#: what (default D)" for a number, "  -X order: what: the words (default W)" for the
// class ordering, "  -X: what" for a switch. Made before main and kept for the process.
static const char *setting_help(int letter, const char *what) {
    static std::list<std::string> lines;
    const setting_t &t = Learner_settings[option_setting(letter)];
    std::string line = std::string("  -") + (char)letter;
    if (t.use == OPTION_SWITCH) {
        line += std::string(": ") + what;
    } else if (t.order_value) {
        line += std::string(" order: ") + what + ": " + word_list(Class_ordering_words) +
                " (default " + class_ordering_name((order_t)t.default_number) + ")";
    } else {
        char value[40];
        snprintf(value, sizeof value, " (default %g)", t.default_number);
        line += std::string("#: ") + what + value;
    }
    lines.push_back(line);
    return lines.back().c_str();
}

const char *Help_str[] = {
    "syntax: vintrel [options] stem",
    "   learn a ruleset from stem.names and stem.data",
    "   and write it to stem.hyp",
    "",
    "options are:",
    "  -v#: set trace level to #",
    "  -s: read data from stdin (default: from stem.data)",
    "  -g file: read the grammar from file (default: stem.gram, if there is one)",
    setting_help('a', "class order"),
    setting_help('O', "number of optimization passes"),
    setting_help('S', "no simplification: neither pruning nor optimization"),
    setting_help('D', "bits the description length may rise above its best"),
    setting_help('F', "fewest positive examples a rule must cover"),
    setting_help('M', "score candidates on a sample of # examples, 0 for all"),
    setting_help('I', "factor on the description length of the rules"),
    "  -L#: loss ratio: cost of a false positive over a false negative (default 1)",
    "  -! n|s|ns: also form negated conditions: != (n), !~ (s) or both",
    setting_help('A', "add redundant conditions to the rules"),
    "  -R: randomize operation",
    "  -k#: #-fold cross-validation instead of stem.hyp (0: leave-one-out)",
    "  -j#: run the folds of -k in up to # processes (default 1)",
    "  -C: choose -a, -S, -! n and -D by 5-fold cross-validation on the data",
    "  -B#: learn up to # boosted rulesets and write them to stem.ens",
    "  -t: also test the ruleset on stem.test",
    "  -E: also write the extended ruleset to stem.ext.hyp",
    "  -T#: search with # threads (default: one per core; 1 with -j above 1)",
    nullptr};

// ---- option values ----

// Negated conditions: n for != on symbolic attributes, s for !~ on set-valued ones.
static void parse_negations(const char *text) {
    static const char *const words[] = {"n", "s", "ns", "sn", nullptr};
    option_word('!', text, words);
    if (strchr(text, 'n')) Eq_negations = 1;
    if (strchr(text, 's')) Set_negations = 1;
}

// An option that sets one entry of the settings table, as its value (in the entry's range) or
// as a switch; 0 for any other letter.
static int set_by_table(int c, const char *word) {
    int i = option_setting(c);
    if (i < 0) return 0;
    const setting_t &t = Learner_settings[i];
    if (t.use == OPTION_SWITCH)
        *t.int_value = (int)(t.default_number == t.low ? t.high : t.low);
    else if (t.order_value)
        *t.order_value = Class_orderings[option_word(c, word, Class_ordering_words)];
    else if (t.int_value)
        *t.int_value = option_int(c, word, (int)t.low, (int)t.high);
    else
        *t.double_value = option_number(c, word, t.low, t.high);
    return 1;
}

// ---- the run ----

struct run_t {
    const char *stem = nullptr;
    const char *grammar_file = nullptr; // given by -g; else stem.gram, silent when missing
    int use_stdin = 0, folds = -1, test = 0, extend = 0, randomized = 0, jobs = 1;
    int tune = 0, boost = 0;    // -C, and -B's number of rulesets
    tune_spec_t tune_spec = {}; // the grammar to load again while choosing the settings
    int threads = 0;            // given by -T; else one per core, or 1 in worker processes
    unsigned seed = 1;          // the random generator's seed at the start of learning
};

static void print_settings(const run_t *run) {
    TRACE(LONG, printf("// settings:\n"), fprint_settings(stdout),
          printf("//   %-20s%d\n", "randomized", run->randomized),
          printf("//   %-20s%d\n", "folds", run->folds));
}

static void parse_options(int argc, char **argv, run_t *run) {
    for (int c; (c = get_option(argc, argv, "v:sg:a:O:SD:F:M:I:L:!:ARk:j:tEhCB:T:")) != -1;) {
        switch (c) {
        case 'v':
            option_trace_level(optarg);
            break;
        case 's':
            run->use_stdin = 1;
            break;
        case 'g':
            run->grammar_file = optarg;
            break;
        case 'L':
            set_loss_ratio(option_positive(c, optarg));
            break;
        case '!':
            parse_negations(optarg);
            break;
        case 'R':
            // The seed is drawn once, so that every fold of a cross-validation starts from it.
            randomize();
            run->seed = (unsigned)random();
            run->randomized = 1;
            break;
        case 'k':
            run->folds = option_int(c, optarg, 0, INT_MAX);
            if (run->folds == 1)
                fatal("option -k needs 0 (one fold per example) or at least 2 folds, not 1");
            break;
        case 'j':
            run->jobs = option_int(c, optarg, 0, INT_MAX);
            if (run->jobs == 0) fatal("option -j needs at least 1 process, not 0");
            break;
        case 't':
            run->test = 1;
            break;
        case 'T':
            run->threads = option_int(c, optarg, 1, 1024);
            break;
        case 'E':
            run->extend = 1;
            break;
        case 'C':
            run->tune = 1;
            break;
        case 'B':
            run->boost = option_int(c, optarg, 1, 10000);
            break;
        default:
            if (!set_by_table(c, optarg)) other_option(c);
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
static run_start_t Fold_start;
static concept_t *Fold_hyp = nullptr;
static ensemble_t *Fold_ens = nullptr; // with -B
static const run_t *Fold_run;

// With -C the settings are chosen on the fold's training part alone; the inner runs use the
// workers only when the folds do not.
static void train_fold(DATA *train) {
    restore_run_start(Fold_start);
    release_concept(Fold_hyp);
    release_ensemble(Fold_ens);
    Fold_hyp = nullptr;
    Fold_ens = nullptr;
    if (Fold_run->boost) {
        Fold_ens = boost(train, Fold_run->boost, Fold_start);
        return;
    }
    if (Fold_run->tune) {
        tune_spec_t spec = Fold_run->tune_spec;
        if (Fold_run->jobs > 1) spec.jobs = 1;
        tune_settings(train, Fold_start, spec);
    }
    Fold_hyp = model(train);
}

static double test_fold(DATA *holdout) {
    return Fold_ens ? ensemble_error_rate(Fold_ens, holdout) : error_rate(Fold_hyp, holdout);
}

// Stratified cross-validation of the learner on data with folds folds (0: one per example).
// With jobs above 1 the folds run in worker processes, each forked from this state.
static void cross_validate_learner(const run_t *run, DATA *data) {
    int n = vmax(data);
    if (n < 2) fatal("cross-validation needs at least 2 examples, not %d", n);
    Fold_start = save_run_start(run->seed);
    Fold_run = run;
    cross_validate_jobs(run->folds, data, train_fold, test_fold, run->jobs);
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

static DATA *test_examples(const run_t *run) {
    DATA *test = ld_data(add_ext(run->stem, ".test"));
    if (!test || vmax(test) == 0) fatal("no test examples");
    return test;
}

// Learns once from data, writes stem.hyp (and with -E stem.ext.hyp) and with -t tests the
// ruleset on stem.test. The files are committed only once everything else has succeeded (the
// test examples read, standard output written), so a failed run leaves the old files.
static void learn(const run_t *run, DATA *data) {
    if (run->tune) tune_settings(data, save_run_start(run->seed), run->tune_spec);
    settings_snapshot_t as_given = snapshot_settings();
    start_status_line();
    concept_t *c = model(data);
    list_hypothesis(c);
    const char *hyp_file = add_ext(run->stem, ".hyp");
    const char *ext_file = add_ext(run->stem, ".ext.hyp");
    FILE *out = open_output_or_die(hyp_file);
    FILE *ext = run->extend ? open_output_or_die(ext_file) : nullptr;
    fshow_concept(out, c);
    if (ext) {
        // Extending grows rules as learning did, by the value function the options chose.
        restore_settings(as_given);
        extend_rules(ext, c, data);
    }
    double test_error = 0;
    if (run->test) test_error = error_rate(c, test_examples(run));
    check_stdout();
    // Both files are complete before either replaces its old version.
    FILE *files[] = {out, ext};
    std::string hyp_what = std::string("concept file ") + hyp_file;
    const char *whats[] = {hyp_what.c_str(), ext_file};
    commit_outputs(files, whats, ext ? 2 : 1);
    if (run->test) printf("Error rate on test data is %g%%\n", 100.0 * test_error);
}

// Boosts on data and writes stem.ens, committed as learn commits stem.hyp; with -t the
// ensemble is tested on stem.test.
static void learn_ensemble(const run_t *run, DATA *data) {
    ensemble_t *e = boost(data, run->boost, save_run_start(run->seed));
    TRACE(SUMM, printf("Learned an ensemble of %d rulesets\n", (int)e->members.size()));
    const char *file = add_ext(run->stem, ".ens");
    FILE *out = open_output(file);
    if (!out) fatal("can't open ensemble file %s for write: %s", file, strerror(errno));
    fshow_ensemble(out, e);
    double test_error = run->test ? ensemble_error_rate(e, test_examples(run)) : 0;
    check_stdout();
    commit_output(out, "ensemble file");
    if (run->test) printf("Error rate on test data is %g%%\n", 100.0 * test_error);
}

int main(int argc, char **argv) {
    run_t run;
    reset_library(); // a fresh run, as every run in a process that learns more than once starts
    set_trace_level(1);
    parse_options(argc, argv, &run);
    N_threads = run.threads ? run.threads : run.folds >= 0 && run.jobs > 1 ? 1 : available_cores();
    Worker_threads = run.threads ? run.threads : 1;
    run.stem = require_stem(argc, argv);
    print_settings(&run);
    if (run.folds >= 0 && (run.test || run.extend)) warning("-t and -E have no effect with -k");
    if (run.tune && run.boost) fatal("-C and -B cannot be used together");
    if (run.boost && run.extend && run.folds < 0) warning("-E has no effect with -B");
    if (run.grammar_file) require_readable("grammar file", run.grammar_file);
    if (run.test && run.folds < 0) require_readable("test file", add_ext(run.stem, ".test"));
    DATA *data = load_stem_data(run.stem, run.use_stdin);
    if (!data || vmax(data) == 0) fatal("no examples");
    int is_default = run.grammar_file == nullptr;
    const char *gram = is_default ? add_ext(run.stem, ".gram") : run.grammar_file;
    if (!ld_grammar(gram, is_default, data)) fatal("no complete grammar to learn with");
    run.tune_spec.grammar_file = gram;
    run.tune_spec.grammar_is_default = is_default;
    run.tune_spec.jobs = run.jobs;
    srandom(run.seed);
    if (run.folds >= 0)
        cross_validate_learner(&run, data);
    else if (run.boost)
        learn_ensemble(&run, data);
    else
        learn(&run, data);
    return run_status();
}
