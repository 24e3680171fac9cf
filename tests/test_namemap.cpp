// The name map: which strings keep their text, which get a token and which one, and the
// "% name" lines that record them reading back as written.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "namemap.h"

namespace {

// Result i is the token of request i, so the expected lists below are compared position by
// position.
std::vector<std::string> tokens(const std::vector<name_request_t> &r) {
    return make_tokens(r);
}

TEST(MakeTokens, PlainNamesKeepTheirTextAndValuesShareOneToken) {
    // The flag on a request marks a value that starts a declared value list. The two requests for
    // sunny differ only in it and still get one token. Bytes above 0x7f and inner dots, commas and
    // colons need no change.
    EXPECT_EQ(tokens({{ROLE_CLASS, "play", false},
                      {ROLE_ATTRIBUTE, "outlook", false},
                      {ROLE_ATTRIBUTE, "3rd", false},
                      {ROLE_VALUE, "sunny", true},
                      {ROLE_VALUE, "caf\xc3\xa9", false},
                      {ROLE_VALUE, "a.b,c:d", false},
                      {ROLE_VALUE, "sunny", false}}),
              (std::vector<std::string>{"play", "outlook", "3rd", "sunny", "caf\xc3\xa9", "a.b,c:d",
                                        "sunny"}));
}

// A taken name gets the first free number from 2 up: the class holds yes, so the attribute becomes
// yes_2 and the value yes_3. The value whose own text is yes_2 then finds it taken and becomes
// yes_2_2.
TEST(MakeTokens, ClashesAndUncarriableTextsGetTokensOfTheirOwn) {
    // Classes keep their names before attributes, attributes before values; a token a
    // changed name took is taken for the names after it.
    EXPECT_EQ(tokens({{ROLE_CLASS, "yes", false},
                      {ROLE_ATTRIBUTE, "yes", false},
                      {ROLE_ATTRIBUTE, "home city", false},
                      {ROLE_VALUE, "yes", false},
                      {ROLE_VALUE, "yes_2", false},
                      {ROLE_VALUE, "it's", false},
                      {ROLE_VALUE, "", false},
                      {ROLE_VALUE, "a\tb\nc", false}}),
              (std::vector<std::string>{"yes", "yes_2", "home_city", "yes_3", "yes_2_2", "it_s",
                                        "_", "a_b_c"}));
}

TEST(MakeTokens, ReservedWordsGrammarSymbolsAndKindWords) {
    // The attribute color makes cond_color a grammar symbol, so that value must change; cond_size
    // stays because no attribute size is requested.
    EXPECT_EQ(tokens({{ROLE_ATTRIBUTE, "color", false},
                      {ROLE_VALUE, "body", false},
                      {ROLE_VALUE, "cond_color", false},
                      {ROLE_VALUE, "cond_size", false},
                      {ROLE_VALUE, "?", false},
                      {ROLE_VALUE, ".", false},
                      {ROLE_VALUE, "<=", false},
                      {ROLE_VALUE, "*", false},
                      {ROLE_VALUE, "(null)", false}}),
              (std::vector<std::string>{"color", "body_2", "cond_color_2", "cond_size", "?_2",
                                        "._2", "<=_2", "*_2", "(null)_2"}));
    // A kind word is a value except where it would start a declared value list.
    EXPECT_EQ(tokens({{ROLE_VALUE, "set", false}, {ROLE_VALUE, "bag", false}}),
              (std::vector<std::string>{"set", "bag"}));
    // The flag on the second request also changes the token of the first, so a text is judged over
    // all its requests before a token is fixed.
    EXPECT_EQ(tokens({{ROLE_VALUE, "set", false}, {ROLE_VALUE, "set", true}}),
              (std::vector<std::string>{"set_2", "set_2"}));
}

TEST(MapLine, ReadsBackEveryString) {
    // The length 5 covers the letters n, u, l and the control bytes 0x01 and 0x7f; the string
    // holds no zero byte.
    const std::string users[] = {"home city",
                                 "say \"hi\"",
                                 "back\\slash",
                                 "two\nlines\r\t",
                                 std::string("nul\x01\x7f", 5),
                                 "caf\xc3\xa9",
                                 ""};
    for (const std::string &u : users) {
        std::string line = map_line(ROLE_VALUE, "tok", u);
        // The first newline must be the last character, so a newline inside the name has to be
        // written escaped or the record would split in two.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        name_role_t role;
        std::string token, user;
        // ASSERT ends the test on failure, since role has no initial value and must not be read
        // unless the parse filled it.
        ASSERT_TRUE(parse_map_line(line.c_str(), &role, &token, &user)) << line;
        EXPECT_EQ(role, ROLE_VALUE);
        EXPECT_EQ(token, "tok");
        EXPECT_EQ(user, u);
    }
    EXPECT_EQ(map_line(ROLE_ATTRIBUTE, "home_city", "home city"),
              "% name attribute home_city \"home city\"\n");
    name_role_t role;
    std::string token, user;
    // In turn: wrong keyword, unknown role, no quotes, no closing quote, unknown escape, and an
    // ordinary comment that merely starts with a percent sign.
    for (const char *bad : {"% names value a \"b\"", "% name colour a \"b\"", "% name value a b",
                            "% name value a \"b", "% name value a \"b\\q\"", "% a comment"})
        EXPECT_FALSE(parse_map_line(bad, &role, &token, &user)) << bad;
}

} // namespace
