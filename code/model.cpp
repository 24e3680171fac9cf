// Per-class state of the learner: the class-ordering setting and the weight of each class in
// a dataset, indexed by class index.
#include <string.h>
#include "model.h"
#include "mdb_names.h"
#include "mdb_count.h"
#include "memory.h"

order_t Class_ordering = INCFREQ;
ex_count_t *Class_counts = nullptr;
int N_class_counts = 0;

// Makes room for n classes. The class list can grow after the table was first made (a test
// file may bring new classes), so the table grows with it, keeping the entries it holds.
static void size_class_counts(int n) {
    if (Class_counts && n <= N_class_counts) return;
    ex_count_t *t = static_cast<ex_count_t *>(safe_calloc((size_t)n, sizeof(ex_count_t)));
    if (Class_counts) {
        memcpy(t, Class_counts, (size_t)N_class_counts * sizeof(ex_count_t));
        safe_free(Class_counts);
    }
    Class_counts = t;
    N_class_counts = n;
}

void count_classes(DATA *data) {
    int n = Classes ? vmax(Classes) : 0;
    size_class_counts(n);
    for (int k = 0; k < n; k++) {
        ex_count_t p, neg;
        count_class_freq(vref(atom_t, Classes, k)->nom, data, &p, &neg);
        Class_counts[k] = p;
    }
}
