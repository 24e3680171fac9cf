// Sanity of the whole learner on generated problems (ten continuous and ten symbolic
// attributes, three classes decided by a few rules): without noise the held-out examples are
// all classified right; with 10% of the labels replaced by another class the held-out error
// stays near that noise rate. Every draw is seeded, so the figures repeat.
#include <math.h>
#include "learn_util.h"
#include "../bench/gen_learn.h"

namespace {

// Writes stem.names, stem.data (n examples) and stem.test (n / 2) of the generated problem,
// with the given share of labels replaced by another class and no hidden values. On a grid,
// the continuous values are multiples of 1000, so that every boundary of the classes lies
// between two values that the training data show.
void write_generated(const std::string &stem, long n, double noise, bool grid, unsigned seed) {
    using namespace gen_learn;
    srandom(seed);
    FILE *names = fopen((stem + ".names").c_str(), "w");
    ASSERT_TRUE(names);
    write_names(names);
    fclose(names);
    const char *ext[2] = {".data", ".test"};
    long count[2] = {n, n / 2};
    for (int part = 0; part < 2; part++) {
        FILE *fp = fopen((stem + ext[part]).c_str(), "w");
        ASSERT_TRUE(fp);
        for (long e = 0; e < count[part]; e++) {
            row_t r = {};
            for (int i = 0; i < N_continuous; i++)
                r.x[i] = grid ? random() % 100 * 1000 : random() % 100000;
            for (int i = 0; i < N_symbolic; i++) r.s[i] = (int)(random() % gen_learn::N_values);
            r.label = true_class(r);
            if ((double)(random() % 10000) < noise * 10000)
                r.label = (r.label + 1 + (int)(random() % (N_classes - 1))) % N_classes;
            write_example(fp, r);
        }
        fclose(fp);
    }
}

// Learns from stem.data with the default grammar and returns the error rate on stem.test.
double held_out_error(const std::string &stem) {
    reset_library();
    set_trace_level(NONE);
    ld_names((stem + ".names").c_str());
    DATA *train = ld_data((stem + ".data").c_str());
    EXPECT_EQ(ld_grammar((stem + ".gram").c_str(), 1, train), 1);
    concept_t *c = model(train);
    DATA *test = ld_data((stem + ".test").c_str());
    double err = error_rate(c, test);
    free_concept(c);
    set_trace_level(SUMM);
    return err;
}

TEST(LearnerSanity, SeparableAndNoisyGeneratedProblems) {
    const struct {
        double noise;
        long n;
        bool grid;
        double within; // largest distance of the held-out error from the noise rate
    } cases[] = {{0.0, 3000, true, 0.0}, {0.1, 6000, false, 0.02}};
    for (const auto &k : cases) {
        std::string stem = "/tmp/learn_sanity_" + std::to_string(getpid());
        write_generated(stem, k.n, k.noise, k.grid, 7);
        double err = held_out_error(stem);
        for (const char *ext : {".names", ".data", ".test"}) unlink((stem + ext).c_str());
        printf("// noise %.0f%%, %ld examples: held-out error %.2f%%\n", 100 * k.noise, k.n,
               100 * err);
        EXPECT_LE(fabs(err - k.noise), k.within) << "noise " << k.noise;
    }
}

} // namespace
