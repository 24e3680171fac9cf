// Seeded generated learning problems for the learner tests, written as files under /tmp (the
// benchmarks' generators: rule-rich, plain noisy, and documents of words), optionally with a
// weight on every example, and the ruleset files learned from them in a library reset first.
#ifndef LEARN_PROBLEMS_H
#define LEARN_PROBLEMS_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include "learn_util.h"
#include "settings.h"
#include "../bench/gen_docs.h"
#include "../bench/gen_learn.h"
#include "../bench/gen_rich.h"

// The weights given to the examples of a problem: none (every weight 1), fractional (a tenth
// to seven tenths), whole (1 to 3); each by the example's position.
enum weights_t { NO_WEIGHTS, FRACTIONAL_WEIGHTS, WHOLE_WEIGHTS };

inline const char *weights_name(int weights) {
    return weights == FRACTIONAL_WEIGHTS ? "fractional weights"
           : weights == WHOLE_WEIGHTS    ? "whole weights"
                                         : "no weights";
}

// Rewrites every example "..." of stem.data as "... : w." with w of the given kind.
inline void weigh_examples(const std::string &stem, int weights) {
    if (weights == NO_WEIGHTS) return;
    std::ifstream in(stem + ".data");
    std::ostringstream out;
    std::string line;
    for (int k = 0; std::getline(in, line); k++) {
        line.pop_back(); // the period
        out << line << (weights == FRACTIONAL_WEIGHTS ? " : 0." : " : ")
            << (weights == FRACTIONAL_WEIGHTS ? k % 7 + 1 : k % 3 + 1) << ".\n";
    }
    std::ofstream(stem + ".data") << out.str();
}

// A stem of its own under /tmp for the problem called what.
inline std::string problem_stem(const char *what, unsigned seed, int weights) {
    return "/tmp/" + std::string(what) + "_" + std::to_string(getpid()) + "_" +
           std::to_string(seed) + "_" + std::to_string(weights);
}

// The rule-rich problem of n examples: 20 attributes (zeros of both signs among the numbers),
// 3 classes.
inline std::string rich_problem(long n, unsigned seed, int weights) {
    std::string stem = problem_stem("rich", seed, weights);
    EXPECT_TRUE(gen_rich::write_problem(stem, n, seed, false, gen_rich::shape_of(20, 3)));
    weigh_examples(stem, weights);
    return stem;
}

// The plain noisy problem: ten continuous attributes of many values, ten symbolic ones.
inline std::string noisy_problem(long n, unsigned seed, int weights) {
    std::string stem = problem_stem("noisy", seed, weights);
    EXPECT_TRUE(gen_learn::write_problem(stem, n, seed, false));
    weigh_examples(stem, weights);
    return stem;
}

// Documents: one set-valued attribute of words, two classes.
inline std::string docs_problem(long n, unsigned seed, int weights) {
    std::string stem = problem_stem("docs", seed, weights);
    srandom(seed);
    gen_docs::write_names(stem + ".names");
    gen_docs::write_docs(stem + ".data", n);
    weigh_examples(stem, weights);
    return stem;
}

inline void remove_problem(const std::string &stem) {
    for (const char *ext : {".names", ".data", ".test"}) unlink((stem + ext).c_str());
}

// What the learner writes for stem (its names, data and default grammar) in a reset library,
// with set() applied to the settings after the reset: the hypothesis file's text, followed,
// with extend, by the extended ruleset's (grown under the settings as set, as the learner
// program grows it).
inline std::string learned(const std::string &stem, const std::function<void()> &set,
                           bool extend = false) {
    reset_library();
    set_trace_level(0);
    set();
    ld_names((stem + ".names").c_str());
    DATA *d = ld_data((stem + ".data").c_str());
    ld_grammar((stem + ".no-grammar").c_str(), 1, d);
    settings_snapshot_t as_given = snapshot_settings();
    concept_t *c = model(d);
    std::string text = hyp_text(c);
    if (extend) {
        restore_settings(as_given);
        text += printed([&](FILE *fp) { extend_rules(fp, c, d); });
    }
    free_concept(c);
    return text;
}

#endif
