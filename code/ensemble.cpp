// Boosted rulesets. Boosting keeps one weight per training example (double, summing to 1);
// each member is a fresh run from the run start, the first on the training data itself, every
// later one on a weighted sample of it, so that its learning is that of an ordinary dataset.
// The ensemble file holds each member's ruleset in the hypothesis-file form behind a line of
// its own, read line by line so that every fault is reported at the line where it stands.
#include "ensemble.h"
#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "concept.h"
#include "error.h"
#include "lex.h"
#include "mdb_load.h"
#include "mdb_names.h"
#include "mdb_util.h"
#include "model.h"
#include "trace.h"

// ---- boosting ----

namespace {

// The number of classes among the labels of the examples of positive weight.
int classes_present(DATA *data) {
    std::vector<char> seen((size_t)n_classes(), 0);
    int k = 0;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, n = vmax(data); i < n; i++) {
        int c = class_index(ex[i].lab.nom);
        if (c >= 0 && ex[i].wt > 0 && !seen[(size_t)c]) seen[(size_t)c] = 1, k++;
    }
    return k;
}

// n draws from data by the weights w at evenly spaced points of their running sum, from one
// offset drawn with the generator seeded with seed (systematic resampling): an example whose
// share of the weights is w is drawn floor(n w) or ceil(n w) times. Each example drawn k times
// appears once, in dataset order, with k times mean_wt as its weight.
DATA *draw_sample(DATA *data, const std::vector<double> &w, unsigned seed, double mean_wt) {
    int n = vmax(data);
    std::vector<double> cum((size_t)n);
    double run = 0;
    for (int i = 0; i < n; i++) cum[(size_t)i] = run += w[(size_t)i];
    std::vector<int> drawn((size_t)n, 0);
    srandom(seed);
    double offset = ((double)random() + 0.5) / 2147483648.0;
    size_t i = 0;
    for (int d = 0; d < n; d++) {
        double u = (offset + d) / n * run;
        while (i + 1 < (size_t)n && cum[i] <= u) i++;
        drawn[i]++;
    }
    DATA *s = new_data(n);
    example_t *ex = vbase<example_t>(data);
    for (int i = 0; i < n; i++) {
        if (!drawn[(size_t)i]) continue;
        example_t x = ex[i];
        x.wt = (ex_count_t)(drawn[(size_t)i] * mean_wt);
        ext_vec(example_t, s, &x);
    }
    return s;
}

DATA *copy_of(DATA *data) {
    DATA *copy = new_data(vmax(data));
    for (int i = 0; i < vmax(data); i++) ext_vec(example_t, copy, vref(example_t, data, i));
    return copy;
}

double vote_weight(double err, int classes) {
    return log((1 - err) / err) + log((double)classes - 1);
}

// Marks the examples c misclassifies; returns their share of the weights w.
double weighted_error(concept_t *c, DATA *data, const std::vector<double> &w,
                      std::vector<char> *miss) {
    example_t *ex = vbase<example_t>(data);
    double err = 0, tot = 0;
    for (int i = 0, n = vmax(data); i < n; i++) {
        (*miss)[(size_t)i] = classify(c, ex[i].inst) != ex[i].lab.nom;
        tot += w[(size_t)i];
        if ((*miss)[(size_t)i]) err += w[(size_t)i];
    }
    return tot > 0 ? err / tot : 0;
}

void reweigh(std::vector<double> *w, const std::vector<char> &miss, double alpha) {
    double f = exp(alpha), tot = 0;
    for (size_t i = 0; i < w->size(); i++) {
        if (miss[i]) (*w)[i] *= f;
        tot += (*w)[i];
    }
    for (double &x : *w) x /= tot;
}

} // namespace

