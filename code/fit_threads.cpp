// The threads that score the candidates of one refinement step side by side. Candidates whose
// scoring is the search of one attribute's wildcard condition are grouped by attribute, and
// each group is scored on one thread, in pool order: the searches keep their tables per thread
// and share only what prepare_searches made ready, so a search gives the same constant and
// counts on any thread. The caller reduces the scores in pool order with its own tie rule,
// so the step chooses what the serial loop would. The groups run on the library's workers, in
// one piece with the parts of the large attributes' orders counted ahead
// (runs_in_parts): first the groups that need no part, then the parts; the thread that ends
// the last part of an attribute scores that attribute's group, so that no thread waits.
#include <vector>
#include "fit_threads.h"
#include "desref.h"
#include "mdb_rows.h"
#include "mdb_names.h"
#include "mdb_opt.h"
#include "mdb_sorted.h"
#include "trace.h"
#include "value.h"
#include "vector.h"

// One step's work: the candidates of each task (an attribute's, in pool order), the attribute
// of each task and the task of each attribute (-1: none), the tasks that need no part of
// plan_parts, the number of parts, and where the scores go.
struct step_t {
    std::vector<std::vector<int>> tasks;
    std::vector<int> attrs, task_of;
    std::vector<int> free;
    int parts = 0;
    vec_t *ref = nullptr;
    symbol_t *cl = nullptr;
    DATA *data = nullptr;
    double info = 0;
    ex_count_t p = 0, n = 0;
    double *vals = nullptr;
};
static step_t Step;

static void score_task(int t) {
    for (int i : Step.tasks[t]) {
        Zero_candidate = i; // a search alone on the step's data: its zero's sign may wait
        Step.vals[i] =
            value(refinement(i), Step.cl, Step.data, Step.ref, Step.info, Step.p, Step.n);
    }
    Zero_candidate = -1;
}

// Piece item k: a task that needs no part, or a part (after them), which scores its
// attribute's task when it was the attribute's last.
static void piece_item(void *, int k) {
    int nf = (int)Step.free.size();
    if (k < nf) {
        score_task(Step.free[k]);
        return;
    }
    int a = run_planned_part(k - nf);
    if (a >= 0) score_task(Step.task_of[a]);
}

// Whether the candidates' scoring may run on several threads: the value functions of the
// library (pure functions of the counts) and no trace of single candidates.
static int threads_apply(DATA *data) {
    return N_threads > 1 && Trace_level < DBUG && vmax(data) >= 4096 &&
           (Value_function == info_gain || Value_function == pos_cvg ||
            Value_function == entropy_reduction1);
}

// Groups the candidates that only search into tasks by attribute (scoring the others at once,
// in pool order); the number of tasks. -1 when a candidate's scoring reorders the examples,
// which the searches of later candidates see in their new order: nothing is scored then.
static int group_candidates(int n, double *vals) {
    std::vector<int> &task_of = Step.task_of;
    for (int i = 0; i < n; i++)
        if (value_searches_only(refinement(i), Step.ref) == -2) return -1;
    task_of.assign(n_fields(), -1);
    int nt = 0;
    for (int i = 0; i < n; i++) {
        int a = value_searches_only(refinement(i), Step.ref);
        if (a < 0) {
            vals[i] = value(refinement(i), Step.cl, Step.data, Step.ref, Step.info, Step.p, Step.n);
            continue;
        }
        if (task_of[a] < 0) {
            task_of[a] = nt++;
            if ((int)Step.tasks.size() < nt) Step.tasks.resize(nt);
            Step.tasks[nt - 1].clear();
            Step.attrs.resize(nt);
            Step.attrs[nt - 1] = a;
        }
        Step.tasks[task_of[a]].push_back(i);
    }
    return nt;
}

// The candidates scored in pool order on this thread. Those that only search leave the sign of
// a zero threshold for the choice, unless some candidate's scoring reorders the examples
// (reorders: known to be so).
static void score_in_order(int n, double *vals, int reorders) {
    for (int i = 0; i < n && !reorders; i++)
        reorders = value_searches_only(refinement(i), Step.ref) == -2;
    for (int i = 0; i < n; i++) {
        Zero_candidate = !reorders && value_searches_only(refinement(i), Step.ref) >= 0 ? i : -1;
        vals[i] = value(refinement(i), Step.cl, Step.data, Step.ref, Step.info, Step.p, Step.n);
    }
    Zero_candidate = -1;
}

void score_refinements(int n, vec_t *ref, symbol_t *cl, DATA *data, double info, ex_count_t p,
                       ex_count_t n_neg, double *vals) {
    Step.ref = ref;
    Step.cl = cl;
    Step.data = data;
    Step.info = info;
    Step.p = p;
    Step.n = n_neg;
    Step.vals = vals;
    zero_signs_wait(n);
    int threaded = threads_apply(data);
    int nt = threaded ? group_candidates(n, vals) : -1;
    if (nt < 0) { // threaded: a candidate reorders the examples
        score_in_order(n, vals, threaded);
        return;
    }
    if (nt == 0) return;
    prepare_searches(data, cl);
    // The passes over the table's orders of large attributes run in parts, so that a few large
    // attributes do not keep the other threads waiting; the groups that need no part start first.
    Step.parts = Fast_searches ? plan_parts(data, class_index(cl), Step.attrs.data(), nt) : 0;
    Step.free.clear();
    for (int t = 0; t < nt; t++)
        if (!parts_planned(Step.attrs[t])) Step.free.push_back(t);
    run_side_by_side((int)Step.free.size() + Step.parts, piece_item, nullptr);
}
