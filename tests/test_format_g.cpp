// format_g against printf's "%g": a table of the hard cases, then sweeps over tens of millions
// of values (every range of the shortcut, the numbers the reader makes of decimal text, the
// neighbours of every rounding tie, random single and double precision values). The sweeps
// are cut short in the sanitizer build; FORMAT_G_SWEEP=all checks every single-precision
// value on every core (a few minutes).
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include "lex.h"
#include "types.h"

namespace {

#ifdef __SANITIZE_ADDRESS__
const long Scale = 16; // the sanitizer build checks memory safety, not every digit
#else
const long Scale = 1;
#endif

// Counts the values whose text differs from "%g", keeping the first few for the report.
struct checker {
    long checked = 0, wrong = 0;
    std::string first;
    void check(double x) {
        char want[64], got[Format_g_size];
        snprintf(want, sizeof want, "%g", x);
        int n = format_g(got, x);
        checked++;
        if (strcmp(want, got) == 0 && n == (int)strlen(want)) return;
        if (++wrong <= 5) {
            char line[160];
            snprintf(line, sizeof line, "%a: %%g \"%s\", format_g \"%s\" (%d)\n", x, want, got, n);
            first += line;
        }
    }
    void check_float(float f) { check((double)f); }
};

float float_of_bits(uint32_t b) {
    float f;
    memcpy(&f, &b, sizeof f);
    return f;
}

TEST(FormatG, HardCases) {
    const double cases[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, 2.5, 100.0, 1e5, 999999.0, 999999.5, 999998.5, 1e6, 123456.5,
        123457.5, 0.0001, 0.00001, 9.99999e-5, 1e-7, 1e-8, 0x1p-126, 0x1p-149, -0x1p-149,
        3.4028234663852886e38, INFINITY, -INFINITY, NAN, -NAN, 0.1, 1.0 / 3, 16777216.0, 16777217.0,
        0.30000001192092896, 1e300, -2.5e-310, 5e-324,
        // floats just around the decade boundaries and the ties of the six-digit rounding
        (double)nextafterf(1e5f, 0), (double)nextafterf(1e6f, 0), (double)nextafterf(1e-4f, 0),
        (double)nextafterf(1e-4f, 1), (double)nextafterf(1e-7f, 0), (double)nextafterf(1e-7f, 1),
        (double)nextafterf(1e-5f, 0), 0.000123456, 12.34565, 1.000005, 9.999995, 99999.95};
    checker c;
    for (double x : cases) c.check(x);
    for (double x : cases) c.check(-x);
    EXPECT_EQ(c.wrong, 0) << c.first;
}

// Every n-th single-precision value in the range of the shortcut, [1e-7, 1e6), and a margin
// on both sides, positive and negative.
TEST(FormatG, SweepOfTheShortcutRange) {
    checker c;
    uint32_t lo, hi;
    float flo = 1e-8f, fhi = 1e7f;
    memcpy(&lo, &flo, 4);
    memcpy(&hi, &fhi, 4);
    const uint32_t step = 131 * (uint32_t)Scale; // odd, so every low bit pattern is met
    for (uint32_t b = lo; b < hi; b += step) {
        c.check_float(float_of_bits(b));
        c.check_float(-float_of_bits(b + 1));
    }
    EXPECT_GT(c.checked, 5000000 / Scale);
    EXPECT_EQ(c.wrong, 0) << c.first;
}

// The numbers that the reader makes of decimal text, as data files hold them: d to d.dddd
// with up to seven significant digits, at several scales.
TEST(FormatG, NumbersReadFromDecimalText) {
    checker c;
    char text[64];
    const long limit = 1500000 / Scale;
    const char *forms[] = {"%ld", "%ld.%ld", "0.%05ld%ld", "%ld.%ld%s"};
    for (long i = 0; i < limit; i++) {
        for (int f = 0; f < 4; f++) {
            int n = 0;
            if (f == 0) n = snprintf(text, sizeof text, forms[0], i);
            if (f == 1) n = snprintf(text, sizeof text, forms[1], i / 100, i % 100);
            if (f == 2) n = snprintf(text, sizeof text, forms[2], i % 100000, i % 7);
            if (f == 3) n = snprintf(text, sizeof text, forms[3], i / 10, i % 10, "e-3");
            ASSERT_LT(n, (int)sizeof text);
            int ok = 0;
            float v = lex_number_value(text, &ok);
            ASSERT_EQ(ok, 1) << text;
            c.check_float(v);
        }
    }
    EXPECT_EQ(c.checked, 4 * limit);
    EXPECT_EQ(c.wrong, 0) << c.first;
}

// The single-precision values next to each tie of the six-digit rounding (d.ddddd5 times a
// power of ten) and next to each six-digit value, over the whole range of the shortcut.
TEST(FormatG, NeighboursOfTiesAndRoundValues) {
    checker c;
    std::mt19937_64 rng(12);
    const long limit = 700000 / Scale;
    for (long k = 0; k < limit; k++) {
        long digits = 100000 + (long)(rng() % 900000);
        int exp10 = (int)(rng() % 14) - 13; // the value digits * 10^exp10 lies in [1e-8, 1e6)
        double tie = ((double)digits + 0.5) * pow(10.0, exp10);
        double round = (double)digits * pow(10.0, exp10);
        for (double x : {tie, round}) {
            float f = (float)x;
            c.check_float(nextafterf(f, 0));
            c.check_float(f);
            c.check_float(nextafterf(f, INFINITY));
        }
    }
    EXPECT_EQ(c.checked, 6 * limit);
    EXPECT_EQ(c.wrong, 0) << c.first;
}

// Random bit patterns: single-precision values of every exponent (the fallback too) and
// double-precision values, which always take the general path.
TEST(FormatG, RandomValues) {
    checker c;
    std::mt19937_64 rng(7);
    const long limit = 3000000 / Scale;
    for (long k = 0; k < limit; k++) {
        uint64_t r = rng();
        c.check_float(float_of_bits((uint32_t)r));
        if (k % 4 == 0) {
            double d;
            memcpy(&d, &r, sizeof d);
            c.check(d);
        }
    }
    EXPECT_EQ(c.checked, limit + limit / 4);
    EXPECT_EQ(c.wrong, 0) << c.first;
}

// Opt-in: every single-precision value, split over all cores.
TEST(FormatG, EveryFloatWhenAsked) {
    const char *sweep = getenv("FORMAT_G_SWEEP");
    if (!sweep || strcmp(sweep, "all") != 0) GTEST_SKIP() << "set FORMAT_G_SWEEP=all to run";
    unsigned n_threads = std::thread::hardware_concurrency();
    if (n_threads == 0) n_threads = 2;
    std::atomic<long> wrong{0};
    std::vector<std::thread> threads;
    std::vector<std::string> firsts(n_threads);
    for (unsigned t = 0; t < n_threads; t++) {
        threads.emplace_back([&, t] {
            checker c;
            for (uint64_t b = t; b <= 0xffffffffu; b += n_threads)
                c.check_float(float_of_bits((uint32_t)b));
            wrong += c.wrong;
            firsts[t] = c.first;
        });
    }
    for (auto &th : threads) th.join();
    std::string all;
    for (auto &f : firsts) all += f;
    EXPECT_EQ(wrong.load(), 0) << all;
}

} // namespace
