// Generator of rule-rich noisy learning problems, unlike those of gen_learn: 20 or 200
// attributes (three fifths continuous, the rest symbolic with ten values), 3 or 30 classes
// given by a decision list of 50 random rules (a symbolic test and one or two order tests
// each, some of them at 0), 15% class noise and 2% missing values. Continuous values are
// hundredths from -100 to 100, one in 25 of them a zero of either sign; half of the attributes
// are written with the shortest text of their value ("-0", "12.5"), the others with four
// decimals ("-0.0000"). Every draw comes from random() after srandom(seed), so the same
// arguments always give the same files.
#ifndef GEN_RICH_H
#define GEN_RICH_H

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "gen_files.h"

namespace gen_rich {

const int N_values = 10, N_rules = 50, Noise_percent = 15;

// The shape of a problem: its attributes (continuous ones first) and classes.
struct shape_t {
    int n_cont, n_sym, n_classes;
};

inline shape_t shape_of(int attributes, int classes) {
    int n_cont = attributes * 3 / 5;
    return shape_t{n_cont, attributes - n_cont, classes};
}

// One continuous value: hundredths, the sign of a zero apart.
struct number_t {
    long h;
    bool neg_zero;
};

// One order test (x <= t, or x > t) or value test (s = v) of a concept rule.
struct test_t {
    int attr; // a continuous attribute for an order test, a symbolic one for a value test
    bool greater;
    long t; // hundredths, or the value's number
};

struct rule_t {
    std::vector<test_t> order;
    test_t value;
    int cls;
};

struct row_t {
    std::vector<number_t> x;
    std::vector<int> s;
    std::vector<bool> x_missing, s_missing;
    int label;
};

inline long draw(long n) {
    return random() % n;
}

// Rules of about 1% to 3% coverage each: one value test and one or two order tests, of which
// one in four is at 0; the rules predict the classes other than c0, which is the default.
inline std::vector<rule_t> draw_rules(const shape_t &sh) {
    std::vector<rule_t> rules(N_rules);
    for (rule_t &r : rules) {
        r.cls = 1 + (int)draw(sh.n_classes - 1);
        r.value = test_t{(int)draw(sh.n_sym), false, draw(N_values)};
        int k = 1 + (int)draw(2);
        for (int i = 0; i < k; i++) {
            test_t t{(int)draw(sh.n_cont), draw(2) == 0, 0};
            if (draw(4) != 0) t.t = t.greater ? draw(7001) : -draw(7001);
            r.order.push_back(t);
        }
    }
    return rules;
}

inline bool covers(const rule_t &r, const row_t &x) {
    if (x.s[r.value.attr] != r.value.t) return false;
    for (const test_t &t : r.order)
        if ((x.x[t.attr].h > t.t) != t.greater) return false;
    return true;
}

// The noise-free class of a row: that of the first rule covering its true values, else c0.
inline int true_class(const std::vector<rule_t> &rules, const row_t &x) {
    for (const rule_t &r : rules)
        if (covers(r, x)) return r.cls;
    return 0;
}

inline number_t draw_number() {
    if (draw(25) == 0) return number_t{0, draw(2) == 0};
    return number_t{draw(20001) - 10000, false};
}

// Draws one row: values, then the class (another class with probability 15/100), then which
// values are hidden (each with probability 1/50).
inline row_t draw_row(const shape_t &sh, const std::vector<rule_t> &rules) {
    row_t r;
    for (int i = 0; i < sh.n_cont; i++) r.x.push_back(draw_number());
    for (int i = 0; i < sh.n_sym; i++) r.s.push_back((int)draw(N_values));
    r.label = true_class(rules, r);
    if (draw(100) < Noise_percent)
        r.label = (r.label + 1 + (int)draw(sh.n_classes - 1)) % sh.n_classes;
    for (int i = 0; i < sh.n_cont; i++) r.x_missing.push_back(draw(50) == 0);
    for (int i = 0; i < sh.n_sym; i++) r.s_missing.push_back(draw(50) == 0);
    return r;
}

// The text of a value: the shortest one ("-0", "3", "-12.5", "0.07"), or with four decimals.
inline std::string number_text(const number_t &v, bool four_decimals) {
    long a = v.h < 0 ? -v.h : v.h;
    bool neg = v.h < 0 || v.neg_zero;
    char buf[40];
    if (four_decimals) {
        snprintf(buf, sizeof buf, "%s%ld.%02ld00", neg ? "-" : "", a / 100, a % 100);
    } else if (a % 100 == 0) {
        snprintf(buf, sizeof buf, "%s%ld", neg ? "-" : "", a / 100);
    } else {
        long f = a % 100;
        if (f % 10 == 0)
            snprintf(buf, sizeof buf, "%s%ld.%ld", neg ? "-" : "", a / 100, f / 10);
        else
            snprintf(buf, sizeof buf, "%s%ld.%02ld", neg ? "-" : "", a / 100, f);
    }
    return buf;
}

inline void write_names(FILE *fp, const shape_t &sh) {
    for (int k = 0; k < sh.n_classes; k++) fprintf(fp, k ? ", c%d" : "c%d", k);
    fputs(".\n", fp);
    for (int i = 0; i < sh.n_cont; i++) fprintf(fp, "x%d: continuous.\n", i);
    for (int i = 0; i < sh.n_sym; i++) {
        fprintf(fp, "s%d:", i);
        for (int v = 0; v < N_values; v++) fprintf(fp, v ? ", v%d" : " v%d", v);
        fputs(".\n", fp);
    }
}

// One example in the data-file form, or (csv) as a CSV row with missing values empty and the
// symbolic values as their numbers.
inline void write_example(FILE *fp, const shape_t &sh, const row_t &r, bool csv) {
    const char *sep = csv ? "," : ", ";
    for (int i = 0; i < sh.n_cont; i++) {
        if (r.x_missing[i])
            fputs(csv ? "" : "?", fp);
        else
            fputs(number_text(r.x[i], i % 2 == 1).c_str(), fp);
        fputs(sep, fp);
    }
    for (int i = 0; i < sh.n_sym; i++) {
        if (r.s_missing[i])
            fputs(csv ? "" : "?", fp);
        else
            fprintf(fp, csv ? "%d" : "v%d", r.s[i]);
        fputs(sep, fp);
    }
    fprintf(fp, csv ? "c%d\n" : "c%d.\n", r.label);
}

inline void write_csv_header(FILE *fp, const shape_t &sh) {
    for (int i = 0; i < sh.n_cont; i++) fprintf(fp, "x%d,", i);
    for (int i = 0; i < sh.n_sym; i++) fprintf(fp, "s%d,", i);
    fputs("class\n", fp);
}

// Writes stem.names, stem.data with n examples and stem.test with n / 2 more (a held-out
// third of all the examples drawn); with csv also stem.train.csv and stem.test.csv.
inline bool write_problem(const std::string &stem, long n, unsigned seed, bool csv,
                          const shape_t &sh) {
    srandom(seed);
    std::vector<rule_t> rules = draw_rules(sh);
    return gen_files::write_problem_files(
        stem, n, csv, [&](FILE *fp) { write_names(fp, sh); },
        [&](FILE *cp) { write_csv_header(cp, sh); },
        [&](FILE *fp, FILE *cp) {
            row_t r = draw_row(sh, rules);
            write_example(fp, sh, r, false);
            if (cp) write_example(cp, sh, r, true);
        });
}

} // namespace gen_rich

#endif
