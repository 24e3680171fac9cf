// The size limits of a grammar: a right-hand side of more than 100 symbols, or chains of more
// than 100 rules below a nonterminal (a chain of unit rules, or a cycle of nonterminals that
// reach one another), are refused when the grammar is loaded, before anything is learned;
// grammars up to the limits, and the default grammar, load.
#include <string>
#include "fixture.h"
#include "gramsize.h"

using GrammarLimits = TcwSchema;

namespace {

// body --> n0. n0 --> n1. ... n(k-1) --> cond.
std::string unit_chain(int k) {
    std::string g = "body --> n0.\n";
    for (int i = 0; i < k - 1; i++)
        g += "n" + std::to_string(i) + " --> n" + std::to_string(i + 1) + ".\n";
    return g + "n" + std::to_string(k - 1) + " --> cond.\n";
}

// body --> cond, cond, ..., cond (k times).
std::string long_rhs(int k) {
    std::string g = "body --> cond";
    for (int i = 1; i < k; i++) g += ", cond";
    return g + ".\n";
}

// body --> n0. n0 --> n1 | cond. ... n(k-1) --> n0 | cond: one cycle of k nonterminals.
std::string cycle(int k) {
    std::string g = "body --> n0.\n";
    for (int i = 0; i < k; i++)
        g += "n" + std::to_string(i) + " --> n" + std::to_string((i + 1) % k) + " | cond.\n";
    return g;
}

struct limit_case {
    std::string grammar;
    const char *err; // what the refusal reports; null when the grammar loads
};

} // namespace

TEST_F(GrammarLimits, LongRightHandSidesAndDeepChainsAreRefused) {
    const limit_case cases[] = {
        {long_rhs(100), nullptr},
        {long_rhs(101), "error: a rule of grammar symbol 'body' has 101 symbols on its "
                        "right-hand side; at most 100 are allowed\n"},
        {long_rhs(20000), "error: a rule of grammar symbol 'body' has 20000 symbols on its "
                          "right-hand side; at most 100 are allowed\n"},
        // body, the chain, cond and cond_temp (whose templates end every chain)
        {unit_chain(97), nullptr},
        {unit_chain(98), "error: the rules below grammar symbol 'body' form chains of 101 "
                         "rules; at most 100 are allowed\n"},
        {unit_chain(20000), "error: the rules below grammar symbol 'body' form chains of 20003 "
                            "rules; at most 100 are allowed\n"},
        // a cycle counts every rule of its nonterminals: 2 each
        {cycle(48), nullptr},
        {cycle(50), "error: the rules below grammar symbol 'body' form chains of 103 rules; at "
                    "most 100 are allowed\n"},
    };
    for (const limit_case &c : cases) {
        SCOPED_TRACE(c.grammar.substr(0, 60));
        std::string err;
        EXPECT_EQ(load_grammar_text(c.grammar, data, &err), c.err ? 0 : 1);
        EXPECT_EQ(err, c.err ? c.err : "");
        total_errors = 0;
    }
}

// body, body_conds (recursive: its two rules), cond, cond_<attribute>.
TEST_F(GrammarLimits, DefaultGrammarIsFiveRulesDeep) {
    load_default();
    const symbol_t *from;
    EXPECT_EQ(derivation_depth(&from), 5);
    EXPECT_STREQ(from->name, "body");
}
