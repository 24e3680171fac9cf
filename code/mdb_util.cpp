// Dataset views: removal by coverage, sampling, the stratified shuffle, folds and the
// two-way split. A view shares the storage of its dataset; removal only reorders it.
#include <stdlib.h>
#include <string.h>
#include "mdb_util.h"
#include "mdb_cols.h"
#include "mdb_count.h"
#include "mdb_names.h"
#include "memory.h"
#include "vector.h"

DATA *new_data(int m) {
    return new_vecn(example_t, m > 0 ? m : 0);
}

// A view cannot grow: its capacity is its count, so it never reallocates shared storage.
static void make_view(DATA *view, DATA *data, int start, int count) {
    view->item_sz = sizeof(example_t);
    view->space = vbase<example_t>(data) + start;
    view->max = count;
    view->space_sz = count;
}

void copy_data(DATA *copy, DATA *data) {
    make_view(copy, data, 0, vmax(data));
}

void swap_out_example(DATA *data, int i) {
    example_t *ex = vbase<example_t>(data);
    int last = vmax(data) - 1;
    assert(i >= 0 && i <= last);
    example_t t = ex[i];
    ex[i] = ex[last];
    ex[last] = t;
    data->max = last;
    Example_changes++;
}

unsigned char *room_for_marks(unsigned char **buf, int *room, int n) {
    if (n < 1) n = 1;
    if (!*buf || n > *room) {
        safe_free(*buf);
        *buf = static_cast<unsigned char *>(safe_calloc((size_t)n, 1));
        *room = n;
    }
    return *buf;
}

// Each removed example is swapped with the last of the view, whose mark goes with it; the
// example swapped in is looked at next. The column sets of the view follow all the removals at
// the end, from the list of the places removed from.
static int *Removed_at = nullptr;
static int Removed_room = 0;

void remove_marked_examples(DATA *data, unsigned char *marks, int covered) {
    unsigned sets = column_sets_of(data);
    if (sets && vmax(data) > Removed_room) {
        safe_free(Removed_at);
        Removed_room = vmax(data);
        Removed_at = static_cast<int *>(safe_calloc((size_t)Removed_room, sizeof(int)));
    }
    int k = 0;
    for (int i = 0; i < vmax(data);) {
        if ((marks[i] != 0) == covered) {
            int last = vmax(data) - 1;
            unsigned char t = marks[i];
            marks[i] = marks[last];
            marks[last] = t;
            swap_out_example(data, i);
            if (sets) Removed_at[k++] = i;
        } else {
            i++;
        }
    }
    if (sets) {
        columns_remove(sets, Removed_at, k);
        columns_followed(sets, data);
    }
}

static unsigned char *Removal_marks = nullptr;
static int Removal_room = 0;

static void remove_examples(vec_t *form, DATA *data, int covered) {
    unsigned char *marks = room_for_marks(&Removal_marks, &Removal_room, vmax(data));
    mark_covered(form, data, marks, 1);
    remove_marked_examples(data, marks, covered);
}

void remove_covered_examples(vec_t *form, DATA *data) {
    remove_examples(form, data, 1);
}

void remove_uncovered_examples(vec_t *form, DATA *data) {
    remove_examples(form, data, 0);
}

static inline int is_class(const example_t *ex, const symbol_t *cl) {
    return cl && ex->lab.nom == cl;
}

// Entry i of the sample: the instance and label symbol of ex, its weight scaled. The entry
// keeps the example's row in the learner's table while its weight is the example's own.
static void set_entry(DATA *sample, int i, const example_t *ex, ex_count_t factor) {
    example_t *e = vbase<example_t>(sample) + i;
    e->inst = ex->inst;
    e->lab.nom = ex->lab.nom;
    e->lab.num = 0;
    e->wt = ex->wt * factor;
    e->row = e->wt == ex->wt ? ex->row : -1;
    Example_changes++;
}

// Draws k examples without replacement from the view src into sample entries from..from+k-1.
static void draw(DATA *sample, int from, int k, DATA *src, ex_count_t factor) {
    for (int i = 0; i < k; i++) {
        int r = (int)(random() % vmax(src));
        set_entry(sample, from + i, vbase<example_t>(src) + r, factor);
        swap_out_example(src, r);
    }
}

void sample_data(symbol_t *cl, int m, DATA *data, DATA **space) {
    int n = vmax(data), asked = m;
    if (m > n) m = n; // without replacement there are no more than n to draw
    if (m < 0) m = 0;
    if (!*space) {
        int entries = asked > m ? asked : m;
        *space = new_data(entries);
        (*space)->max = entries;
    }
    DATA *sample = *space;
    while (vmax(sample) < m) { // a buffer smaller than the sample grows to fit it
        example_t none = {};
        ext_vec(example_t, sample, &none);
        Example_changes++;
    }
    int npos = 0;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0; i < n; i++) npos += is_class(&ex[i], cl);

    DATA data1;
    copy_data(&data1, data);
    if (m == 0) {
        // nothing to draw
    } else if ((double)npos / (double)n >= 0.2) {
        ex_count_t factor = (ex_count_t)n / (ex_count_t)m;
        draw(sample, 0, m, &data1, factor);
    } else {
        // Rare positives: a fifth of the sample (rounded up) are positives, or all of them
        // when there are fewer; the rest are negatives. The weights of each part are scaled by
        // the number of examples of its kind over the number drawn. The positives are first
        // moved behind the negatives, so each part is drawn from a view of its own and no
        // example is drawn twice.
        for (int i = 0; i < vmax(&data1);) {
            if (is_class(vbase<example_t>(&data1) + i, cl))
                swap_out_example(&data1, i);
            else
                i++;
        }
        int nneg = vmax(&data1);
        DATA pos;
        make_view(&pos, data, nneg, npos);
        int kpos = (m + 4) / 5;
        if (kpos > npos) kpos = npos;
        int kneg = m - kpos;
        if (kneg > nneg) kneg = nneg;
        if (kpos > 0) draw(sample, 0, kpos, &pos, (ex_count_t)npos / (ex_count_t)kpos);
        if (kneg > 0) draw(sample, kpos, kneg, &data1, (ex_count_t)nneg / (ex_count_t)kneg);
        m = kpos + kneg;
    }
    sample->max = m;
}

