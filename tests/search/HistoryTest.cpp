// History statistics: ordering tables, the gravity update, quiet-move rewards and the search stack.
#include <gtest/gtest.h>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/UnitHistory.h"

namespace {

constexpr int W_PAWN = 1, W_KNIGHT = 2, W_BISHOP = 3, W_QUEEN = 5, B_PAWN = 9, B_QUEEN = 13;

// Each test starts from cleared histories and a position it may scribble on; both are restored after.
class Histories : public testing::Test {
  protected:
    TPosition saved = Game().Position;
    void SetUp() override { MainWorker().ClearHistory(); }
    void TearDown() override {
        Game().Position = saved;
        MainWorker().ClearHistory();
    }
    static void Put(int sq, int piece) { Game().Position.Board[sq] = piece; }
};

}  // namespace

TEST(OrderingTables, BonusAndMvvLva) {
    const int bonusCases[][2] = {{0, 0},      {1, 32},     {2, 128},     {3, 288},     {19, 11552},
                                 {20, 12800}, {21, 12800}, {127, 12800}, {128, 12800}, {129, 12800}};
    for (const auto& c : bonusCases) EXPECT_EQ(HistoryBonus(c[0]), c[1]) << "depth " << c[0];

    EXPECT_EQ(MvvLva[B_QUEEN][W_PAWN], 16 * 2538 - 124);
    EXPECT_EQ(MvvLva[0][W_PAWN], -124);
    EXPECT_EQ(MvvLva[W_QUEEN][B_PAWN], 16 * 2538 - 124);  // both colours alike
    EXPECT_EQ(MvvLva[B_PAWN][6], 16 * 124);               // the king counts 0 as attacker
    EXPECT_EQ(MvvLva[0][0], 0);
}

TEST_F(Histories, GravityUpdate) {
    // h <- h - trunc(h * |b| / D) + b, truncation towards zero
    struct Case {
        int32_t start, bonus, expected;
    };
    const Case cases[] = {
        {0, 12800, 12800},        {12800, 12800, 15600},  // 12800 - 10000 + 12800
        {-1000, -100, -1094},                             // -1000 - trunc(-6.1) - 100
        {1000, -100, 894},                                // 1000 - 6 - 100
        {16384, 12800, 16384},                            // the ceiling is a fixed point
        {-16384, -12800, -16384},
    };
    for (const Case& c : cases) {
        MainWorker().History[W_KNIGHT][21] = c.start;
        MainWorker().UpdateHistory(W_KNIGHT, 21, c.bonus);
        EXPECT_EQ(MainWorker().History[W_KNIGHT][21], c.expected) << c.start << " " << c.bonus;
    }
    // repeated maximal rewards climb towards 16384 and never pass it
    MainWorker().History[W_KNIGHT][21] = 0;
    int32_t last = 0;
    for (int i = 0; i < 200; i++) {
        MainWorker().UpdateHistory(W_KNIGHT, 21, HistoryBonus(20));
        EXPECT_GE(MainWorker().History[W_KNIGHT][21], last);
        EXPECT_LE(MainWorker().History[W_KNIGHT][21], 16384);
        last = MainWorker().History[W_KNIGHT][21];
    }
    EXPECT_GE(last, 16300);
    // the continuation tables use the larger divisor: 40000 - trunc(40000 * 12800 / 49152) + 12800
    MainWorker().SearchStack[3].ContHist = MainWorker().ContinuationHistory[W_BISHOP][30];
    MainWorker().ContinuationHistory[W_BISHOP][30][W_PAWN][20] = 40000;
    MainWorker().UpdateContinuation(3, W_PAWN, 20, 12800);
    EXPECT_EQ(MainWorker().ContinuationHistory[W_BISHOP][30][W_PAWN][20], 40000 - 10416 + 12800);
}

TEST_F(Histories, ContinuationPliesAndQuietScore) {
    // plies 4, 3 and 1 are one, two and four plies back from 5; ply 2 (three back) never counts
    const int piece[] = {0, W_PAWN, W_KNIGHT, W_BISHOP, W_QUEEN};
    for (int ply = 1; ply <= 4; ply++) {
        MainWorker().SearchStack[ply].CurrentMove = MakeMoveCode(ply, 40 + ply);
        MainWorker().SearchStack[ply].ContHist = MainWorker().ContinuationHistory[piece[ply]][40 + ply];
    }
    MainWorker().SearchStack[3].CurrentMove = 0;  // a null move two plies back: its sub-table is not updated
    MainWorker().UpdateContinuationHistories(5, B_PAWN, 20, 32);
    EXPECT_EQ(MainWorker().ContinuationHistory[W_QUEEN][44][B_PAWN][20], 32);
    EXPECT_EQ(MainWorker().ContinuationHistory[W_BISHOP][43][B_PAWN][20], 0);
    EXPECT_EQ(MainWorker().ContinuationHistory[W_KNIGHT][42][B_PAWN][20], 0);
    EXPECT_EQ(MainWorker().ContinuationHistory[W_PAWN][41][B_PAWN][20], 32);

    // the score reads all three pointers whatever the moves were
    MainWorker().ContinuationHistory[W_BISHOP][43][B_PAWN][20] = 5;
    MainWorker().ContinuationHistory[W_KNIGHT][42][B_PAWN][20] = 1000;
    MainWorker().History[B_PAWN][20] = 7;
    EXPECT_EQ(MainWorker().QuietHistoryScore(5, B_PAWN, 20), 7 + 32 + 5 + 32);
}

