// Draws made ahead: the draws taken are random()'s own sequence and settling leaves glibc's
// state where the draws taken leave it, for takes below, at and above the room and across
// snapshots; another kind of generator is not drawn ahead. The learner gives the same rulesets
// and leaves the same state with drawing ahead, without it and on one thread, also with
// sampling and when a cancel ends the learning.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "learn_problems.h"
#include "cancel.h"
#include "draws.h"
#include "error.h"
#include "progress.h"
#include "workers.h"

extern int Draw_ahead;

namespace {

std::vector<long> next_draws(int k) {
    std::vector<long> v;
    for (int i = 0; i < k; i++) v.push_back(random());
    return v;
}

// Takes of each size in turn, the drawer's limit lowered to each take as the covering pass
// lowers it; with fill, the drawer is given time to make its room ahead after each.
TEST(DrawsAhead, TakesRandomsSequenceAndSettlesWhereTheTakesEnd) {
    struct {
        long room;
        std::vector<long> takes;
        bool fill;
    } cases[] = {
        {10, {}, true},                // nothing taken: every draw made is given back
        {10, {10, 10}, true},          // the whole room, twice
        {10, {3, 7, 9, 1, 10}, false}, // across the ring's end, the drawer behind
        {10, {25}, false},             // more than the room in one take
        {1, {1, 1, 1}, true},          // a room of one
        {5000, {4095}, true},          // just below a snapshot
        {5000, {4096}, true},          // at one
        {5000, {4097, 4096, 1}, true}, // past one
        {5000, {5000, 4990, 4000, 2500, 2500, 700, 3}, true}, // shrinking, over every slot
    };
    for (auto &c : cases) {
        long total = 0;
        for (long k : c.takes) total += k;
        SCOPED_TRACE("room " + std::to_string(c.room) + " taking " + std::to_string(total));
        srandom(11);
        std::vector<long> want = next_draws((int)total + 4), got;
        srandom(11);
        ASSERT_EQ(start_drawing_ahead(c.room), 1);
        EXPECT_TRUE(drawing_ahead());
        for (long k : c.takes) {
            std::vector<int> buf(k);
            take_draws(buf.data(), k);
            got.insert(got.end(), buf.begin(), buf.end());
            limit_drawing_ahead(k);
            if (c.fill) usleep(3000);
        }
        if (c.fill && c.takes.empty()) usleep(3000);
        settle_draws();
        EXPECT_FALSE(drawing_ahead());
        for (long v : next_draws(4)) got.push_back(v);
        EXPECT_EQ(got, want);
    }
}

TEST(DrawsAhead, OnlyTheDefaultGeneratorIsDrawnAhead) {
    static char small[64];
    char *old = initstate(5, small, sizeof small);
    EXPECT_EQ(start_drawing_ahead(100), 0);
    EXPECT_FALSE(drawing_ahead());
    std::vector<long> got = next_draws(3);
    initstate(5, small, sizeof small);
    EXPECT_EQ(got, next_draws(3));
    setstate(old);
}

struct FitDraws : testing::Test {
    void TearDown() override {
        N_threads = 1;
        Part_items = 32768;
        Draw_ahead = 1;
        reset_library();
        set_trace_level(1);
    }
};

// The ruleset's text and the next draws after learning stem with the settings of set, on
// eight threads in small parts (drawing ahead or not) or on one.
enum run_t { ONE_THREAD, AHEAD, IN_PLACE };
std::string learned_and_next(
    const std::string &stem, run_t run, void (*set)() = [] {}) {
    Draw_ahead = run == AHEAD;
    N_threads = run == ONE_THREAD ? 1 : 8;
    Part_items = run == ONE_THREAD ? 32768 : 256;
    std::string text = learned(stem, set);
    for (long v : next_draws(3)) text += " " + std::to_string(v);
    return text;
}

TEST_F(FitDraws, DrawingAheadLearnsTheSameAndLeavesTheSameState) {
    for (int which = 0; which < 2; which++) {
        SCOPED_TRACE(which ? "noisy" : "rich");
        std::string stem =
            which ? noisy_problem(5000, 3, WHOLE_WEIGHTS) : rich_problem(6000, 5, NO_WEIGHTS);
        std::string serial = learned_and_next(stem, ONE_THREAD);
        EXPECT_EQ(learned_and_next(stem, AHEAD), serial);
        EXPECT_EQ(learned_and_next(stem, IN_PLACE), serial);
        remove_problem(stem);
    }
}

// Sampling calls random() between the shuffles: no draw may be made ahead of it.
TEST_F(FitDraws, SamplingLearnsTheSameAndLeavesTheSameState) {
    std::string stem = rich_problem(6000, 8, NO_WEIGHTS);
    auto sampled = [] { Max_sample = 700; };
    EXPECT_EQ(learned_and_next(stem, AHEAD, sampled), learned_and_next(stem, ONE_THREAD, sampled));
    remove_problem(stem);
}

// A cancel raised at a step of the covering pass or of an optimization pass ends the learning
// at the next step, through the exit hook as in a front end that survives it; the state it
// leaves is that of the run on one thread.
int Cancel_at = 0, Steps = 0;
void cancel_at_step(const progress_t *) {
    if (++Steps == Cancel_at) Cancel_requested = 1;
}
struct stopped {};
[[noreturn]] void throw_stop(int) {
    throw stopped{};
}

std::string cancelled_and_next(const std::string &stem, run_t run) {
    Steps = 0;
    Progress_hook = cancel_at_step;
    Exit_hook = throw_stop;
    std::string text = "not stopped";
    testing::internal::CaptureStderr();
    try {
        learned_and_next(stem, run);
    } catch (const stopped &) {
        text = "stopped";
    }
    std::string err = testing::internal::GetCapturedStderr();
    Progress_hook = nullptr;
    Exit_hook = nullptr;
    clear_cancel();
    EXPECT_EQ(err, "fatal: interrupted\n");
    for (long v : next_draws(3)) text += " " + std::to_string(v);
    return text;
}

TEST_F(FitDraws, CancelLeavesTheSameState) {
    std::string stem = rich_problem(6000, 5, NO_WEIGHTS);
    for (int at : {6, 60}) {
        SCOPED_TRACE("cancelled at step " + std::to_string(at));
        Cancel_at = at;
        std::string serial = cancelled_and_next(stem, ONE_THREAD);
        EXPECT_EQ(serial.rfind("stopped ", 0), 0u) << serial;
        EXPECT_EQ(cancelled_and_next(stem, AHEAD), serial);
    }
    remove_problem(stem);
}

} // namespace