// Scratch of the stratified arrangement, kept across calls and only ever enlarged: the start
// (then the end) of each block, the example indices grouped by block, the block of each example
// (then the place each swap takes from), and the examples in their new order.
static int *class_tmp = nullptr;
static int class_tmp_size = 0;
static int *order = nullptr, *draws = nullptr;
static example_t *tmp = nullptr;
static int tmpsize = 0;

static void grow_scratch(int nblocks, int n) {
    if (nblocks > class_tmp_size) {
        safe_free(class_tmp);
        class_tmp = static_cast<int *>(safe_calloc(nblocks, sizeof(int)));
        class_tmp_size = nblocks;
    }
    if (n > tmpsize) {
        safe_free(tmp);
        safe_free(order);
        safe_free(draws);
        tmp = static_cast<example_t *>(safe_calloc(n, sizeof(example_t)));
        order = static_cast<int *>(safe_calloc(n, sizeof(int)));
        draws = static_cast<int *>(safe_calloc(n, sizeof(int)));
        tmpsize = n;
    }
}

// The block of each example in draws: its class index, or the extra last block for a label
// that is no class (a number label). Returns how many blocks there are.
static int find_blocks(const example_t *ex, int n) {
    int top = 0;
    for (int i = 0; i < n; i++) {
        int k = class_index(ex[i].lab.nom);
        draws[i] = k;
        if (k >= top) top = k + 1;
    }
    for (int i = 0; i < n; i++)
        if (draws[i] < 0) draws[i] = top;
    return top + 1;
}

// Groups the examples by block, in data order within a block, and shuffles every block (the
// last one too) by swaps with a later random place; then deals the blocks' run out to the
// splits, every splits-th place to a split in turn. The arrangement is made on the examples'
// indices; the examples themselves are moved once, at the end.
void stratify_and_shuffle_data(DATA *data, int splits) {
    int n = vmax(data);
    if (splits < 1) splits = 1;
    grow_scratch(0, n);
    example_t *ex = vbase<example_t>(data);
    int nblocks = find_blocks(ex, n);
    grow_scratch(nblocks, n);
    memset(class_tmp, 0, nblocks * sizeof(int));
    for (int i = 0; i < n; i++) class_tmp[draws[i]]++;
    for (int k = 0, start = 0; k < nblocks; k++) {
        int c = class_tmp[k];
        class_tmp[k] = start;
        start += c;
    }
    for (int i = 0; i < n; i++) order[class_tmp[draws[i]]++] = i;
    // class_tmp[k] is now the end of block k. The place each swap takes from is drawn first,
    // in the same order, so that the swaps can ask for their places ahead.
    for (int k = 0, s = 0; k < nblocks; s = class_tmp[k], k++)
        for (int j = s, e = class_tmp[k]; j < e; j++) draws[j] = j + (int)(random() % (e - j));
    const int ahead = 16;
    for (int j = 0; j < n; j++) {
        if (j + ahead < n) __builtin_prefetch(&order[draws[j + ahead]]);
        int r = draws[j], t = order[j];
        order[j] = order[r];
        order[r] = t;
    }
    // The examples are read from anywhere: ask for a later one ahead.
    int out = 0;
    for (int f = 0; f < splits; f++)
        for (int j = f; j < n; j += splits) {
            if (j + ahead * splits < n) __builtin_prefetch(&ex[order[j + ahead * splits]]);
            tmp[out++] = ex[order[j]];
        }
    if (n > 0) memcpy(ex, tmp, (size_t)n * sizeof(example_t));
    Example_changes++;
}

void ith_stratified_partition(DATA *data, int i, int folds, DATA *data1, DATA *data2) {
    int n = vmax(data);
    if (folds < 1) folds = 1;
    int m = n / folds;
    int lo = i * m, hi = i == folds - 1 ? n : (i + 1) * m;
    data1->max = 0;
    data2->max = 0;
    Example_changes++;
    example_t *ex = vbase<example_t>(data);
    for (int j = 0; j < n; j++) {
        if (j >= lo && j < hi)
            ext_vec(example_t, data2, &ex[j]);
        else
            ext_vec(example_t, data1, &ex[j]);
    }
}

void stratified_partition(DATA *data, int splits, DATA *data1, DATA *data2) {
    stratify_and_shuffle_data(data, splits);
    int n = vmax(data);
    int s = splits < 1 ? 1 : splits;
    int cut = (int)((double)n * (s - 1) / s);
    make_view(data1, data, 0, cut);
    make_view(data2, data, cut, n - cut);
}
