// hyp-eval: tests the ruleset stem.hyp on stem.test, prints a confusion matrix with one row
// per rule, and with -u rewrites stem.hyp with the counts seen on the test examples.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "error.h"
#include "mainaux.h"
#include "trace.h"
#include "mdb_names.h"
#include "mdb_load.h"
#include "mdb_count.h"
#include "concept.h"
#include "rule.h"
#include "types.h"

const char *Program = "hyp-eval";
const char *Help_str[] = {"syntax: hyp-eval [options] stem",
                          "   test the ruleset stem.hyp on stem.test",
                          "   and change the counts associated with each rule",
                          "",
                          "options are:",
                          "  -v#: set trace level to #",
                          "  -s: read data from stdin (default: from stem.test)",
                          "  -u: output updated ruleset with new counts",
                          nullptr};

// The confusion matrix: one row per rule and one for the default rule, one column per class.
struct matrix_t {
    int rows, cols;
    std::vector<double> cell;
    double &at(int i, int j) { return cell[(size_t)i * (size_t)cols + (size_t)j]; }
};

// The column of a class symbol: its index, when that is its position in the class list;
// -1 for a number label or a symbol that is not a class.
static int class_column(symbol_t *s) {
    if (!s || !Classes || s->index < 0 || s->index >= vmax(Classes)) return -1;
    return vref(atom_t, Classes, s->index)->nom == s ? s->index : -1;
}

static void list_hypothesis(concept_t *c) {
    printf("Initial hypothesis:\n");
    int nr = vmax(c->rules);
    for (int i = 0; i < nr; i++) {
        printf("%2d. ", i + 1);
        fprint_rule(stdout, vref(rule_t, c->rules, i));
        printf("\n");
    }
    // A ruleset read without a default rule lists its rules only.
    if (c->def) {
        printf("%2d. ", nr + 1);
        fprint_atom(stdout, c->def);
        printf(" :- true (%g/%g).\n", (double)c->nposx, (double)c->nnegx);
    }
    fflush(stdout);
}

// Every example counts 1 in the row of the first rule that covers it (or the default row) and
// the column of its class. Examples whose class has no column are left out and reported.
static void fill_matrix(concept_t *c, DATA *data, matrix_t *m) {
    int nr = vmax(c->rules), left_out = 0;
    rule_t *rules = vbase<rule_t>(c->rules);
    example_t *ex = vbase<example_t>(data);
    for (int i = 0, n = vmax(data); i < n; i++) {
        int col = class_column(ex[i].lab.nom);
        if (col < 0) {
            left_out++;
            continue;
        }
        int k = 0;
        while (k < nr && !form_covers(rules[k].antec, ex[i].inst)) k++;
        m->at(k, col) += 1;
    }
    if (left_out)
        warning("%d test examples with a class that is not in the class list were not counted",
                left_out);
}

static void print_matrix(concept_t *c, matrix_t *m) {
    printf("\nrule %7.7s ", "conseq");
    for (int j = 0; j < m->cols; j++) printf("%7.7s ", vref(atom_t, Classes, j)->nom->name);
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

// Splits row i of the matrix into the counts of class cl and of the other classes.
static void row_counts(matrix_t *m, int i, symbol_t *cl, ex_count_t *pos, ex_count_t *neg) {
    int poscol = class_column(cl);
    *pos = *neg = 0;
    for (int j = 0; j < m->cols; j++) {
        if (j == poscol)
            *pos += m->at(i, j);
        else
            *neg += m->at(i, j);
    }
}

static void update_counts(concept_t *c, matrix_t *m) {
    int nr = vmax(c->rules);
    for (int i = 0; i < nr; i++) {
        rule_t *r = vref(rule_t, c->rules, i);
        row_counts(m, i, r->conseq, &r->nposx, &r->nnegx);
    }
    if (c->def) row_counts(m, nr, c->def->nom, &c->nposx, &c->nnegx);
}

// The new ruleset is written to a temporary file beside stem.hyp and renamed over it only once
// it is completely written, so stem.hyp is never left empty or half-written. A run that ends
// before the rename removes the temporary file.
static std::string Tmp_name;

static void remove_tmp() {
    if (!Tmp_name.empty()) unlink(Tmp_name.c_str());
}

static FILE *open_replacement(const char *path) {
    std::string name = std::string(path) + ".XXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0) return nullptr;
    if (Tmp_name.empty()) atexit(remove_tmp);
    Tmp_name = name;
    struct stat st;
    if (stat(path, &st) == 0) fchmod(fd, st.st_mode & 07777);
    FILE *fp = fdopen(fd, "w");
    if (!fp) close(fd);
    return fp;
}

static int commit_replacement(FILE *fp, const char *path) {
    int ok = fflush(fp) == 0 && !ferror(fp);
    ok = (fclose(fp) == 0) && ok;
    if (ok) ok = rename(Tmp_name.c_str(), path) == 0;
    if (ok) Tmp_name.clear();
    return ok;
}

int main(int argc, char **argv) {
    int use_stdin = 0, update = 0;
    set_trace_level(1);
    for (int c; (c = get_option(argc, argv, "v:stuh")) != -1;) {
        switch (c) {
        case 'v':
            set_trace_level(atoi(optarg));
            break;
        case 's':
            use_stdin = 1;
            break;
        case 'u':
            update = 1;
            break;
        case 'h':
            give_help();
            exit(0);
        default:
            option_not_implemented();
        }
    }
    const char *stem = require_stem(argc, argv);
    warn_unused_args(argc, argv);
    concept_t *c = load_stem_ruleset(stem);
    if (trace_level() >= 1) list_hypothesis(c);
    DATA *data = ld_data(use_stdin ? nullptr : add_ext(stem, ".test"));
    if (!data || vmax(data) == 0) fatal("no data!");
    matrix_t m;
    m.rows = vmax(c->rules) + 1;
    m.cols = Classes ? vmax(Classes) : 0;
    m.cell.assign((size_t)m.rows * (size_t)m.cols, 0.0);
    fill_matrix(c, data, &m);
    if (trace_level() >= 1) print_matrix(c, &m);
    if (!update) return 0;
    const char *hyp_file = add_ext(stem, ".hyp");
    FILE *out = open_replacement(hyp_file);
    if (!out) fatal("can't open concept file for write");
    update_counts(c, &m);
    if (trace_level() >= 1) {
        printf("\nUpdated hypothesis:\n");
        fprint_concept(stdout, c);
        fflush(stdout);
    }
    fshow_concept(out, c);
    if (!commit_replacement(out, hyp_file)) fatal("can't open concept file for write");
    return 0;
}
