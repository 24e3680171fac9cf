// Rule growing and pruning, and the ruleset builder of one class, with their settings. On more
// than one thread a fit has its shuffles' draws made ahead, across its passes, while it grows
// rules. Growing and pruning change the caller's form and derivation in place and work on views of
// the caller's dataset, so the dataset keeps its examples, possibly reordered.
#include <math.h>
#include <stdio.h>
#include <vector>
#include "fit.h"
#include "cancel.h"
#include "desref.h"
#include "draws.h"
#include "fit_threads.h"
#include "gram.h"
#include "gramaux.h"
#include "mdb_count.h"
#include "mdb_opt.h"
#include "mdb_util.h"
#include "mdl.h"
#include "rule.h"
#include "trace.h"
#include "progress.h"
#include "value.h"
#include "vector.h"
#include "workers.h"

double FP_cost = 1.0;
double FN_cost = 1.0;
int Max_sample = 0;
int Min_coverage = 1;
int Simplify = 1;
int Optimizations = 2;
double Max_decompression = 64.0;

// The sample buffers of growing, pruning and the builder's comparisons (null until used).
static DATA *Refine_space = nullptr;
static DATA *Simplify_space = nullptr;
static DATA *Fit_space = nullptr;

DATA *adequate_subsample(symbol_t *cl, DATA *data, DATA **space) {
    if (Max_sample <= 0 || vmax(data) <= Max_sample) return data;
    sample_data(cl, Max_sample, data, space);
    return *space;
}

// A nonterminal that can derive the empty body; one without rules in the current grammar
// cannot.
static int derives_empty(const symbol_t *s) {
    int k = s->index;
    return s->kind == NONTERM && k >= 0 && k < N_nonterms && Nonterm[k] == s && Derives_emptystr[k];
}

int stop_refining(vec_t *form, int, int n) {
    if (n != 0) return 0;
    gsym_t *g = vbase<gsym_t>(form);
    for (int i = 0; i < vmax(form); i++)
        if (g[i].nonterm && !derives_empty(g[i].nonterm)) return 0;
    return 1;
}

int reject_refinement(int priority, int, int ni, int pj, int nj) {
    if (pj < Min_coverage) return 1;
    if (priority < Max_priority) return 0;
    return nj == ni;
}

// The best refinement of (ref, deriv) on data, searching priority levels upwards until one
// offers a positive score; the level searched last goes to *level. -1 when no candidate of
// that level scores above minus infinity.
static int best_refinement(vec_t *ref, vec_t *deriv, symbol_t *cl, DATA *data, double info,
                           ex_count_t p, ex_count_t n, int *level) {
    static std::vector<double> vals;
    int best = -1;
    for (int lev = 0;; lev++) {
        compute_designated_refinements(ref, deriv, lev);
        double best_val = -INFINITY;
        best = -1;
        vals.resize(n_designated_refinements());
        score_refinements(n_designated_refinements(), ref, cl, data, info, p, n, vals.data());
        for (int i = 0; i < n_designated_refinements(); i++) {
            double v = vals[i];
            if (v > best_val) {
                best_val = v;
                best = i;
            }
        }
        *level = lev;
        if (best_val > 0 || lev >= Max_priority) {
            settle_zero_sign(best);
            return best;
        }
    }
}

// Whether each example of the refinement's view is covered by the body last counted on it,
// so that the uncovered ones leave without a second pass.
static unsigned char *Refine_marks = nullptr;
static int Refine_marks_room = 0;

void refine(vec_t *ref, vec_t *deriv, symbol_t *cl, DATA *data) {
    TRACE(LONG, printf("// refining:  "), print_form(ref), printf("\n"));
    DATA data1;
    copy_data(&data1, data);
    unsigned char *marks = room_for_marks(&Refine_marks, &Refine_marks_room, vmax(&data1));
    ex_count_t p, n;
    count_examples_marking(ref, cl, &data1, &p, &n, marks);
    if (form_size(ref) > 0) remove_marked_examples(&data1, marks, 0);
    double prev_info = information(p, n);
    int last_refinement_rejected = 0;
    while (!stop_refining(ref, (int)p, (int)n) && !last_refinement_rejected) {
        DATA *working_sample = adequate_subsample(cl, &data1, &Refine_space);
        int level;
        int best = best_refinement(ref, deriv, cl, working_sample, prev_info, p, n, &level);
        if (best < 0) return;
        vec_t *cand = refinement(best);
        ex_count_t p1, n1;
        count_examples_marking(cand, cl, &data1, &p1, &n1, marks);
        if (reject_refinement(level, (int)p, (int)n, (int)p1, (int)n1)) {
            last_refinement_rejected = 1;
            TRACE(LONG, printf("// stopped refining (%g/%g) ", (double)p1, (double)n1),
                  print_form(cand), printf("\n"));
            continue;
        }
        copy_vec(gsym_t, ref, cand);
        if (deriv) copy_vec(deriv_step_t, deriv, derivation(best));
        p = p1;
        n = n1;
        prev_info = information(p, n);
        remove_marked_examples(&data1, marks, 0);
        TRACE(LONG, printf("// refined to (%g/%g): ", (double)p, (double)n), print_form(ref),
              printf("\n"));
    }
}

