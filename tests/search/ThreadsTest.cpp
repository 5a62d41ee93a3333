// Search threads: each has its own position, stack, histories and evaluation tables.
#include <thread>

#include "SearchFixture.h"
#include "eval/UnitEval.h"

namespace {

const char* const MIDDLEGAME = "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9";

struct TResult {
    uint64_t nodes;
    TMove move;
    int32_t score;
};

// A fixed-depth search of fen on the calling thread, from the state it has.
TResult SearchToDepth(const char* fen, int depth) {
    SetFen(fen, false);
    SearchLimits.TimeLimit = SearchLimits.ExtendedTimeLimit = SearchLimits.NormalTimeLimit = NO_TIME_LIMIT;
    SearchLimits.NodeLimit = NO_NODE_LIMIT;
    SearchLimits.DepthLimit = depth;
    SearchLimits.SuiteMode = false;
    SearchLimits.HashAge = 0;
    PrepareSearch();
    RootMoveCount = GenerateLegal(0, RootMoves);
    IterativeDeepening();
    return {SearchLimits.NodeCount, BestMove, BestScore};
}

bool HistoryIsEmpty() {
    for (const auto& row : History)
        for (int32_t v : row)
            if (v != 0) return false;
    return true;
}

}  // namespace

class SearchThreads : public SearchFixture {};

TEST_F(SearchThreads, AnotherThreadSearchesWithItsOwnStateAndLeavesTheMainThreadsAlone) {
    // The same search on a fresh second thread (empty table both times) visits exactly the same nodes, and
    // neither the main thread's position nor its histories see any of it.
    MIN_TIME_TO_SHOW_STATS = MIN_TIME_TO_SHOW_MOVE_STATS = 3600000;
    NewGame();
    const TResult onMain = SearchToDepth(MIDDLEGAME, 9);
    ASSERT_NE(onMain.move, 0u);
    EXPECT_FALSE(HistoryIsEmpty());

    NewGame();
    const _hash mainKey = Position.Key;
    TResult onHelper{};
    bool helperHistoryWasEmpty = false;
    std::thread helper([&] {
        AttachThreadHistory();
        AttachThreadEvalTables();
        helperHistoryWasEmpty = HistoryIsEmpty();
        onHelper = SearchToDepth(MIDDLEGAME, 9);
    });
    helper.join();
    EXPECT_TRUE(helperHistoryWasEmpty);
    EXPECT_EQ(onHelper.nodes, onMain.nodes);
    EXPECT_EQ(onHelper.move, onMain.move);
    EXPECT_EQ(onHelper.score, onMain.score);
    EXPECT_EQ(Position.Key, mainKey);
    EXPECT_TRUE(HistoryIsEmpty());
}
