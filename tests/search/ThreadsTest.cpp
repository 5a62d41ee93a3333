// Search threads: each has its own position, stack, histories and evaluation tables; the pool searches
// with several of them.
#include <thread>

#include "SearchFixture.h"
#include "eval/UnitEval.h"
#include "search/SearchThreads.h"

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

class SearchThreadPool : public SearchFixture {
  protected:
    void TearDown() override {
        SetThreadCount(1);
        SearchFixture::TearDown();
    }
};

TEST_F(SearchThreadPool, LegalBestMovesAndSaneScoresWithSeveralThreads) {
    struct Case {
        const char* fen;
        const char* move;  // "" when several moves are as good
        int32_t minScore, maxScore;
    };
    const Case cases[] = {
        {"k7/8/1K6/3p4/8/8/8/7R w - - 0 1", "h1h8", MATE_SCORE - 2, MATE_SCORE - 2},  // mate in one
        {"3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7d8q", 800, MATE_SCORE},               // promotes, winning the rook
        {"6k1/5pp1/7p/8/8/8/1q3PPP/Q5K1 w - - 0 1", "a1b2", 500, MATE_SCORE},         // takes the queen
        {"4k3/8/8/8/8/8/8/3QK3 w - - 10 1", "", 800, MATE_SCORE},                     // queen against bare king
        {"2r3k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1", "", -60, 60},                     // level rook ending
    };
    MIN_TIME_TO_SHOW_STATS = MIN_TIME_TO_SHOW_MOVE_STATS = 3600000;
    for (int threads : {2, 4, 16}) {
        SetThreadCount(threads);
        ASSERT_EQ(ThreadCount(), threads);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << threads << " threads, " << c.fen);
            Setup(c.fen);
            SearchLimits.DepthLimit = 10;
            const std::vector<std::string> out = Lines(Capture([] { RunSearch(); }));
            ASSERT_FALSE(out.empty());
            const std::string& answer = out.back();
            ASSERT_EQ(answer.rfind("bestmove ", 0), 0u) << answer;
            EXPECT_TRUE(IsLegalRootMove(answer.substr(9, answer.find(' ', 9) - 9))) << answer;
            if (*c.move) {
                EXPECT_EQ(answer, std::string("bestmove ") + c.move);
            }
            EXPECT_GE(BestScore, c.minScore);
            EXPECT_LE(BestScore, c.maxScore);
        }
    }
}

TEST_F(SearchThreadPool, PoolSizeFollowsTheOptionWithinItsRange) {
    for (int n : {3, 1, 5, 5, 2}) {
        SetThreadCount(n);
        EXPECT_EQ(ThreadCount(), n);
    }
    SetThreadCount(0);
    EXPECT_EQ(ThreadCount(), 1);
    // every thread's histories are cleared by a new game, and searches go on afterwards
    SetThreadCount(3);
    Setup("r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9");
    SearchLimits.DepthLimit = 6;
    MIN_TIME_TO_SHOW_STATS = MIN_TIME_TO_SHOW_MOVE_STATS = 3600000;
    Capture([] { RunSearch(); });
    EXPECT_NE(BestMove, 0u);
    NewGame();
    EXPECT_TRUE(HistoryIsEmpty());
    Setup("r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9");
    SearchLimits.DepthLimit = 6;
    Capture([] { RunSearch(); });
    EXPECT_NE(BestMove, 0u);
}
