// Tests of symbol and atom printing: the quoting rule, number formats and the debugging forms.
#include <gtest/gtest.h>
#include "fixture.h"
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include "intern.h"
#include "types.h"

namespace {

// One row of the quoting table: a symbol's raw name and the exact text the printers must write for
// it.
struct quote_case {
    const char *name;
    const char *written;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// quote_case; without it a failing row would be shown as raw bytes.
void PrintTo(const quote_case &c, std::ostream *os) {
    *os << '"' << c.name << '"';
}

class Quoting : public testing::TestWithParam<quote_case> {};

TEST_P(Quoting, FprintSymbolQuotesWhenNeeded) {
    const quote_case &c = GetParam();
    symbol_t *s = intern(c.name);
    EXPECT_EQ(printed([&](FILE *fp) { fprint_symbol(fp, s); }), c.written);
    // A non-null symbol makes the atom symbolic, so the 0 beside it must not be printed.
    atom_t a = {s, 0};
    EXPECT_EQ(printed([&](FILE *fp) { fprint_atom(fp, &a); }), c.written);
    // The strcmp keeps a name that starts with a quote but is written unchanged from counting as
    // quoted; 'x' gains an outer pair, so it does count.
    EXPECT_EQ(needs_quote(c.name), c.written[0] == '\'' && strcmp(c.name, c.written) != 0);
}

// Inner quotes are not escaped: it's becomes 'it's'. A lone ? stays bare, while ?a and x? are
// quoted.
INSTANTIATE_TEST_SUITE_P(
    Table, Quoting,
    testing::Values(quote_case{"red", "red"}, quote_case{"red car", "'red car'"},
                    quote_case{"3", "'3'"}, quote_case{"_x1", "_x1"}, quote_case{"?", "?"},
                    quote_case{"", "''"}, quote_case{"it's", "'it's'"}, quote_case{"Ab9_", "Ab9_"},
                    quote_case{"a-b", "'a-b'"}, quote_case{"?a", "'?a'"}, quote_case{"x?", "'x?'"},
                    quote_case{"'x'", "''x''"}, quote_case{"caf\xe9", "'caf\xe9'"},
                    quote_case{"\xe9t\xe9", "'\xe9t\xe9'"}, quote_case{"<=", "'<='"}));

// Six significant digits are kept, so 16777216 is written 1.67772e+07 and does not read back as
// the same number.
TEST(FprintAtom, NumbersUseShortestGeneralForm) {
    struct {
        float num;
        const char *written;
    } cases[] = {{2.5f, "2.5"},   {1000000.0f, "1e+06"},        {0.1f, "0.1"},
                 {-25.0f, "-25"}, {16777216.0f, "1.67772e+07"}, {0.0f, "0"}};
    for (const auto &c : cases) {
        atom_t a = {nullptr, c.num};
        EXPECT_EQ(printed([&](FILE *fp) { fprint_atom(fp, &a); }), c.written);
    }
}

TEST(ShowAtom, ShowsIdentityInOctal) {
    symbol_t *s = intern("abc");
    atom_t sym = {s, 0}, num = {nullptr, 2.5f};
    char want[128];
    testing::internal::CaptureStdout();
    show_atom(&sym);
    // A symbolic atom shows the address of its symbol, a numeric one its own. The comma expression
    // fills want before yielding it for the comparison.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              (snprintf(want, sizeof want, "<atom%lo:'abc'>", (unsigned long)(uintptr_t)s), want));
    testing::internal::CaptureStdout();
    show_atom(&num);
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(),
        (snprintf(want, sizeof want, "<atom%lo:2.500>", (unsigned long)(uintptr_t)&num), want));
}

} // namespace
