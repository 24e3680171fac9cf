// Faults the fuzz targets found, each kept as the smallest input that showed it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <string>
#include "fixture.h"

namespace {

// Runs vintrel -v0 on t.names and t.data in a fresh directory; its standard error.
std::string vintrel_err(const std::string &names, const std::string &data, int *status) {
    char tmpl[] = "/tmp/vintrel-ff-XXXXXX";
    EXPECT_NE(mkdtemp(tmpl), nullptr);
    std::string d = tmpl;
    spill(d + "/t.names", names);
    spill(d + "/t.data", data);
    int rc = system(("cd " + d + " && " BIN_DIR "/vintrel -v0 t >out 2>err").c_str());
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::string err = slurp(d + "/err");
    EXPECT_EQ(system(("rm -rf " + d).c_str()), 0);
    return err;
}

// A class named like an operator ("~" as a label in the data, "<=" in the class list) took
// the operator's index back when the grammar was set up, and ordering the classes read past
// the end of the class table (a heap overflow under the sanitizers). Such a label is refused.
TEST(FuzzFindings, ClassNamedLikeAnOperatorIsRefused) {
    int status;
    std::string err = vintrel_err("play, dont_play.\nt: continuous.\n",
                                  "1, play.\n2, ~.\n3, dont_play.\n4, play.\n", &status);
    EXPECT_EQ(err, "t.data:2: label '~' is an operator, not a class\n"
                   "vintrel: 1 input error (1 in t.data): exit status 2\n");
    EXPECT_EQ(status, 2);
    err =
        vintrel_err("play, <=, dont_play.\nt: continuous.\n", "1, play.\n3, dont_play.\n", &status);
    EXPECT_EQ(err, "t.names:1: class '<=' is an operator, not a class\n"
                   "vintrel: 1 input error (1 in t.names): exit status 2\n");
    EXPECT_EQ(status, 2);
}

// A class whose name the default grammar takes for a nonterminal (here cond_w, w being an
// attribute) got a nonterminal's number as its index, with the same read past the class
// table. The completion refuses such a grammar.
TEST(FuzzFindings, ClassNamedLikeADefaultNonterminalIsRefused) {
    for (const char *cl : {"cond_w", "body", "body_conds"}) {
        int status;
        std::string err = vintrel_err(std::string("play, ") + cl + ".\nw: continuous.\n",
                                      std::string("1, play.\n2, ") + cl + ".\n3, play.\n", &status);
        EXPECT_EQ(err, std::string("error: grammar symbol '") + cl +
                           "' of the default grammar is the name of a class\n"
                           "error: grammar is incomplete\n"
                           "fatal: no complete grammar to learn with\n");
        EXPECT_EQ(status, 1);
    }
}

// Examples whose labels are all missing left no class at all, and the ruleset's default rule
// named none: the learner wrote it through a null class (a crash).
TEST(FuzzFindings, DataWithoutAnyClassIsNotLearnedFrom) {
    int status;
    std::string err = vintrel_err("% no classes\n", "a, 1, ?.\nb, 2, ?.\n", &status);
    EXPECT_NE(err.find("fatal: no class to learn: no example has a class label\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(status, 1);
}

} // namespace