TEST_F(Histories, QuietStatsRewardsBestAndPunishesTriedQuiets) {
    Put(6, W_KNIGHT);  // g1
    Put(12, W_PAWN);   // e2
    Put(1, W_KNIGHT);  // b1
    Put(52, B_PAWN);   // e7 ... after e7e5 the pawn stands on e5
    Put(36, B_PAWN);
    const TMove best = MakeMoveCode(6, 21);     // g1f3
    const TMove tried1 = MakeMoveCode(12, 28);  // e2e4
    const TMove tried2 = MakeMoveCode(1, 18);   // b1c3
    const TMove prev = MakeMoveCode(52, 36);    // e7e5
    MainWorker().SearchStack[2].CurrentMove = prev;
    MainWorker().SearchStack[2].ContHist = MainWorker().ContinuationHistory[B_PAWN][36];

    // quiets are entries 1..quietCount; the best move among them is not punished
    const TMove quiets[] = {0, tried1, best, tried2};
    MainWorker().UpdateQuietStats(best, prev, 3, 3, 3, quiets, 10);
    EXPECT_EQ(MainWorker().History[W_KNIGHT][21], 288);
    EXPECT_EQ(MainWorker().History[W_PAWN][28], -288);
    EXPECT_EQ(MainWorker().History[W_KNIGHT][18], -288);
    EXPECT_EQ(MainWorker().ContinuationHistory[B_PAWN][36][W_KNIGHT][21], 288);
    EXPECT_EQ(MainWorker().ContinuationHistory[B_PAWN][36][W_PAWN][28], -288);
    EXPECT_EQ(MainWorker().CounterMoves[B_PAWN][36], best);
    EXPECT_EQ(MainWorker().Killers[3][0], best);
    EXPECT_EQ(MainWorker().Killers[3][1], 0u);

    // a cut-off by more than 80 is rewarded as one ply deeper: 288 - trunc(288 * 512 / 16384) + 512
    MainWorker().UpdateQuietStats(best, 0, 3, 3, 0, nullptr, 81);
    EXPECT_EQ(MainWorker().History[W_KNIGHT][21], 288 - 9 + 512);
    // the same best move twice leaves the killers alone; a new one pushes it to the second slot
    EXPECT_EQ(MainWorker().Killers[3][0], best);
    EXPECT_EQ(MainWorker().Killers[3][1], 0u);
    MainWorker().UpdateQuietStats(tried1, 0, 1, 3, 0, nullptr, 0);
    EXPECT_EQ(MainWorker().Killers[3][0], tried1);
    EXPECT_EQ(MainWorker().Killers[3][1], best);
    // without a previous move no counter move is recorded
    EXPECT_EQ(MainWorker().CounterMoves[0][0], 0u);
}

TEST_F(Histories, ClearHistoryResetsStackAndPointsAtNeutralTable) {
    MainWorker().History[3][3] = 9;
    MainWorker().Killers[129][1] = 77;
    MainWorker().CounterMoves[15][63] = 5;
    MainWorker().ContinuationHistory[15][63][15][63] = 4;
    MainWorker().SearchStack[-4].PositionKey = 1;
    MainWorker().SearchStack[129].Stage = 7;
    MainWorker().SearchStack[129].ContHist = MainWorker().ContinuationHistory[5][5];
    MainWorker().ClearHistory();
    EXPECT_EQ(MainWorker().History[3][3], 0);
    EXPECT_EQ(MainWorker().Killers[129][1], 0u);
    EXPECT_EQ(MainWorker().CounterMoves[15][63], 0u);
    EXPECT_EQ(MainWorker().ContinuationHistory[15][63][15][63], 0);
    for (int ply = MIN_STACK_PLY; ply <= MAX_STACK_PLY; ply++) {
        EXPECT_EQ(MainWorker().SearchStack[ply].PositionKey, 0);
        EXPECT_EQ(MainWorker().SearchStack[ply].Stage, 0);
        EXPECT_EQ(MainWorker().SearchStack[ply].ContHist, MainWorker().NeutralContHist());
    }
    EXPECT_EQ(&MainWorker().SearchStack[-4], &MainWorker().SearchStack.Plies[0]);
}