double rule_value(vec_t *form, symbol_t *cl, vec_t *rules, int rule_num, DATA *data) {
    if (rule_num >= vmax(rules)) {
        ex_count_t p, n;
        count_examples(form, cl, data, &p, &n);
        double num = ((double)p + 1) * FN_cost - ((double)n + 1) * FP_cost;
        double den = (double)p * FN_cost + ((double)n + 1) * FP_cost + 1;
        return num / den;
    }
    ex_count_t cov, uncov, fp, fn;
    count_rule(form, cl, data, &cov, &uncov, &fp, &fn);
    if (vmax(data) == 0) return 0;
    return 1 - ((double)fp * FP_cost + (double)fn * FN_cost) / vmax(data);
}

// Prints "[p/n val=v]" with the counts of the body on data.
static void print_pruned(vec_t *form, symbol_t *cl, DATA *data, double val) {
    ex_count_t p, n;
    count_examples(form, cl, data, &p, &n);
    printf("[%g/%g val=%.3f]", (double)p, (double)n, val);
}

void simplify(vec_t *form, vec_t *deriv, symbol_t *cl, vec_t *rules, int rule_num,
              DATA *prune_data) {
    DATA *working_sample = adequate_subsample(cl, prune_data, &Simplify_space);
    double best_val = rule_value(form, cl, rules, rule_num, working_sample);
    TRACE(LONG, printf("// simplifying with %d examples\n", vmax(working_sample)),
          printf("// initial rule "), print_pruned(form, cl, working_sample, best_val),
          printf(": "), print_form(form), printf("\n"));
    compute_designated_generalizations(cl, form, deriv);
    while (n_designated_generalizations() > 0) {
        int best_j = -1;
        for (int j = 0; j < n_designated_generalizations(); j++) {
            double val = rule_value(generalization(j), cl, rules, rule_num, working_sample);
            TRACE(DBUG, printf("// gen %d ", j),
                  print_pruned(generalization(j), cl, working_sample, val), printf(": "),
                  print_form(generalization(j)), printf("\n"));
            if (val >= best_val) {
                best_val = val;
                best_j = j;
            }
        }
        if (best_j < 0) break;
        copy_vec(gsym_t, form, generalization(best_j));
        copy_vec(deriv_step_t, deriv, derivation(best_j));
        TRACE(LONG, printf("// simplified to "), print_pruned(form, cl, working_sample, best_val),
              printf(" "), print_form(form), printf("\n"));
        compute_designated_generalizations(cl, form, deriv);
    }
    TRACE(LONG, printf("// final rule "),
          print_pruned(form, cl, working_sample,
                       rule_value(form, cl, rules, rule_num, working_sample)),
          printf(": "), print_form(form), printf("\n"));
}

// Ruleset builder

int reject_rule(vec_t *form, symbol_t *cl, int p, int n, vec_t *rules, DATA *data, double *pcomp,
                double *pbest_comp) {
    *pcomp += relative_compression(form, cl, rules, vmax(rules), data);
    if (*pcomp > *pbest_comp) *pbest_comp = *pcomp;
    const char *reason = "";
    if (*pcomp < *pbest_comp - Max_decompression)
        reason = "description length too large";
    else if (p == 0)
        reason = "too few positive examples";
    else if (n * FP_cost / (p * FN_cost + n * FP_cost) >= 0.5)
        reason = "error rate too large";
    TRACE(LONG, printf("// final rule compression is %g (best %g)\n", *pcomp, *pbest_comp));
    int rejected = reason[0] != 0;
    if (rejected) TRACE(SUMM, printf("// rejected [%s]", reason), print_form(form), printf("\n"));
    return rejected;
}

static void free_body(vec_t *form, vec_t *deriv) {
    free_vec(form);
    free_vec(deriv);
}

