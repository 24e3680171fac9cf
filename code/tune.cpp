// Settings chosen by inner cross-validation. The grid is fixed (class ordering, simplification,
// != conditions, the description-length slack); every point is scored on the same inner folds,
// each inner run a fresh run from the run start with the point's settings applied, so that the
// scores do not depend on the order the runs are made in, nor on the worker processes they run
// in. The != conditions live in the grammar: the points with them are scored in a batch of
// their own, after the grammar has been loaded again with them.
#include "tune.h"
#include <math.h>
#include <stdio.h>
#include <string.h>
#include "concept.h"
#include "crossval.h"
#include "error.h"
#include "fit.h"
#include "gram.h"
#include "gramaux.h"
#include "jobs.h"
#include "mdb_count.h"
#include "mdb_names.h"
#include "mdb_util.h"
#include "model.h"
#include "trace.h"

namespace {

const order_t Grid_orders[] = {INCFREQ, GIVEN, MDL, UNORDERED};

// The setting of the run start by its name in the settings table.
double start_value(const settings_snapshot_t &start, const char *name) {
    int i = setting_index(name);
    return i < 0 ? 0 : start.number[(size_t)i];
}

// The inner cross-validation of one batch of points: task t is fold t % folds of point
// batch[t / folds].
struct inner_cv_t {
    DATA *arranged;
    int folds;
    const run_start_t *start;
    const std::vector<grid_point_t> *points;
    std::vector<int> batch;
    DATA *train_part, *holdout;
};

double inner_run(int t, void *context) {
    inner_cv_t *cv = static_cast<inner_cv_t *>(context);
    restore_run_start(*cv->start);
    apply_grid_point((*cv->points)[(size_t)cv->batch[(size_t)(t / cv->folds)]]);
    ith_stratified_partition(cv->arranged, t % cv->folds, cv->folds, cv->train_part, cv->holdout);
    concept_t *c = model(cv->train_part);
    double err = error_rate(c, cv->holdout) * 100.0;
    release_concept(c);
    return err;
}

// ld_grammar of the tuned run's grammar file or text (neither: the defaults).
static int load_grammar_of(const tune_spec_t &spec, DATA *data) {
    if (!spec.grammar_text && spec.grammar_file)
        return ld_grammar(spec.grammar_file, spec.grammar_is_default, data);
    if (!spec.grammar_text) return ld_grammar((FILE *)nullptr, nullptr, data);
    FILE *fp = fmemopen((void *)spec.grammar_text->data(), spec.grammar_text->size(), "r");
    if (!fp) fatal("cannot read the grammar text");
    int ok = ld_grammar(fp, spec.grammar_file, data);
    fclose(fp);
    return ok;
}

// Loads the grammar from data with or without != conditions; returns its number of rules.
int load_grammar(const tune_spec_t &spec, DATA *data, int eq_negations) {
    int saved = Eq_negations;
    Eq_negations = eq_negations;
    if (!load_grammar_of(spec, data)) fatal("no complete grammar to learn with");
    Eq_negations = saved;
    return vmax(Grammar);
}

// Scores the points of cv->batch, whose grammar is loaded.
void score_batch(inner_cv_t *cv, const tune_spec_t &spec, std::vector<grid_score_t> *scores) {
    int n_tasks = (int)cv->batch.size() * cv->folds;
    std::vector<double> errs((size_t)n_tasks);
    int level = trace_level();
    set_trace_level(0);
    run_tasks(n_tasks, spec.jobs, inner_run, cv, errs.data(), "inner cross-validation run");
    set_trace_level(level);
    for (size_t b = 0; b < cv->batch.size(); b++) {
        double *v = errs.data() + b * (size_t)cv->folds, tot = 0;
        for (int i = 0; i < cv->folds; i++) tot += v[i];
        (*scores)[(size_t)cv->batch[b]] = {tot / cv->folds, std_err(v, tot, cv->folds)};
    }
}

// The point of lowest error; among equal errors the nearest to the start, then the first.
int best_point(const std::vector<grid_point_t> &grid, const std::vector<grid_score_t> &scores,
               const settings_snapshot_t &start) {
    int best = 0;
    for (int k = 1; k < (int)grid.size(); k++) {
        double e = scores[(size_t)k].error, b = scores[(size_t)best].error;
        if (e < b || (e == b && grid_point_distance(grid[(size_t)k], start) <
                                    grid_point_distance(grid[(size_t)best], start)))
            best = k;
    }
    return best;
}

// The point whose score point k takes: itself, or the measured point it learns alike.
int measured_point(const std::vector<int> &twin, int k) {
    while (twin[(size_t)k] >= 0) k = twin[(size_t)k];
    return k;
}

void print_table(const std::vector<grid_point_t> &grid, const std::vector<grid_score_t> &scores,
                 const std::vector<int> &twin, int chosen) {
    for (size_t k = 0; k < grid.size(); k++) {
        printf("//   %-28s %6.2f%% +/- %.2f%%", grid_point_options(grid[k]).c_str(),
               scores[k].error, scores[k].std_err);
        if (twin[k] >= 0)
            printf("  (learns as %s)",
                   grid_point_options(grid[(size_t)measured_point(twin, (int)k)]).c_str());
        printf("\n");
    }
    printf("// chosen: %s\n", grid_point_options(grid[(size_t)chosen]).c_str());
    fflush(stdout);
}

// Whether ordering by increasing frequency leaves the classes of data in the run start's order,
// so that the points of the two orderings learn alike. (Not asked where ordering would warn
// about the loss ratio.)
bool freq_order_is_given(DATA *data, const run_start_t &start) {
    restore_run_start(start);
    if ((FN_cost != 1 || FP_cost != 1) && n_classes() != 2) return false;
    Class_ordering = INCFREQ;
    count_classes(data);
    reorder_classes(data);
    bool same = true;
    for (size_t i = 0; i < start.classes.size(); i++)
        same = same && vref(atom_t, Classes, (int)i)->nom == start.classes[i].nom;
    restore_run_start(start);
    return same;
}

// The same question for every inner training part and for data.
bool freq_order_is_given_everywhere(inner_cv_t *cv, DATA *data) {
    int level = trace_level();
    set_trace_level(0);
    bool same = freq_order_is_given(data, *cv->start);
    for (int i = 0; i < cv->folds && same; i++) {
        ith_stratified_partition(cv->arranged, i, cv->folds, cv->train_part, cv->holdout);
        same = freq_order_is_given(cv->train_part, *cv->start);
    }
    set_trace_level(level);
    return same;
}

// The number of inner folds for n examples, with the warning when there are too few.
int inner_folds(int folds, int n) {
    if (n < folds) {
        warning("%d examples for %d inner folds; using %d", n, folds, n);
        folds = n;
    }
    return folds;
}

} // namespace

