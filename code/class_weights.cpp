// The class weights beside the class list: Class_counts holds N_class_counts entries, entry k
// the weight of the class whose index is k. The table grows with the class list (a test file
// may bring new classes) and is made once, then reused.
#include "class_weights.h"
#include "mdb_count.h"
#include "mdb_names.h"
#include "memory.h"

ex_count_t *Class_counts = nullptr;
int N_class_counts = 0;

void size_class_counts(int n) {
    grow_table(&Class_counts, &N_class_counts, n);
}

void count_classes(DATA *data) {
    int n = n_classes();
    size_class_counts(n);
    for (int k = 0; k < n; k++) {
        ex_count_t p, neg;
        count_class_freq(class_of_index(k), data, &p, &neg);
        Class_counts[k] = p;
    }
}

void reset_class_weights() {
    safe_free(Class_counts);
    Class_counts = nullptr;
    N_class_counts = 0;
}
