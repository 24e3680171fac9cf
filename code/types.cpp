// Printing of symbols and atoms: names that would not read back as one word are written
// in single quotes; numbers as "%g" writes them.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <charconv>
#include "types.h"

static inline int is_letter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
static inline int is_digit(int c) {
    return c >= '0' && c <= '9';
}

// "?" and names made of a letter or "_" followed by letters, digits and "_" need no quotes.
int needs_quote(const char *str) {
    if (str[0] == '?' && str[1] == '\0') return 0;
    if (!is_letter(str[0]) && str[0] != '_') return 1;
    for (const char *p = str + 1; *p; p++)
        if (!is_letter(*p) && !is_digit(*p) && *p != '_') return 1;
    return 0;
}

// Written with fputs rather than a format: dataset writers print millions of symbols.
void fprint_symbol(FILE *fp, const symbol_t *s) {
    if (needs_quote(s->name)) {
        putc('\'', fp);
        fputs(s->name, fp);
        putc('\'', fp);
    } else {
        fputs(s->name, fp);
    }
}

// ---- numbers as "%g" writes them ----
// "%g" rounds the exact binary value to six significant digits (ties to even), takes the
// fixed form when the decimal exponent X of the rounded value has -4 <= X < 6 and the
// exponent form otherwise, and drops trailing zeros. For a single-precision value x with
// 1e-7 <= |x| < 1e6 the rounding is done exactly: x * 10^p, with p in 0..12 chosen so that
// the product lies in [1e5, 1e6), is exact in double precision (24 significant bits of x
// times at most 28 of 5^p), so rounding it to an integer gives the six digits "%g" prints.
// Wherever the value's shortest round-trip form has at most six digits these are its digits.
// Every other value goes through the general path.

static const double Pow10[13] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5, 1e6,
                                 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};

// The six digits of a single-precision a in [1e-7, 1e6) as an integer in [1e5, 1e6], and
// the decimal exponent X of a; false when a is below 1e-7 after all. The binary exponent e2
// of a gives floor(e2 * log10(2)), which is X or X - 1; the product tells which. Written
// without branches on the value, as the digits of data vary at random.
static bool six_digits(double a, int *digits, int *x) {
    uint64_t bits;
    memcpy(&bits, &a, sizeof bits);
    int e2 = (int)(bits >> 52) - 1023;
    int p = 5 - ((e2 * 1233) >> 12);
    p = p > 12 ? 12 : p < 1 ? 1 : p;
    p -= a * Pow10[p] >= 1e6;
    double m = a * Pow10[p];
    if (m < 1e5 || m >= 1e6) return false;
    // Adding 1.5 * 2^52 rounds m to an integer, ties to even, in the low bits of the sum.
    double r = m + 6755399441055744.0;
    uint64_t rbits;
    memcpy(&rbits, &r, sizeof rbits);
    *digits = (int)(uint32_t)rbits;
    *x = 5 - p;
    return true;
}

// The two ASCII digits of 0..99 as one 16-bit value, the first digit in the low byte.
struct two_digits {
    uint16_t pair[100];
    constexpr two_digits() : pair() {
        for (int k = 0; k < 100; k++) pair[k] = (uint16_t)(('0' + k / 10) | ('0' + k % 10) << 8);
    }
};
static constexpr two_digits Two_digits;

// The "%g" text of the six digits and exponent x into buf (which has room for 8-byte moves
// past the text); returns the length. The digits travel as the bytes of one word, first
// digit lowest, so the period goes in by shifts and the trailing zeros drop by a count.
static int layout_g(char *buf, bool negative, int digits, int x) {
    if (digits == 1000000) {
        digits = 100000;
        x++;
    }
    uint64_t w = (uint64_t)Two_digits.pair[digits / 10000] |
                 (uint64_t)Two_digits.pair[digits / 100 % 100] << 16 |
                 (uint64_t)Two_digits.pair[digits % 100] << 32;
    // The digits up to the last one that is not '0' (the first digit never is).
    uint64_t not_zero = w ^ 0x303030303030ull;
    int nd = (63 - __builtin_clzll(not_zero)) / 8 + 1;
    char *o = buf;
    *o = '-';
    o += negative;
    int len;
    if (x < -4 || x >= 6) {
        // d.ddddde+XX, the period only when more digits follow
        uint64_t t = (w & 0xff) | ((uint64_t)'.' << 8) | ((w >> 8) << 16);
        memcpy(o, &t, sizeof t);
        len = nd > 1 ? nd + 1 : 1;
        int e = x < 0 ? -x : x;
        char tail[4] = {'e', x < 0 ? '-' : '+', (char)('0' + e / 10), (char)('0' + e % 10)};
        memcpy(o + len, tail, 4);
        len += 4;
    } else if (x >= 0) {
        // the integer digits, then the period and the fraction digits if any
        int shift = 8 * (x + 1);
        uint64_t low = w & ((1ull << shift) - 1);
        uint64_t t = low | ((uint64_t)'.' << shift) | ((w >> shift) << (shift + 8));
        memcpy(o, &t, sizeof t);
        len = nd > x + 1 ? nd + 1 : x + 1;
    } else {
        // 0.000 and the digits
        memcpy(o, "0.000000", 8);
        memcpy(o + 1 - x, &w, sizeof w);
        len = 1 - x + nd;
    }
    o[len] = '\0';
    return (int)(o + len - buf);
}

int format_g(char *buf, double x) {
    double a = fabs(x);
    int digits, ex;
    if (a >= 1e-7 && a < 1e6 && (double)(float)x == x && six_digits(a, &digits, &ex))
        return layout_g(buf, x < 0, digits, ex);
    if (!isfinite(x)) return snprintf(buf, Format_g_size, "%g", x);
    // to_chars with the general format and a precision writes what printf would.
    std::to_chars_result r =
        std::to_chars(buf, buf + Format_g_size - 1, x, std::chars_format::general, 6);
    *r.ptr = '\0';
    return (int)(r.ptr - buf);
}

void fprint_atom(FILE *fp, const atom_t *a) {
    if (a->nom) {
        fprint_symbol(fp, a->nom);
    } else {
        char buf[Format_g_size];
        fwrite(buf, 1, (size_t)format_g(buf, (double)a->num), fp);
    }
}

void show_symbol(const symbol_t *s) {
    printf("<symbol %s type=%d indx=%d>", s->name, (int)s->kind, (int)s->index);
}

// Identities are addresses, printed in octal.
void show_atom(const atom_t *a) {
    if (a->nom)
        printf("<atom%lo:'%s'>", (unsigned long)(uintptr_t)a->nom, a->nom->name);
    else
        printf("<atom%lo:%.3f>", (unsigned long)(uintptr_t)a, (double)a->num);
}