ensemble_t *boost(DATA *data, int rounds, const run_start_t &start) {
    ensemble_t *e = new ensemble_t;
    int n = vmax(data);
    example_t *ex = vbase<example_t>(data);
    std::vector<double> w((size_t)n);
    double total = 0;
    for (int i = 0; i < n; i++) total += w[(size_t)i] = ex[i].wt;
    int classes = classes_present(data);
    if (total <= 0 || classes < 2) rounds = 1;
    for (double &x : w) x = total > 0 ? x / total : 0;
    std::vector<char> miss((size_t)n);
    for (int m = 1; m <= rounds; m++) {
        restore_run_start(start);
        // Learning reorders the examples it is given: the members learn from copies, so that
        // the weights stay with the examples of data.
        DATA *sample =
            m == 1 ? copy_of(data) : draw_sample(data, w, start.seed + (unsigned)m, total / n);
        srandom(start.seed);
        concept_t *c = model(sample);
        free_vec(sample);
        double err = weighted_error(c, data, w, &miss);
        double chance = classes >= 2 ? 1 - 1.0 / classes : 0;
        if (err >= chance) {
            TRACE(SUMM,
                  printf("// member %d: weighted error %.4f is no better than chance\n", m, err));
            if (m > 1) {
                release_concept(c);
                break;
            }
            e->members.push_back({1.0, c});
            break;
        }
        double alpha = vote_weight(err > 0 ? err : 0.5 / n, classes);
        e->members.push_back({alpha, c});
        TRACE(SUMM, printf("// member %d: weighted error %.4f, vote weight %.4f\n", m, err, alpha));
        if (err <= 0) {
            TRACE(SUMM, printf("// member %d makes no error: boosting stops\n", m));
            break;
        }
        reweigh(&w, miss, alpha);
    }
    restore_run_start(start);
    return e;
}

void release_ensemble(ensemble_t *e) {
    if (!e) return;
    for (member_t &m : e->members) release_concept(m.c);
    delete e;
}

// ---- prediction ----

symbol_t *ensemble_classify(const ensemble_t *e, vec_t *inst, std::vector<double> *votes) {
    static std::vector<double> scratch;
    std::vector<double> &v = votes ? *votes : scratch;
    int nc = n_classes();
    v.assign((size_t)nc, 0.0);
    for (const member_t &m : e->members) {
        int k = class_index(classify(m.c, inst));
        if (k >= 0) v[(size_t)k] += m.weight;
    }
    int best = 0;
    for (int k = 1; k < nc; k++)
        if (v[(size_t)k] > v[(size_t)best]) best = k;
    return class_of_index(best);
}

double ensemble_error_rate(const ensemble_t *e, DATA *data) {
    double tot = 0, err = 0;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, n = vmax(data); i < n; i++) {
        tot += ex[i].wt;
        if (ensemble_classify(e, ex[i].inst, nullptr) != ex[i].lab.nom) err += ex[i].wt;
    }
    return tot == 0 ? 0 : err / tot;
}

std::vector<double> ensemble_matrix(const ensemble_t *e, DATA *data, int *left_out) {
    int nc = n_classes();
    std::vector<double> m((size_t)(nc * nc), 0.0);
    *left_out = 0;
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, n = vmax(data); i < n; i++) {
        int col = class_index(ex[i].lab.nom);
        if (col < 0) {
            ++*left_out;
            continue;
        }
        m[(size_t)(class_index(ensemble_classify(e, ex[i].inst, nullptr)) * nc + col)] += 1;
    }
    return m;
}

void fprint_ensemble_matrix(FILE *fp, const ensemble_t *e, const std::vector<double> &m) {
    int nc = n_classes();
    fprintf(fp, "Ensemble of %d rulesets:\n", (int)e->members.size());
    for (size_t i = 0; i < e->members.size(); i++)
        fprintf(fp, "%2d. weight %g, %d rules\n", (int)i + 1, e->members[i].weight,
                vmax(e->members[i].c->rules));
    fprintf(fp, "\n%-9.9s ", "predicted");
    for (int j = 0; j < nc; j++) fprintf(fp, "%7.7s ", class_of_index(j)->name);
    fprintf(fp, "%7.7s\n", "total");
    double all = 0, right = 0;
    for (int i = 0; i < nc; i++) {
        fprintf(fp, "%-9.9s ", class_of_index(i)->name);
        double total = 0;
        for (int j = 0; j < nc; j++) {
            fprintf(fp, "%7.0f ", m[(size_t)(i * nc + j)]);
            total += m[(size_t)(i * nc + j)];
        }
        fprintf(fp, "%7.0f\n", total);
        all += total;
        right += m[(size_t)(i * nc + i)];
    }
    fprintf(fp, "Error rate is %g%% (%g of %g examples)\n",
            all > 0 ? 100.0 * (all - right) / all : 0.0, all - right, all);
    fflush(fp);
}

