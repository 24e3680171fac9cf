// Settings chosen by inner cross-validation: a small grid of learner settings, each scored by
// stratified cross-validation on the training data, and the one of lowest error applied.
#ifndef TUNE_H
#define TUNE_H

#include <string>
#include <vector>
#include "mdb.h"
#include "settings.h"

// One point of the grid: the settings it changes; all others stay as the run start has them.
struct grid_point_t {
    order_t order;
    int simplify;
    int eq_negations;
    double max_decompression;
};

// How the settings are chosen: the grammar (reloaded from the data when a point changes the
// != conditions), the number of inner folds and the worker processes of the inner runs. The
// grammar is the file grammar_file or, when grammar_text is set, that text, named
// grammar_file in messages; with neither, the grammar completed from the schema alone.
struct tune_spec_t {
    const char *grammar_file;
    int grammar_is_default;
    const std::string *grammar_text = nullptr;
    int folds = 5;
    int jobs = 1;
};

// The points of the grid, in the order they are tried and listed: the class orderings freq,
// given, mdl and unordered, each with simplification on and off, != conditions off and on,
// and -D 64 and 32.
std::vector<grid_point_t> tune_grid();
// The options that select point p, such as "-a mdl -S -! n -D 32".
std::string grid_point_options(const grid_point_t &p);
// The number of the point's settings that differ from the run start's.
int grid_point_distance(const grid_point_t &p, const settings_snapshot_t &start);
// Applies the point's settings.
void apply_grid_point(const grid_point_t &p);

// What the choice found for a point: the mean error (percent) over the inner folds and its
// standard error. A point that learns as another (the given order where ordering by frequency
// gives it, != conditions that the grammar does not take) has the other's score.
struct grid_score_t {
    double error, std_err;
};

// Chooses the point of lowest mean error over inner folds of data (ties: the point nearest
// the run start's settings, then the earlier point), prints the table of points and errors
// and the choice at trace level 1, and leaves the run start restored with the chosen point's
// settings applied and the grammar loaded for them from data, ready to learn on data as a
// fresh run with those options would. The inner folds are one stratified arrangement of a copy
// of data (data keeps its order), the same for every point; with fewer examples than folds,
// a warning and one fold per example; with fewer than 2 examples, a warning and no choice (the
// run start's settings). Returns the chosen point's position in tune_grid(), or -1.
int tune_settings(DATA *data, const run_start_t &start, const tune_spec_t &spec,
                  std::vector<grid_score_t> *scores = nullptr);

#endif
