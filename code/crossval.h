// Stratified k-fold cross-validation of a training and a test function.
#ifndef CROSSVAL_H
#define CROSSVAL_H

#include "mdb.h"

typedef void (*training_f)(DATA *train);
typedef double (*test_f)(DATA *holdout); // error rate, a fraction between 0 and 1

void cross_validate(int folds, DATA *train_data, training_f train, test_f test);
double std_err(double *v, double tot, int n);

#endif
