// Search threads: each has its own position, stack, histories and evaluation tables; the pool searches
// with several of them.
#include <memory>

#include "SearchFixture.h"
#include "eval/UnitEval.h"
#include "frontend/GameRecord.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"

namespace {

const char* const MIDDLEGAME = "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9";

struct TResult {
    uint64_t nodes;
    TMove move;
    int32_t score;
    bool operator==(const TResult&) const = default;
};

// A fixed-depth search of fen by the given worker, from the state it has, with an empty table.
TResult SearchToDepth(TSearchWorker& worker, const char* fen, int depth) {
    EXPECT_TRUE(worker.SetFen(fen, false)) << fen;
    worker.ResetRootKeys(worker.Position.Key);
    ClearHash();
    SearchLimits.TimeLimit = SearchLimits.ExtendedTimeLimit = SearchLimits.NormalTimeLimit = NO_TIME_LIMIT;
    SearchLimits.NodeLimit = NO_NODE_LIMIT;
    SearchLimits.DepthLimit = depth;
    HashAge = 0;
    PrepareSearch(worker);
    worker.RootMoveCount = worker.GenerateLegal(0, worker.RootMoves);
    worker.IterativeDeepening();
    return {worker.NodeCount, worker.BestMove, worker.BestScore};
}

bool HistoryIsEmpty(const TSearchWorker& worker) {
    for (const auto& row : worker.History)
        for (int32_t v : row)
            if (v != 0) return false;
    return true;
}

}  // namespace

class SearchThreads : public SearchFixture {};

TEST_F(SearchThreads, TwoWorkersInOneThreadKeepTheirOwnState) {
    // A fresh worker B searches exactly as a fresh A did, though A's histories are full by then; and A's
    // next search is the one a worker that never saw B makes after the same first search.
    MIN_TIME_TO_SHOW_STATS = MIN_TIME_TO_SHOW_MOVE_STATS = 3600000;
    const auto a = std::make_unique<TSearchWorker>(0);
    const auto b = std::make_unique<TSearchWorker>(0);
    const auto control = std::make_unique<TSearchWorker>(0);
    for (const char* fen : {MIDDLEGAME, "8/2p5/8/2kPKp1p/2p4P/2P5/3P4/8 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        const TResult first = SearchToDepth(*a, fen, 9);
        ASSERT_NE(first.move, 0u);
        EXPECT_GT(first.nodes, 10000u);  // a real search of the position, not of an empty board
        EXPECT_FALSE(HistoryIsEmpty(*a));
        EXPECT_TRUE(HistoryIsEmpty(*b));
        EXPECT_EQ(SearchToDepth(*b, fen, 9), first);
        const TResult again = SearchToDepth(*a, fen, 9);
        EXPECT_EQ(SearchToDepth(*control, fen, 9), first);
        EXPECT_EQ(SearchToDepth(*control, fen, 9), again);
        for (TSearchWorker* w : {a.get(), b.get(), control.get()}) w->ClearHistory();
    }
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
            EXPECT_GE(MainWorker().BestScore, c.minScore);
            EXPECT_LE(MainWorker().BestScore, c.maxScore);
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
    EXPECT_NE(MainWorker().BestMove, 0u);
    NewGame();
    EXPECT_TRUE(HistoryIsEmpty(MainWorker()));
    Setup("r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9");
    SearchLimits.DepthLimit = 6;
    Capture([] { RunSearch(); });
    EXPECT_NE(MainWorker().BestMove, 0u);
}
