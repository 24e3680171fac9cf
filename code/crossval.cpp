// Stratified k-fold cross-validation of a training and a test function: one arrangement of
// the dataset, then per fold a training part and a holdout part copied from it, with the
// error rate of each run, its running average and a summary with standard errors.
// Every fold holds at least one example: a fold count above the number of examples is
// lowered to it, and a dataset without examples is not cross-validated.
#include <math.h>
#include <stdio.h>
#include "crossval.h"
#include "error.h"
#include "mdb_util.h"
#include "memory.h"
#include "time.h"
#include "trace.h"

// The standard error of the mean of n values with total tot; 0 for a single value.
double std_err(double *v, double tot, int n) {
    if (n <= 1) return 0;
    double mean = tot / n;
    double sq = 0;
    for (int i = 0; i < n; i++) sq += (v[i] - mean) * (v[i] - mean);
    double s = sqrt(sq / n);
    return s * n / (n - 1) / sqrt((double)n);
}

static void print_banner(const char *fill, const char *title) {
    printf("%s%s%s\n", fill, title, fill);
    fflush(stdout);
}

void cross_validate(int folds, DATA *train_data, training_f train, test_f test) {
    int n = vmax(train_data);
    if (folds == 0) folds = n;
    if (n == 0 || folds < 0) {
        warning("nothing to cross-validate: %d examples, %d folds", n, folds);
        return;
    }
    if (folds > n) {
        warning("%d folds for %d examples; using %d", folds, n, n);
        folds = n;
    }
    int m = n / folds;
    TRACE(SUMM, printf("// will use %d of %d examples for testing\n", m, n));

    double *errs = static_cast<double *>(safe_calloc((size_t)folds, sizeof(double)));
    double *times = static_cast<double *>(safe_calloc((size_t)folds, sizeof(double)));
    double err_tot = 0, time_tot = 0;
    DATA *train_part = new_data(n - m);
    DATA *holdout = new_data(m);
    stratify_and_shuffle_data(train_data, folds);
    for (int i = 0; i < folds; i++) {
        ith_stratified_partition(train_data, i, folds, train_part, holdout);
        char title[32];
        snprintf(title, sizeof title, " run %2d ", i + 1);
        print_banner("-------------------------", title);
        start_clock();
        TRACE(SUMM, printf("// timing training %d...\n", i + 1));
        train(train_part);
        double tm = elapsed_time();
        TRACE(SUMM, printf("// training took %.2f sec\n", tm));
        double err = test(holdout) * 100.0;
        printf("Error rate on holdout data is %g%%\n", err);
        printf("Running average of error rate is %g%%\n", (err_tot + err) / (i + 1));
        fflush(stdout);
        errs[i] = err;
        times[i] = tm;
        err_tot += err;
        time_tot += tm;
    }
    print_banner("============================", " statistical summary ");
    printf("Average error: %.2f%% +/- %.2f%%     <<\n", err_tot / folds,
           std_err(errs, err_tot, folds));
    printf("Average time:  %.2f  +/- %.2f\n", time_tot / folds, std_err(times, time_tot, folds));
    fflush(stdout);
    safe_free(errs);
    safe_free(times);
    free_vec(train_part);
    free_vec(holdout);
}
