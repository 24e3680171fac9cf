// Stratified k-fold cross-validation of a training and a test function, in this process or in
// worker processes.
#ifndef CROSSVAL_H
#define CROSSVAL_H

#include "mdb.h"

typedef void (*training_f)(DATA *train);
typedef double (*test_f)(DATA *holdout); // error rate, a fraction between 0 and 1

void cross_validate(int folds, DATA *train_data, training_f train, test_f test);
// The same cross-validation with the runs in up to jobs worker processes (forked after the
// dataset is arranged), printing exactly what cross_validate prints, in the same order, apart
// from the times; each run's standard error follows its standard output. A run whose worker
// does not end normally is a fatal error naming the run. The training function must depend on
// nothing that earlier runs leave behind, as every run starts from the caller's state. With
// jobs 1 or less it is cross_validate.
void cross_validate_jobs(int folds, DATA *train_data, training_f train, test_f test, int jobs);
double std_err(double *v, double tot, int n);

#endif
