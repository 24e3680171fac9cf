// The sort's depth limit is never reached on the data the system is tested and measured on,
// so on all of it the order of equal items is that of the quicksort alone: every golden case
// and the example session run through the probe builds of the programs (which end with status
// 70 when a sort fell back), wordsift ranks the benchmark's generated documents by every
// metric, and the learner learns the benchmark's generated problem.
#include <gtest/gtest.h>
#include <dirent.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "../bench/gen_docs.h"
#include "../bench/gen_learn.h"
#include "adversary.h"
#include "fixture.h"
#include "protos.h"

namespace {

// The property is the same in the sanitizer build, whose programs the golden tests run anyway;
// there the runs would only be slower.
#ifdef __SANITIZE_ADDRESS__
#define SKIP_IN_SANITIZER_BUILD() GTEST_SKIP() << "shown by the normal build"
#else
#define SKIP_IN_SANITIZER_BUILD()
#endif

const std::string Probe_dir = BIN_DIR "/../probe";
const std::string Source_dir = TEST_DATA_DIR "/../..";

int run(const std::string &cmd) {
    int rc = system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
}

std::string temp_dir() {
    char tmpl[] = "/tmp/vintrel-sortlimit-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    return tmpl;
}

// The probe build does see a fallback: the ranking of words crafted against it.
TEST(SortLimit, TheProbeSeesACraftedRanking) {
    SKIP_IN_SANITIZER_BUILD();
    std::string dir = temp_dir();
    spill(dir + "/t.names", "yes, no.\nwords: set.\n");
    spill(dir + "/t.data", adversary::ranked_words(20000));
    EXPECT_EQ(run(Probe_dir + "/wordsift -v0 " + dir + "/t 2>/dev/null"), 70);
    EXPECT_EQ(run("rm -rf " + dir), 0);
}

TEST(SortLimit, NoGoldenCaseReachesIt) {
    SKIP_IN_SANITIZER_BUILD();
    std::string golden = Source_dir + "/tests/golden";
    int cases = 0;
    for (const std::string &prog : dir_entries(golden)) {
        for (const std::string &c : dir_entries(golden + "/" + prog)) {
            std::string dir = golden + "/" + prog + "/" + c;
            EXPECT_EQ(run(Source_dir + "/tests/run_golden.sh " + Probe_dir + " " + prog + " " +
                          dir + " >/dev/null"),
                      0)
                << prog << "/" << c;
            cases++;
        }
    }
    EXPECT_GT(cases, 100);
}

TEST(SortLimit, TheExampleSessionDoesNotReachIt) {
    SKIP_IN_SANITIZER_BUILD();
    EXPECT_EQ(run(Source_dir + "/examples/demo.sh " + Probe_dir + " >/dev/null 2>&1"), 0);
}

// The documents of the wordsift benchmark, at its size, ranked by each of the five metrics.
TEST(SortLimit, WordsiftOnTheBenchmarkDocumentsDoesNotReachIt) {
    SKIP_IN_SANITIZER_BUILD();
    std::string dir = temp_dir(), stem = dir + "/docs";
    gen_docs::write_names(stem + ".names");
    srandom(1);
    gen_docs::write_docs(stem + ".data", 100000);
    gen_docs::write_docs(stem + ".test", 20000);
    for (const char *metric : {"frequency", "gain", "entropy", "pos_entropy", "neg_entropy"})
        EXPECT_EQ(run(Probe_dir + "/wordsift -v0 -f " + metric + " " + stem + " >/dev/null"), 0)
            << metric;
    EXPECT_EQ(run("rm -rf " + dir), 0);
}

// The learner's sorts (class order, grammar index, values and thresholds of continuous
// attributes) on the problem of the learner benchmark at its smaller size.
TEST(SortLimit, TheLearnerOnTheBenchmarkProblemDoesNotReachIt) {
    SKIP_IN_SANITIZER_BUILD();
    std::string dir = temp_dir(), stem = dir + "/gl";
    ASSERT_TRUE(gen_learn::write_problem(stem, 10000, 1, false));
    reset_library();
    set_trace_level(NONE);
    ld_names((stem + ".names").c_str());
    DATA *train = ld_data((stem + ".data").c_str());
    ASSERT_TRUE(ld_grammar("/nonexistent/bench.gram", 1, train));
    long before = Sort_fallbacks;
    srandom(1);
    concept_t *c = model(train);
    EXPECT_GT(vmax(c->rules), 0);
    EXPECT_EQ(Sort_fallbacks, before);
    free_concept(c);
    set_trace_level(SUMM);
    EXPECT_EQ(run("rm -rf " + dir), 0);
}

} // namespace
