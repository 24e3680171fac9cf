// Concepts: the hypothesis-file reader and writer, the readable listing, size and release;
// classification under both strategies, the recount of a concept and of a ruleset with one rule
// replaced on a dataset, and the error rate; the confusion matrix.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <cmath>
#include "concept.h"
#include "rule.h"
#include "gram.h"
#include "intern.h"
#include "types.h"
#include "error.h"
#include "memory.h"
#include "mdb_count.h"
#include "exact.h"
#include "mdb_names.h"
#include "mdb_util.h"
#include "class_weights.h"
#include <assert.h>

// The input ended before the terminating "." of the rule list.
static void premature_end() {
    hyp_error("premature end of concept file");
}

// One count of rule n: a word that converts entirely to a finite number. Returns 0 at the end
// of the input; a word that is no number, or one beyond the single-precision range (inf, nan,
// 1e400), is reported and counts 0.
static int ld_count(FILE *fp, int n, ex_count_t *x) {
    const char *w = ld_hyp_word(fp);
    if (!w) return 0;
    char *end;
    *x = strtof(w, &end);
    if (end == w || *end || !std::isfinite(*x)) {
        hyp_error("count '%s' of rule %d is not a number", w, n);
        *x = 0;
    }
    return 1;
}

// Reads the counts and the "IF" of rule n, whose class word has been read, into r. Returns 0
// when the input ended before them.
static int ld_rule_head(FILE *fp, int n, rule_t *r) {
    if (!ld_count(fp, n, &r->nposx) || !ld_count(fp, n, &r->nnegx)) return 0;
    const char *w = ld_hyp_word(fp);
    if (!w) return 0;
    if (strcmp(w, "IF")) hyp_error("rule %d is ill-formed", n);
    return 1;
}

// The conditions up to "." or "(null)"; the end of the input ends them too. Returns 0 when
// one of them names no attribute (reported by ld_gsym).
static int ld_body(FILE *fp, rule_t *r) {
    int known = 1;
    while (gsym_t *g = ld_gsym(fp)) {
        if (g->attr_index < 0) known = 0;
        ext_vec(gsym_t, r->antec, g);
        safe_free(g);
    }
    return known;
}

// The last rule read becomes the default rule when its body is empty.
static void take_default(concept_t *c) {
    int last = vmax(c->rules) - 1;
    rule_t *r = last >= 0 ? vref(rule_t, c->rules, last) : nullptr;
    if (!r || form_size(r->antec) > 0) {
        warning("no default rule");
        return;
    }
    c->nposx = r->nposx;
    c->nnegx = r->nnegx;
    c->def = static_cast<atom_t *>(safe_calloc(1, sizeof(atom_t)));
    c->def->nom = r->conseq;
    free_rule(r);
    shorten_vecn(rule_t, c->rules, 1);
}

// The concept of a read that never returned (a fatal error or the error limit handed to an
// exit hook) is released by the next read.
static concept_t *Reading = nullptr;

// The end of the input inside the rule list is reported and ends the list: a rule whose counts
// or "IF" are missing is dropped, one whose conditions were being read is kept.
concept_t *ld_concept(FILE *fp) {
    release_concept(Reading);
    concept_t *c = Reading = static_cast<concept_t *>(safe_calloc(1, sizeof(concept_t)));
    c->res = FIRST;
    c->rules = new_vec(rule_t);
    const char *w = ld_hyp_word(fp);
    for (int n = 1; w && strcmp(w, "."); n++) {
        rule_t r = {};
        r.conseq = intern(w);
        if (!ld_rule_head(fp, n, &r)) {
            w = nullptr;
            break;
        }
        r.antec = new_vec(gsym_t);
        if (ld_body(fp, &r)) {
            ext_vec(rule_t, c->rules, &r);
        } else {
            // A condition on an attribute that the schema does not have can be neither
            // tested nor written back: the rule is dropped, and says so.
            warning("rule %d is dropped: a condition names no attribute", n);
            free_rule(&r);
        }
        w = ld_hyp_word(fp);
    }
    if (!w)
        premature_end();
    else if ((w = ld_hyp_word(fp)) && !strcmp(w, "use_best_rule"))
        c->res = BEST;
    take_default(c);
    Reading = nullptr;
    return c;
}

