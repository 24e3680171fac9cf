// Tests of the error limit shared by error and lex_error: the 21st counted error ends the
// process with status 1; warnings are not counted.
#include <gtest/gtest.h>
#include <stdlib.h>
#include "error.h"
#include "lex.h"

namespace {

const char *Goodbye = "error limit exceeded, goodbye\n$";

TEST(ErrorLimit, TwentyErrorsAreTolerated) {
    EXPECT_EXIT(
        {
            for (int i = 1; i <= 20; i++) error("problem %d", i);
            for (int i = 1; i <= 50; i++) warning("not counted %d", i);
            exit(total_errors == 20 ? 7 : 8);
        },
        testing::ExitedWithCode(7), "error: problem 20\nwarning: not counted 1\n");
}

TEST(ErrorLimit, TwentyFirstErrorEndsTheProcess) {
    EXPECT_EXIT(
        {
            for (int i = 1; i <= 21; i++) error("problem %d", i);
            exit(0);
        },
        testing::ExitedWithCode(1), std::string("error: problem 21\n") + Goodbye);
}

// Both kinds of report count against one limit, in whatever order they come.
TEST(ErrorLimit, SharedByErrorAndLexError) {
    EXPECT_EXIT(
        {
            for (int i = 1; i <= 15; i++) {
                lex_error("located %d", i);
                error("plain %d", i);
            }
            exit(0);
        },
        testing::ExitedWithCode(1), std::string(":0: located 11\n") + Goodbye);
    EXPECT_EXIT(
        {
            for (int i = 1; i <= 15; i++) {
                error("plain %d", i);
                lex_error("located %d", i);
            }
            exit(0);
        },
        testing::ExitedWithCode(1), std::string("error: plain 11\n") + Goodbye);
}

} // namespace