// ---- the ensemble file ----

void fshow_ensemble(FILE *fp, const ensemble_t *e) {
    fprintf(fp, "ensemble %d\n", (int)e->members.size());
    for (size_t i = 0; i < e->members.size(); i++) {
        fprintf(fp, "member %d weight %.17g\n", (int)i + 1, e->members[i].weight);
        fshow_concept(fp, e->members[i].c);
    }
}

namespace {

std::vector<std::string> words_of(const std::string &line) {
    std::vector<std::string> w;
    size_t i = 0;
    while (true) {
        while (i < line.size() && isspace((unsigned char)line[i])) i++;
        if (i >= line.size()) return w;
        size_t j = i;
        while (j < line.size() && !isspace((unsigned char)line[j])) j++;
        w.push_back(line.substr(i, j - i));
        i = j;
    }
}

// A member line begins with the word "member"; a rule of a class named member has "IF" as
// its fourth word.
bool is_member_line(const std::vector<std::string> &w) {
    return !w.empty() && w[0] == "member" && !(w.size() >= 4 && w[3] == "IF");
}

// A whole decimal number of 1 or more, or -1.
long whole_number(const std::string &s) {
    char *end;
    long v = strtol(s.c_str(), &end, 10);
    return end == s.c_str() || *end || v < 1 || s[0] == '+' || s[0] == '-' ? -1 : v;
}

struct ens_reader_t {
    FILE *fp = nullptr;
    const char *name = nullptr;
    int line = 0;
    std::string text;
    bool next() {
        char *buf = nullptr;
        size_t cap = 0;
        ssize_t k = getline(&buf, &cap, fp);
        if (k >= 0) text.assign(buf, (size_t)k), line++;
        free(buf);
        return k >= 0;
    }
};

// The weight on member line w (line at), member number index; 0 after an error.
double member_weight(const ens_reader_t &r, const std::vector<std::string> &w, int index) {
    if (w.size() < 2 || whole_number(w[1]) != index) {
        error("%s:%d: member %d was expected here, not '%s'", r.name, r.line, index,
              w.size() < 2 ? "member" : ("member " + w[1]).c_str());
        return 0;
    }
    if (w.size() < 4 || w[2] != "weight") {
        error("%s:%d: member %d has no weight", r.name, r.line, index);
        return 0;
    }
    char *end;
    double v = strtod(w[3].c_str(), &end);
    if (end == w[3].c_str() || *end || !isfinite(v)) {
        error("%s:%d: the weight '%s' of member %d is not a finite number", r.name, r.line,
              w[3].c_str(), index);
        return 0;
    }
    if (v < 0 || (v == 0 && w[3][0] == '-')) {
        error("%s:%d: the weight %s of member %d is negative", r.name, r.line, w[3].c_str(), index);
        return 0;
    }
    if (w.size() > 4)
        error("%s:%d: '%s' after the weight of member %d", r.name, r.line, w[4].c_str(), index);
    return v;
}

// Whether anything but the ruleset's own words stands in text, which ld_concept read up to pos:
// a word it took after the terminating "." that is not "use_best_rule", or text after that.
bool text_after_ruleset(const std::string &text, long pos, const concept_t *c) {
    size_t p = pos < 0 ? text.size() : (size_t)pos;
    for (size_t i = p; i < text.size(); i++)
        if (!isspace((unsigned char)text[i])) return true;
    size_t end = p;
    while (end > 0 && isspace((unsigned char)text[end - 1])) end--;
    size_t begin = end;
    while (begin > 0 && !isspace((unsigned char)text[begin - 1])) begin--;
    std::string last = text.substr(begin, end - begin);
    return c->res == FIRST && last != ".";
}

// A rule or the default of c whose class is not in the class list, or null.
symbol_t *unknown_class(const concept_t *c) {
    for (int i = 0; i < vmax(c->rules); i++) {
        symbol_t *s = vref(rule_t, c->rules, i)->conseq;
        if (class_index(s) < 0) return s;
    }
    return class_index(c->def->nom) < 0 ? c->def->nom : nullptr;
}

// The ruleset of member index from its lines first .. last; null after an error.
concept_t *read_member(const ens_reader_t &r, std::string text, int index, int first, int last) {
    if (words_of(text).empty()) {
        error("%s:%d: member %d has no ruleset", r.name, first - 1, index);
        return nullptr;
    }
    int before = total_errors;
    FILE *fp = fmemopen(text.data(), text.size(), "r");
    if (!fp) fatal("can't read member %d of %s: %s", index, r.name, strerror(errno));
    concept_t *c = ld_concept(fp);
    long pos = ftell(fp);
    fclose(fp);
    const char *fault = nullptr;
    symbol_t *stranger = nullptr;
    if (total_errors > before)
        fault = "does not read as a ruleset";
    else if (!c->def)
        fault = "has no default rule";
    else if (text_after_ruleset(text, pos, c))
        fault = "has text after its ruleset";
    else if ((stranger = unknown_class(c)))
        error("%s:%d: member %d predicts '%s', which is not a class", r.name, first, index,
              stranger->name);
    if (fault) error("%s:%d: member %d (lines %d-%d) %s", r.name, first, index, first, last, fault);
    if (fault || stranger) {
        release_concept(c);
        return nullptr;
    }
    return c;
}

// The announced number of members from the first line, or -1 after an error.
long ld_ensemble_header(ens_reader_t *r) {
    if (!r->next()) {
        error("%s:1: the file is empty, not an ensemble", r->name);
        return -1;
    }
    std::vector<std::string> w = words_of(r->text);
    long n = w.size() == 2 && w[0] == "ensemble" ? whole_number(w[1]) : -1;
    if (n < 1) error("%s:1: the first line must be 'ensemble N' with N members", r->name);
    return n;
}

} // namespace