concept_t *ld_named_concept(FILE *fp, const char *name) {
    input_pos_t before = Input_pos;
    hyp_position(name);
    concept_t *c = ld_concept(fp);
    hyp_position(nullptr);
    Input_pos = before;
    return c;
}

void fshow_concept(FILE *fp, concept_t *c) {
    for (int i = 0; i < vmax(c->rules); i++) fshow_rule(fp, vref(rule_t, c->rules, i));
    // Without a default rule only the terminating period follows, so the file reads back
    // as the same concept.
    if (c->def)
        fprintf(fp, "%s %g %g IF .\n", c->def->nom->name, (double)c->nposx, (double)c->nnegx);
    fputs(".\n", fp);
    if (c->res != FIRST) fputs("use_best_rule\n", fp);
}

void fprint_concept(FILE *fp, concept_t *c) {
    for (int i = 0; i < vmax(c->rules); i++) {
        fprint_rule(fp, vref(rule_t, c->rules, i));
        fputc('\n', fp);
    }
    if (c->def) {
        fputs("default ", fp);
        fprint_symbol(fp, c->def->nom);
        fprintf(fp, " (%g/%g).\n", (double)c->nposx, (double)c->nnegx);
    }
    if (c->res != FIRST) fputs("resolution=best.\n", fp);
}

int concept_size(concept_t *c) {
    int n = 0;
    for (int i = 0; i < vmax(c->rules); i++) n += rule_size(vref(rule_t, c->rules, i));
    return n;
}

void free_concept(concept_t *c) {
    if (!c->rules) return;
    for (int i = 0; i < vmax(c->rules); i++) free_rule(vref(rule_t, c->rules, i));
    free_vec(c->rules);
    c->rules = nullptr;
}

void release_concept(concept_t *c) {
    if (!c) return;
    free_concept(c);
    safe_free(c->def);
    safe_free(c);
}

// Classification

double laplace_confidence(ex_count_t p, ex_count_t n) {
    long double lp = p, ln = n;
    return (double)((lp + 1) / (lp + ln + 2));
}

static double confidence(const rule_t *r) {
    return laplace_confidence(r->nposx, r->nnegx);
}

// The default class, or none for a concept read without a default rule.
static symbol_t *default_class(const concept_t *c) {
    return c->def ? c->def->nom : nullptr;
}

// The running best starts at -1.0 and only a strictly greater confidence replaces it, so the
// earliest of equally confident rules wins.
int best_covering_rule(vec_t *rules, vec_t *inst, symbol_t *cl) {
    rule_t *r = vbase<rule_t>(rules);
    double best = -1.0;
    int winner = -1;
    for (int k = 0, nr = vmax(rules); k < nr; k++) {
        if ((cl && r[k].conseq != cl) || !form_covers(r[k].antec, inst)) continue;
        double conf = confidence(&r[k]);
        if (conf > best) {
            best = conf;
            winner = k;
        }
    }
    return winner;
}

int deciding_rule(concept_t *c, vec_t *inst, symbol_t *cl) {
    if (c->res == FIRST) return first_covering_rule(c->rules, 0, inst, cl);
    assert(c->res == BEST);
    return best_covering_rule(c->rules, inst, cl);
}

symbol_t *classify_counts(concept_t *c, vec_t *inst, ex_count_t *p, ex_count_t *n) {
    int k = deciding_rule(c, inst, nullptr);
    if (k >= 0) {
        rule_t *r = vref(rule_t, c->rules, k);
        *p = r->nposx;
        *n = r->nnegx;
        return r->conseq;
    }
    *p = c->nposx;
    *n = c->nnegx;
    return default_class(c);
}

symbol_t *classify(concept_t *c, vec_t *inst) {
    ex_count_t p, n;
    return classify_counts(c, inst, &p, &n);
}

