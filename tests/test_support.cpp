// Diagnostics and support: message prefixes, the trace level, the stopwatch and add_ext.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include <new>
#include <vector>
#include "error.h"
#include "mainaux.h"
#include "time.h"
#include "trace.h"

const char *Program = "test";
const char *Help_str[] = {"line one", "line two", nullptr};

namespace {

TEST(Diagnostics, WarningAndErrorPrefixes) {
    testing::internal::CaptureStderr();
    warning("w %d", 1);
    int before = total_errors;
    error("e %s", "x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: w 1\nerror: e x\n");
    EXPECT_EQ(total_errors, before + 1);
    dont_printf("nothing %d", 3);
}

TEST(Diagnostics, FatalExitsWithStatusOne) {
    EXPECT_EXIT(fatal("gone %d", 5), ::testing::ExitedWithCode(1), "^fatal: gone 5\n$");
}

// Every way of running out of memory ends with the same fatal message, never an abort: a
// container asked for more than it can hold, and (outside the sanitizer build, whose allocator
// reports such a request itself) an allocation the system refuses.
TEST(Diagnostics, OutOfMemoryIsFatal) {
    // As in a program, nothing catches the exception (the test harness would).
    auto uncaught = [](auto f) { [f]() noexcept { f(); }(); };
    std::vector<double> v;
    EXPECT_EXIT(uncaught([&] { v.reserve(v.max_size() + 1); }), ::testing::ExitedWithCode(1),
                "^fatal: out of memory\n$");
    EXPECT_EXIT(uncaught([] { throw std::bad_alloc(); }), ::testing::ExitedWithCode(1),
                "^fatal: out of memory\n$");
#ifndef __SANITIZE_ADDRESS__
    volatile size_t huge = (size_t)1 << 60;
    EXPECT_EXIT(delete[] new char[huge], ::testing::ExitedWithCode(1), "^fatal: out of memory\n$");
    EXPECT_EXIT(std::string(huge, 'x'), ::testing::ExitedWithCode(1), "^fatal: out of memory\n$");
#endif
}

TEST(Trace, PrintsOnlyAtOrBelowLevel) {
    int saved = trace_level();
    set_trace_level(1);
    testing::internal::CaptureStdout();
    TRACE(LONG, printf("hidden\n"));
    TRACE(SUMM, printf("shown %d\n", 1), printf("."), printf("\n"));
    set_trace_level(2);
    TRACE(LONG, printf("now\n"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown 1\n.\nnow\n");
    set_trace_level(saved);
}

TEST(Clock, ElapsedRightAfterStartIsZero) {
    start_clock();
    EXPECT_EQ(elapsed_time(), 0.0);
}

TEST(Frame, AddExtAndHelpOnce) {
    char *s = add_ext("dir/stem", ".names");
    EXPECT_STREQ(s, "dir/stem.names");
    testing::internal::CaptureStdout();
    give_help();
    give_help();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Program: test --- V1 Release 2.5 (patch 1)\n\nline one\nline two\n"
              "\nexit status: 0 done; 1 a fatal error; 2 done, but the inputs held errors "
              "(counted)\n"
              "Program: test --- V1 Release 2.5 (patch 1)\n\n");
}

// Option strings of any length; the parse stops at the first operand and leaves the
// complaint about an unknown letter to the program.
TEST(Frame, OptionsUpToTheFirstOperand) {
    std::string opts = "h";
    for (char c = 'a'; c <= 'z'; c++) opts += std::string(1, c) + ":";
    for (char c = 'A'; c <= 'Z'; c++) opts += std::string(1, c) + ":";
    const char *args[] = {"prog", "-Z", "last", "-a1", "-%", "stem", "-b", "2", nullptr};
    char *argv[9];
    for (int i = 0; i < 9; i++) argv[i] = const_cast<char *>(args[i]);
    optind = 0; // a fresh parse
    testing::internal::CaptureStderr();
    EXPECT_EQ(get_option(8, argv, opts.c_str()), 'Z');
    EXPECT_STREQ(optarg, "last");
    EXPECT_EQ(get_option(8, argv, opts.c_str()), 'a');
    EXPECT_STREQ(optarg, "1");
    EXPECT_EQ(get_option(8, argv, opts.c_str()), '?');
    EXPECT_EQ(get_option(8, argv, opts.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(argv[optind], "stem");
}

} // namespace