ensemble_t *ld_ensemble(FILE *fp, const char *name) {
    int before = total_errors;
    ens_reader_t r;
    r.fp = fp;
    r.name = name;
    long announced = ld_ensemble_header(&r);
    ensemble_t *e = new ensemble_t;
    bool more = announced > 0 && r.next();
    int index = 0;
    while (more) {
        std::vector<std::string> w = words_of(r.text);
        if (!is_member_line(w)) {
            if (!w.empty())
                error("%s:%d: '%s' stands where a member line was expected", name, r.line,
                      w[0].c_str());
            more = r.next();
            continue;
        }
        index++;
        double weight = member_weight(r, w, index);
        int first = r.line + 1;
        std::string body;
        while ((more = r.next()) && !is_member_line(words_of(r.text))) body += r.text;
        int last = more ? r.line - 1 : r.line;
        if (concept_t *c = read_member(r, body, index, first, last))
            e->members.push_back({weight, c});
    }
    if (announced > 0 && index != announced)
        error("%s:%d: %ld members were announced, %d found", name, r.line, announced, index);
    if (total_errors > before) {
        release_ensemble(e);
        return nullptr;
    }
    return e;
}

ensemble_t *load_stem_ensemble(const char *stem) {
    std::string names = std::string(stem) + ".names", file = std::string(stem) + ".ens";
    ld_names(names.c_str());
    FILE *fp = open_for_reading(file.c_str());
    if (!fp)
        fatal("can't open ensemble file %s for read: %s", file.c_str(),
              strerror(open_failure_errno()));
    ensemble_t *e = ld_ensemble(fp, file.c_str());
    fclose(fp);
    if (!e) fatal("ensemble file %s holds errors", file.c_str());
    return e;
}