int class_counts(concept_t *c, vec_t *inst, symbol_t *cl, ex_count_t *p, ex_count_t *n) {
    static int warned = 0;
    if (c->res == FIRST) {
        if (!warned) warning("hyp-predict -V should not be used on rulesets with ordered classes");
        warned = 1;
    }
    // A null class would stand for every class: the evidence asked for is that of one class.
    int k = cl ? deciding_rule(c, inst, cl) : -1;
    if (k >= 0) {
        rule_t *r = vref(rule_t, c->rules, k);
        *p = r->nposx;
        *n = r->nnegx;
        return 1;
    }
    if (c->def && c->def->nom == cl) {
        *p = c->nposx;
        *n = c->nnegx;
        return 1;
    }
    *p = c->nnegx;
    *n = c->nposx;
    return 0;
}

// Makes cl the default class. The concept keeps an atom of its own (made once, then reused):
// an atom inside Classes would be left dangling when the class list grows and moves.
static void set_default(concept_t *hyp, symbol_t *cl) {
    if (!hyp->def) hyp->def = static_cast<atom_t *>(safe_calloc(1, sizeof(atom_t)));
    hyp->def->nom = cl;
    hyp->def->num = 0;
}

// The last class of Classes (none without classes).
static symbol_t *last_class() {
    return class_of_index(n_classes() - 1);
}

void count_concept(concept_t *hyp, DATA *data) {
    rule_t *r = vbase<rule_t>(hyp->rules);
    int nr = vmax(hyp->rules);
    if (hyp->res == FIRST) {
        set_default(hyp, last_class());
        ex_count_t cov, uncov, fp, fn;
        count_replaced_ruleset(nullptr, -1, default_class(hyp), hyp->rules, data, &cov, &uncov, &fp,
                               &fn);
        hyp->nposx = fn;
        hyp->nnegx = uncov - fn;
        return;
    }
    assert(hyp->res == BEST);
    for (int k = 0; k < nr; k++)
        count_examples(r[k].antec, r[k].conseq, data, &r[k].nposx, &r[k].nnegx);
    DATA rest;
    copy_data(&rest, data);
    for (int k = 0; k < nr; k++) remove_covered_examples(r[k].antec, &rest);
    count_classes(&rest);
    int nc = n_classes();
    if (nc > N_class_counts) nc = N_class_counts;
    int best = -1;
    ex_count_t best_wt = 0, total = 0;
    for (int k = 0; k < nc; k++) {
        if (Class_counts[k] > best_wt) {
            best_wt = Class_counts[k];
            best = k;
        }
        total += Class_counts[k];
    }
    if (best >= 0) {
        set_default(hyp, class_of_index(best));
        hyp->nposx = best_wt;
        hyp->nnegx = total - best_wt;
    } else {
        set_default(hyp, last_class());
        hyp->nposx = hyp->nnegx = 0;
    }
}

// Whether x plus any count up to n is exact in single precision, one added at a time.
static int whole_below_limit(ex_count_t x, int n) {
    return whole_nonneg_weight(x) && exact_magnitude((double)x + n);
}

