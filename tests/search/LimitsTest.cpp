// Search limits: the preparation of a search, the pure limit check and the input hook of the poll.
#include <gtest/gtest.h>

#include "search/SearchLimits.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/UnitHash.h"
#include "search/UnitSearch.h"

namespace {

int HookCalls = 0;
void CountingHook() { HookCalls++; }

// Open limits, a fresh clock and a running search; everything is put back afterwards.
class Limits : public testing::Test {
  protected:
    TSearchLimits saved = SearchLimits;

    void SetUp() override {
        SearchLimits.TimeLimit = SearchLimits.ExtendedTimeLimit = SearchLimits.NormalTimeLimit = NO_TIME_LIMIT;
        SearchLimits.NodeLimit = 1000;
        SearchLimits.DepthLimit = MAX_DEPTH;
        PrepareSearch(MainWorker());
        HookCalls = 0;
    }
    void TearDown() override {
        SetInputHook(nullptr);
        SearchLimits = saved;
        StopSearch = false;
    }
};

}  // namespace

TEST_F(Limits, CheckStopsExactlyWhenTheTimeOrTheNodesAreSpent) {
    struct TCase {
        int32_t TimeLimit;
        uint64_t NodeCount;
        bool Stops;
    };
    const TCase cases[] = {
        {NO_TIME_LIMIT, 0, false},
        {NO_TIME_LIMIT, 999, false},
        {NO_TIME_LIMIT, 1000, true},
        {NO_TIME_LIMIT, 5000, true},
        {0, 0, true},
        {-1, 0, true},
    };
    for (const TCase& c : cases) {
        StopSearch = false;
        SearchLimits.TimeLimit = c.TimeLimit;
        MainWorker().NodeCount = c.NodeCount;
        CheckLimits();
        EXPECT_EQ(StopSearch, c.Stops) << c.TimeLimit << " ms, " << c.NodeCount << " nodes";
    }
}

TEST_F(Limits, PollCallsTheInputHookOnlyWhileTheSearchGoesOn) {
    PollInput(MainWorker());  // no hook installed: the limit check alone
    EXPECT_FALSE(StopSearch);
    SetInputHook(CountingHook);
    PollInput(MainWorker());
    EXPECT_EQ(HookCalls, 1);
    // spent limits stop the search before any input is read
    MainWorker().NodeCount = SearchLimits.NodeLimit;
    PollInput(MainWorker());
    EXPECT_TRUE(StopSearch);
    EXPECT_EQ(HookCalls, 1);
    // a search already stopped only unwinds
    MainWorker().NodeCount = 0;
    PollInput(MainWorker());
    EXPECT_EQ(HookCalls, 1);
}

TEST(LimitsPreparation, SetsCountersAndAgesTheTable) {
    const TSearchLimits saved = SearchLimits;
    HashAge = 248;
    SearchLimits.NodeLimit = NO_NODE_LIMIT;
    MainWorker().NodeCount = 99;
    SearchLimits.TimeLimit = NO_TIME_LIMIT;
    PrepareSearch(MainWorker());
    EXPECT_EQ(HashAge, 252);
    EXPECT_EQ(MainWorker().NodeCount, 0u);
    // without a node budget the input is read every 1024 nodes
    EXPECT_EQ(MainWorker().PollInterval, 1023);
    EXPECT_EQ(MainWorker().PollCountdown, 1023);
    PrepareSearch(MainWorker());
    EXPECT_EQ(HashAge, 0);
    // 64 searches bring the age back round
    for (int i = 0; i < 64; ++i) PrepareSearch(MainWorker());
    EXPECT_EQ(HashAge, 0);
    // a node limit sets the poll interval to its low 14 bits: 16384 polls at every node
    const uint64_t limits[][2] = {{16384, 0}, {16385, 1}, {1000, 1000}, {50000, 50000 % 16384}};
    for (const auto& l : limits) {
        SearchLimits.NodeLimit = l[0];
        PrepareSearch(MainWorker());
        EXPECT_EQ(static_cast<uint64_t>(MainWorker().PollInterval), l[1]) << l[0];
        EXPECT_EQ(MainWorker().PollCountdown, MainWorker().PollInterval);
    }
    // under a deadline the clock is read at least every 1024 nodes; smaller node intervals stay
    SearchLimits.TimeLimit = 30;
    const uint64_t timed[][2] = {{NO_NODE_LIMIT, 1023}, {1000, 1000}, {16384, 0}};
    for (const auto& l : timed) {
        SearchLimits.NodeLimit = l[0];
        PrepareSearch(MainWorker());
        EXPECT_EQ(static_cast<uint64_t>(MainWorker().PollInterval), l[1]) << l[0];
        EXPECT_EQ(MainWorker().PollCountdown, MainWorker().PollInterval);
    }
    SearchLimits = saved;
}