// A growing step: the new rule, grown (and pruned) from the universe, joins the ruleset unless
// the stopping rule rejects it. Returns whether it joined.
static int add_new_rule(vec_t *form, vec_t *deriv, symbol_t *cl, vec_t *rules, DATA *data1,
                        DATA *prune_data, double *comp, double *best_comp) {
    int rule_num = vmax(rules);
    ex_count_t rule_p, rule_n;
    count_examples(form, cl, data1, &rule_p, &rule_n);
    if (reject_rule(form, cl, (int)rule_p, (int)rule_n, rules, data1, comp, best_comp)) {
        free_body(form, deriv);
        return 0;
    }
    rule_t r = {cl, form, rule_p, rule_n, deriv};
    ext_vec(rule_t, rules, &r);
    remove_covered_examples(form, data1);
    if (Trace_level >= SUMM) {
        double v = rule_value(form, cl, rules, rule_num, Simplify ? prune_data : data1);
        TRACE(SUMM, printf("// r%d added [m=%d,v=%.3f] ", rule_num + 1, vmax(data1), v),
              fprint_rule(stdout, vref(rule_t, rules, rule_num)), printf("\n"));
    }
    return 1;
}

// An optimization step: of the unchanged rule, its revision and its replacement, the one that
// compresses the ruleset most stays (ties favour the unchanged rule, then the revision). The
// rule's examples then leave data1.
static void choose_variant(rule_t *r, int rule_num, vec_t *new_form, vec_t *new_deriv,
                           vec_t *rev_form, vec_t *rev_deriv, symbol_t *cl, vec_t *rules,
                           DATA *data1) {
    DATA *working_sample = adequate_subsample(cl, data1, &Fit_space);
    double new_val = relative_compression(new_form, cl, rules, rule_num, working_sample);
    double rev_val = relative_compression(rev_form, cl, rules, rule_num, working_sample);
    double old_val = relative_compression(r->antec, cl, rules, rule_num, working_sample);
    TRACE(LONG, printf("// value: old=%.3f rev=%.3f new=%.3f\n", old_val, rev_val, new_val));
    const char *what;
    double val;
    if (old_val >= new_val && old_val >= rev_val) {
        what = "retained";
        val = old_val;
        free_body(new_form, new_deriv);
        free_body(rev_form, rev_deriv);
    } else if (rev_val >= new_val) {
        what = "revised";
        val = rev_val;
        free_body(r->antec, r->deriv);
        free_body(new_form, new_deriv);
        r->antec = rev_form;
        r->deriv = rev_deriv;
    } else {
        what = "replaced";
        val = new_val;
        free_body(r->antec, r->deriv);
        free_body(rev_form, rev_deriv);
        r->antec = new_form;
        r->deriv = new_deriv;
    }
    count_examples(r->antec, cl, data1, &r->nposx, &r->nnegx);
    remove_covered_examples(r->antec, data1);
    TRACE(SUMM, printf("// r%d %s [m=%d,c=%.3f] ", rule_num + 1, what, vmax(data1), val),
          fprint_rule(stdout, r), printf("\n"));
}

// The draws of a covering pass's shuffles, made ahead on a drawing thread while rules are grown
// and pruned, when there are shuffles to make, they run in parts and they are the pass's only
// calls of random() (no sampling). A fit keeps one drawer across its passes (nothing between
// them calls random()), so that each pass after the first finds its first draws made; a pass
// run alone starts its own. The remaining examples only shrink within a pass, so no shuffle
// takes more than the one before it, and each pass begins with the whole dataset. The draws not
// taken are given back however the fit or pass ends (a fatal error or a cancel unwinds through
// it in a front end that survives them), before anything else may call random().
struct pass_draws_t {
    int on = 0;
    pass_draws_t(DATA *data, int any_positive) {
        if (drawing_ahead())
            limit_drawing_ahead(vmax(data));
        else if (any_positive && Simplify && Max_sample <= 0 && parts_for(vmax(data)) > 1)
            on = start_drawing_ahead(vmax(data));
    }
    ~pass_draws_t() {
        if (on) settle_draws();
    }
};