std::vector<grid_point_t> tune_grid() {
    std::vector<grid_point_t> grid;
    for (order_t o : Grid_orders)
        for (int simplify : {1, 0})
            for (int neg : {0, 1})
                for (double d : {64.0, 32.0}) grid.push_back({o, simplify, neg, d});
    return grid;
}

std::string grid_point_options(const grid_point_t &p) {
    char buf[96];
    snprintf(buf, sizeof buf, "-a %s%s%s -D %g", class_ordering_name(p.order),
             p.simplify ? "" : " -S", p.eq_negations ? " -! n" : "", p.max_decompression);
    return buf;
}

int grid_point_distance(const grid_point_t &p, const settings_snapshot_t &start) {
    return (p.order != (order_t)start_value(start, "Class_ordering")) +
           (p.simplify != (int)start_value(start, "Simplify")) +
           (p.eq_negations != (int)start_value(start, "Eq_negations")) +
           (p.max_decompression != start_value(start, "Max_decompression"));
}

void apply_grid_point(const grid_point_t &p) {
    Class_ordering = p.order;
    Simplify = p.simplify;
    Eq_negations = p.eq_negations;
    Max_decompression = p.max_decompression;
}

int tune_settings(DATA *data, const run_start_t &start, const tune_spec_t &spec,
                  std::vector<grid_score_t> *scores_out) {
    int n = vmax(data);
    if (n < 2) {
        warning("%d examples are too few to choose settings by cross-validation", n);
        restore_run_start(start);
        return -1;
    }
    std::vector<grid_point_t> grid = tune_grid();
    std::vector<grid_score_t> scores(grid.size());
    inner_cv_t cv;
    cv.folds = inner_folds(spec.folds, n);
    cv.start = &start;
    cv.points = &grid;
    TRACE(SUMM, printf("// choosing settings by %d-fold cross-validation on %d examples:\n",
                       cv.folds, n));
    // The arrangement is made on a copy, from the run's seed, so that data keeps its order.
    cv.arranged = new_data(n);
    for (int i = 0; i < n; i++) ext_vec(example_t, cv.arranged, vref(example_t, data, i));
    srandom(start.seed);
    stratify_and_shuffle_data(cv.arranged, cv.folds);
    cv.train_part = new_data(n);
    cv.holdout = new_data(n);
    // Points that learn alike are scored once: a point of the given order, when ordering by
    // frequency gives that order on every training part, takes the score of its twin of the
    // freq order (eight points before it, see tune_grid); one with != conditions whose grammar
    // came out as without them, that of its twin without (two points before).
    std::vector<int> twin(grid.size(), -1);
    if (freq_order_is_given_everywhere(&cv, data))
        for (size_t k = 0; k < grid.size(); k++)
            if (grid[k].order == GIVEN) twin[k] = (int)k - 8;
    int plain_rules = 0;
    for (int neg : {0, 1}) {
        int rules = load_grammar(spec, data, neg);
        if (neg == 0) plain_rules = rules;
        cv.batch.clear();
        for (size_t k = 0; k < grid.size(); k++) {
            if (grid[k].eq_negations != neg) continue;
            if (neg && rules == plain_rules) twin[k] = (int)k - 2;
            if (twin[k] < 0) cv.batch.push_back((int)k);
        }
        if (!cv.batch.empty()) score_batch(&cv, spec, &scores);
    }
    for (size_t k = 0; k < grid.size(); k++)
        scores[k] = scores[(size_t)measured_point(twin, (int)k)];
    int chosen = best_point(grid, scores, start.settings);
    TRACE(SUMM, print_table(grid, scores, twin, chosen));
    free_vec(cv.arranged);
    free_vec(cv.train_part);
    free_vec(cv.holdout);
    restore_run_start(start);
    apply_grid_point(grid[(size_t)chosen]);
    load_grammar(spec, data, grid[(size_t)chosen].eq_negations);
    if (scores_out) *scores_out = scores;
    return chosen;
}
