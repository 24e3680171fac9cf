// Word ranking for text data (one set-valued attribute): the metrics that score a word against
// one class, and the ranking that orders the words by score and fixes how many are retained.
// After init_filtering, Symbol_pair holds the N_pairs words met in the training examples, best
// first; every ranked word's symbol index is its rank, and the words of rank below Maxfeat are
// the retained ones.
#ifndef WORDSIFT_H
#define WORDSIFT_H

#include <stdint.h>
#include "mdb.h"

// A metric: the word, the positive and negative class weights (truncated) and the base
// information; higher is better.
typedef double (*filter_f)(symbol_t *w, int pos, int neg, double base_info);

// The metrics, from the word statistics of compute_field_stats.
double symbol_frequency(symbol_t *w, int pos, int neg, double base_info);
double symbol_gain(symbol_t *w, int pos, int neg, double base_info);
double symbol_entropy(symbol_t *w, int pos, int neg, double base_info);
double symbol_pos_entropy(symbol_t *w, int pos, int neg, double base_info);
double symbol_neg_entropy(symbol_t *w, int pos, int neg, double base_info);

// One ranked word: its score, and its statistics kept for the trace.
struct symbol_pair_t {
    symbol_t *w;
    double val;
    ex_count_t p, n;
};

// How many words are retained: nfeats words, else the fraction pfeats of them, else every
// leading word scoring at least threshold (with compute_threshold, gainp times the base
// information); with best 0 that many are discarded instead, from the worst.
struct retain_t {
    int best = 1;
    int nfeats = 0;
    double pfeats = 0.5;
    int compute_threshold = 0;
    int8_t gainp = 0;
    double threshold = 0.0;
};

extern filter_f Filter_f;          // the metric in use; symbol_frequency unless set
extern int Given_class_ordering;   // the positive class is the first class, not the lightest
extern symbol_pair_t *Symbol_pair; // the ranking, best first
extern int N_pairs;                // entries in Symbol_pair
extern int Maxfeat;                // the retained words are those of rank below it

// Ranks the words of attribute 0 of data against the positive class (the lightest class, the
// first of equal ones, or the first class) and fixes Maxfeat, within 0 .. N_pairs; a gain
// threshold is stored in r. Ends the run unless the schema is one set-valued attribute.
void init_filtering(DATA *data, retain_t *r);
// Whether s is a ranked word of rank below Maxfeat (a word met only after the ranking, in test
// examples, keeps its value index, which is no rank). Inline: the writers ask for every word.
inline int word_retained(const symbol_t *s) {
    int r = s->index;
    return r >= 0 && r < Maxfeat && r < N_pairs && Symbol_pair[r].w == s;
}

#endif