// One covering pass: revises the rules already in rules, in order, then appends new ones until
// the stopping rule rejects one or no positive is left.
void fit1(DATA *data, symbol_t *cl, vec_t *rules) {
    double comp = 0, best_comp = 0;
    DATA data1;
    copy_data(&data1, data);
    ex_count_t all_p, all_n;
    count_class_freq(cl, &data1, &all_p, &all_n);
    pass_draws_t draws(&data1, all_p > 0);
    int rule_num = 0, last_rule_accepted = 1;
    while (all_p > 0 && last_rule_accepted) {
        check_cancel();
        progress_step(vmax(rules), cl, &data1);
        vec_t *new_form = new_vec(gsym_t), *new_deriv = new_vec(deriv_step_t);
        make_the_universe(cl, new_form);
        int optimizing = rule_num < vmax(rules);
        vec_t *rev_form = nullptr, *rev_deriv = nullptr;
        rule_t *old = nullptr;
        if (optimizing) {
            old = vref(rule_t, rules, rule_num);
            rev_form = copy_vec(gsym_t, new_vec(gsym_t), old->antec);
            rev_deriv = new_vec(deriv_step_t);
            if (old->deriv) copy_vec(deriv_step_t, rev_deriv, old->deriv);
            count_examples(old->antec, cl, &data1, &old->nposx, &old->nnegx);
            TRACE(LONG, printf("// old rule %d: ", rule_num + 1), fprint_rule(stdout, old),
                  printf("\n"));
            if (old->nposx == 0 && old->nnegx == 0) {
                TRACE(SUMM, printf("// r%d skipped [null coverage] ", rule_num + 1),
                      fprint_rule(stdout, old), printf("\n"));
                free_body(new_form, new_deriv);
                free_body(rev_form, rev_deriv);
                rule_num++;
                continue;
            }
        }
        DATA grow_data = {}, prune_data = {};
        if (!Simplify) {
            refine(new_form, new_deriv, cl, &data1);
        } else {
            stratified_partition(&data1, 3, &grow_data, &prune_data);
            if (drawing_ahead()) limit_drawing_ahead(vmax(&data1));
            TRACE(LONG, printf("// finding new rule %d\n", rule_num + 1));
            refine(new_form, new_deriv, cl, &grow_data);
            remove_covered_by_rules(rules, rule_num + 1, &prune_data);
            simplify(new_form, new_deriv, cl, rules, rule_num, &prune_data);
            if (optimizing) {
                TRACE(LONG, printf("// revising rule %d\n", rule_num + 1));
                refine(rev_form, rev_deriv, cl, &grow_data);
                simplify(rev_form, rev_deriv, cl, rules, rule_num, &prune_data);
            }
        }
        if (optimizing) {
            choose_variant(old, rule_num, new_form, new_deriv, rev_form, rev_deriv, cl, rules,
                           &data1);
            count_class_freq(cl, &data1, &all_p, &all_n);
        } else {
            last_rule_accepted = add_new_rule(new_form, new_deriv, cl, rules, &data1, &prune_data,
                                              &comp, &best_comp);
        }
        if (last_rule_accepted) rule_num++;
    }
}

// "// current ruleset for <class>" and one line per rule.
static void print_ruleset(symbol_t *cl, vec_t *rules) {
    TRACE(SUMM, printf("// current ruleset for %s\n", cl->name));
    for (int i = 0; i < vmax(rules); i++)
        TRACE(SUMM, printf("//    "), fprint_rule(stdout, vref(rule_t, rules, i)), printf("\n"));
}

vec_t *fit(DATA *data, symbol_t *cl) {
    vec_t *hyp = new_vec(rule_t);
    ex_count_t all_p, all_n;
    count_class_freq(cl, data, &all_p, &all_n);
    pass_draws_t draws(data, all_p > 0);
    progress_pass(0, Simplify ? Optimizations : 0);
    fit1(data, cl, hyp);
    if (!Simplify) return hyp;
    print_ruleset(cl, hyp);
    for (int pass = 1; pass <= Optimizations; pass++) {
        check_cancel();
        TRACE(SUMM, printf("// optimizing rules for class %s---pass %d of %d\n", cl->name, pass,
                           Optimizations));
        progress_pass(pass, Optimizations);
        fit1(data, cl, hyp);
        reduce_dlen(hyp, cl, data);
        print_ruleset(cl, hyp);
    }
    return hyp;
}

static void release_sample(DATA **space) {
    if (*space) free_vec(*space);
    *space = nullptr;
}

void reset_fit() {
    release_sample(&Refine_space);
    release_sample(&Simplify_space);
    release_sample(&Fit_space);
    FP_cost = 1.0;
    FN_cost = 1.0;
    Max_sample = 0;
    Min_coverage = 1;
    Simplify = 1;
    Optimizations = 2;
    Max_decompression = 64.0;
}