// The rules before index stand for the examples already removed and count by their stored
// counts; the rules after it are recounted on data, first covering rule first: the replacing
// form is judged against cl, every later rule against its own class.
void count_replaced_ruleset(vec_t *replace, int index, symbol_t *cl, vec_t *rules, DATA *data,
                            ex_count_t *pcov, ex_count_t *puncov, ex_count_t *pfp,
                            ex_count_t *pfn) {
    ex_count_t cov = 0, uncov = 0, fp = 0, fn = 0;
    rule_t *r = vbase<rule_t>(rules);
    int nr = vmax(rules);
    int first_after = index < 0 ? 0 : index + 1;
    for (int k = 0; k < index && k < nr; k++) {
        ex_count_t both = r[k].nposx + r[k].nnegx;
        cov += both;
        fp += r[k].nnegx;
    }
    for (int k = first_after; k < nr; k++) r[k].nposx = r[k].nnegx = 0;
    // From the bitmaps when every example counts 1: each sum then adds 1 per example to a whole
    // number, exactly while it stays within 2^24, so that it is its start plus a count.
    static ruleset_counts_t bc;
    int m = vmax(data);
    int by_bits = whole_below_limit(cov, m) && whole_below_limit(fp, m) &&
                  ruleset_counts_by_rows(replace, rules, first_after, cl, data, &bc);
    ex_count_t bcov = by_bits ? cov + (ex_count_t)bc.cov : 0;
    ex_count_t bfp = by_bits ? fp + (ex_count_t)bc.fp : 0;
#ifndef CHECK_COLUMNS // the checked build counts every example below as well
    if (by_bits) {
        for (int k = first_after; k < nr; k++) {
            r[k].nposx = (ex_count_t)bc.pos[k - first_after];
            r[k].nnegx = (ex_count_t)bc.neg[k - first_after];
        }
        *pcov = bcov;
        *puncov = (ex_count_t)bc.uncov;
        *pfp = bfp;
        *pfn = (ex_count_t)bc.fn;
        return;
    }
#endif
    first_forms_t pass = start_first_forms(replace, rules, first_after, data);
    example_t *ex = vbase<example_t>(data);
    for (int i = 0; i < m; i++) {
        ex_count_t wt = ex[i].wt;
        symbol_t *lab = ex[i].lab.nom;
        int k = first_form(&pass, ex, i);
        if (k == COVERED_BY_REPLACEMENT) {
            cov += wt;
            if (lab != cl) fp += wt;
        } else if (k >= 0) {
            cov += wt;
            if (lab == r[k].conseq) {
                r[k].nposx += wt;
            } else {
                fp += wt;
                r[k].nnegx += wt;
            }
        } else {
            uncov += wt;
            if (lab == cl) fn += wt;
        }
    }
#ifdef CHECK_COLUMNS
    for (int k = first_after; by_bits && k < nr; k++)
        assert(r[k].nposx == (ex_count_t)bc.pos[k - first_after] &&
               r[k].nnegx == (ex_count_t)bc.neg[k - first_after]);
    assert(!by_bits ||
           (cov == bcov && fp == bfp && uncov == (ex_count_t)bc.uncov && fn == (ex_count_t)bc.fn));
#endif
    *pcov = cov;
    *puncov = uncov;
    *pfp = fp;
    *pfn = fn;
}

double error_rate(concept_t *c, DATA *data) {
    double tot = 0, err = 0;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, m = vmax(data); i < m; i++) {
        tot += ex[i].wt;
        if (classify(c, ex[i].inst) != ex[i].lab.nom) err += ex[i].wt;
    }
    return tot == 0 ? 0 : err / tot;
}

// The confusion matrix

void init_matrix(matrix_t *m, concept_t *c) {
    m->rows = vmax(c->rules) + 1;
    m->cols = n_classes();
    m->cell.assign((size_t)m->rows * (size_t)m->cols, 0.0);
}

void fill_matrix(concept_t *c, DATA *data, strategy_t res, matrix_t *m) {
    int nr = vmax(c->rules), left_out = 0;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, n = vmax(data); i < n; i++) {
        int col = class_index(ex[i].lab.nom);
        if (col < 0 || col >= m->cols) {
            left_out++;
            continue;
        }
        int k = res == FIRST ? first_covering_rule(c->rules, 0, ex[i].inst, nullptr)
                             : best_covering_rule(c->rules, ex[i].inst, nullptr);
        m->at(k < 0 ? nr : k, col) += 1;
    }
    if (left_out)
        warning("%d test examples with a class that is not in the class list were not counted",
                left_out);
}

void print_matrix(concept_t *c, matrix_t *m) {
    printf("\nrule %7.7s ", "conseq");
    for (int j = 0; j < m->cols; j++) printf("%7.7s ", class_of_index(j)->name);
    printf("%7.7s\n", "total");
    int nr = vmax(c->rules);
    for (int i = 0; i < m->rows; i++) {
        const char *cl = i < nr   ? vref(rule_t, c->rules, i)->conseq->name
                         : c->def ? c->def->nom->name
                                  : "(none)";
        printf(" %3d %7.7s ", i + 1, cl);
        double total = 0;
        for (int j = 0; j < m->cols; j++) {
            printf("%7.0f ", m->at(i, j));
            total += m->at(i, j);
        }
        printf("%7.0f\n", total);
    }
    fflush(stdout);
}

void matrix_row_counts(matrix_t *m, int i, symbol_t *cl, ex_count_t *pos, ex_count_t *neg) {
    int poscol = class_index(cl);
    *pos = *neg = 0;
    for (int j = 0; j < m->cols; j++) {
        if (j == poscol)
            *pos += m->at(i, j);
        else
            *neg += m->at(i, j);
    }
}
