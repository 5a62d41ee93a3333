// The selective layer: its tables, and the observable effect of its rules on small positions.
#include "SearchFixture.h"
#include "eval/UnitEval.h"

#include "frontend/GameRecord.h"

#if defined(TORVEX_NO_SELECTIVE) && TORVEX_NO_SELECTIVE
#define SKIP_WITHOUT_SELECTIVE() GTEST_SKIP() << "built without the selective rules"
#else
#define SKIP_WITHOUT_SELECTIVE() (void)0
#endif

TEST(SearchTables, Reductions) {
    const int expected[65] = {0,  0,  17, 26, 32, 37, 41, 44, 47, 49, 51, 53, 55, 57, 59, 60, 61, 63, 64, 65, 66, 67,
                              68, 69, 70, 71, 72, 73, 73, 74, 75, 76, 76, 77, 78, 78, 79, 79, 80, 81, 81, 82, 82, 83,
                              83, 84, 84, 85, 85, 86, 86, 86, 87, 87, 88, 88, 88, 89, 89, 90, 90, 90, 91, 91, 91};
    for (int i = 1; i <= 64; i++) EXPECT_EQ(Reductions[i], expected[i]) << i;
}

TEST(SearchTables, LateMoveReductions) {
    struct Case {
        int improving, depth, moveCount, r;
    };
    // clang-format off
    const Case cases[] = {
        {0, 8, 1, 1},    {0, 8, 2, 1},    {0, 8, 3, 3},    {0, 8, 4, 3},    {0, 8, 5, 3},   {0, 8, 6, 3},
        {0, 8, 64, 6},   {0, 63, 1, 1},   {0, 63, 2, 3},   {0, 63, 3, 4},   {0, 63, 4, 4},  {0, 63, 5, 5},
        {0, 63, 6, 5},   {0, 63, 64, 10}, {0, 128, 256, 10}, {0, 100, 1, 1}, {0, 64, 6, 5}, {0, 63, 200, 10},
        {1, 8, 1, 1},    {1, 8, 2, 1},    {1, 8, 3, 2},    {1, 8, 4, 2},    {1, 63, 64, 9}, {1, 128, 256, 9},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(LmrReduction[c.improving][c.depth][c.moveCount], c.r)
            << "improving " << c.improving << " depth " << c.depth << " move " << c.moveCount;
}

TEST(SearchTables, MarginsAndCounts) {
    const int lmp0[17] = {2, 3, 4, 7, 10, 15, 20, 27, 34, 43, 52, 63, 74, 87, 100, 115, 130};
    const int lmp1[17] = {5, 6, 9, 14, 21, 30, 41, 54, 69, 86, 105, 126, 149, 174, 201, 230, 261};
    for (int d = 0; d <= 16; d++) {
        EXPECT_EQ(LmpCount[0][d], lmp0[d]) << d;
        EXPECT_EQ(LmpCount[1][d], lmp1[d]) << d;
        EXPECT_EQ(RfpMargin[0][d], 118 * d) << d;
        EXPECT_EQ(RfpMargin[1][d], 92 * d) << d;
        EXPECT_EQ(QuietFutilityMargin[d], 170 + 120 * d) << d;
    }
}

// Rh8 mates whatever black does; the history puts it first among the quiet moves so that late-move
// pruning in the nodes below keeps it.
const char* const ROOK_MATE = "k7/8/1K6/3p4/8/8/8/7R w - - 0 1";
static void PreferRookMate() { MainWorker().History[ROOK][63] = 12000; }

class Selective : public SearchFixture {
  protected:
    // The null-move node: a hash lower bound lifts eval to beta + 10 (too shallow for a cut-off), and beta sits
    // just above the static score, so that white's replies below the null move do not stand pat on it.
    static int32_t PrepareNullMoveNode() {
        PreferRookMate();
        PrepareNode(2);
        const int32_t staticEval = Game().Evaluate();
        const int32_t beta = staticEval + 18;
        StoreHash(Game().Position.Key, beta + 10, 1, BOUND_LOWER, 0, staticEval);
        return beta;
    }
};

// Reverse futility returns at once far above beta, but not when the side to move has only king and pawns.
TEST_F(Selective, NodePruningNeedsPiecesBesidePawns) {
    SKIP_WITHOUT_SELECTIVE();
    struct Case {
        const char* fen;
        bool pruned;
    };
    for (const Case& c : {Case{"7k/8/8/8/8/8/8/1N2K3 w - - 0 1", true}, Case{"7k/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
                          Case{"7k/8/8/8/3PP3/8/4P3/4K3 w - - 0 1", false}}) {
        Setup(c.fen);
        PrepareNode(2);
        const int32_t beta = Game().Evaluate() - 400;
        TPv pv;
        const int32_t v = MainWorker().AlphaBeta(false, beta - 1, beta, 3, 2, pv, false, 0, false);
        EXPECT_GE(v, beta) << c.fen;
        EXPECT_EQ(MainWorker().NodeCount == 1, c.pruned) << c.fen << " nodes " << MainWorker().NodeCount;
        if (c.pruned) {
            EXPECT_EQ(v, Game().Evaluate());
        }
    }
}

// At depth 1 the third quiet move (not improving) or the sixth (improving) and every later quiet move are
// skipped; with king and pawns only, nothing is skipped. Each searched move costs one quiescence node.
TEST_F(Selective, MoveCountPruningAtDepthOne) {
    SKIP_WITHOUT_SELECTIVE();
    struct Case {
        const char* fen;
        bool improving;
        uint64_t searched;
    };
    for (const Case& c :
         {Case{"7k/8/8/8/8/8/8/1N2K3 w - - 0 1", false, 2}, Case{"7k/8/8/8/8/8/8/1N2K3 w - - 0 1", true, 5},
          Case{"7k/8/8/8/8/8/4P3/4K3 w - - 0 1", false, 6}}) {
        Setup(c.fen);
        PrepareNode(2, c.improving ? NO_SCORE : 30000);
        const int32_t alpha = Game().Evaluate() + 150;  // above every child, below the futility margin
        TPv pv;
        MainWorker().AlphaBeta(false, alpha, alpha + 1, 1, 2, pv, true, 0, false);
        EXPECT_EQ(MainWorker().NodeCount, 1 + c.searched) << c.fen << " improving " << c.improving;
    }
}

// A null move that finds a mate (the opponent is lost whatever it does) proves only beta.
TEST_F(Selective, NullMoveMateScoreIsReturnedAsBeta) {
    SKIP_WITHOUT_SELECTIVE();
    Setup(ROOK_MATE);
    const int32_t beta = PrepareNullMoveNode();
    TPv pv;
    EXPECT_EQ(MainWorker().AlphaBeta(false, beta - 1, beta, 7, 2, pv, false, 0, false), beta);
    // a PV node makes no null move and finds the mate itself
    Setup(ROOK_MATE);
    PreferRookMate();
    PrepareNode(2);
    EXPECT_EQ(MainWorker().AlphaBeta(true, -INFINITE_SCORE, INFINITE_SCORE, 7, 2, pv, false, 0, false), MATE_SCORE - 3);
}

// From depth 12 a null-move cut-off is verified by a search of the same node without null moves for that side.
TEST_F(Selective, NullMoveVerificationFromDepthTwelve) {
    SKIP_WITHOUT_SELECTIVE();
    uint64_t nodes[2];
    for (int i = 0; i < 2; i++) {
        const int depth = i == 0 ? 11 : 12;  // both give the null move depth 6
        Setup(ROOK_MATE);
        const int32_t beta = PrepareNullMoveNode();
        TPv pv;
        EXPECT_EQ(MainWorker().AlphaBeta(false, beta - 1, beta, depth, 2, pv, false, 0, false), beta) << depth;
        EXPECT_EQ(MainWorker().NmpMinPly, 0);
        EXPECT_EQ(MainWorker().NmpColor, -1);
        nodes[i] = MainWorker().NodeCount;
    }
    // the verification at depth 12 is an extra search beside the null move's own
    EXPECT_GT(nodes[1], nodes[0]);
}

// The hash move's score, lowered by 3 x depth, is still beaten without it and that reaches beta: the node
// returns that lowered score without searching any move.
TEST_F(Selective, MultiCutReturnsSingularBeta) {
    SKIP_WITHOUT_SELECTIVE();
    Setup("4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    TMoveList list;
    const int n = Game().GenerateLegal(0, list);
    TMove kingMove = 0;
    for (int i = 0; i < n; i++)
        if (MoveFrom(EntryMove(list.Entries[i])) == 4 && MoveTo(EntryMove(list.Entries[i])) == 12)
            kingMove = EntryMove(list.Entries[i]);
    ASSERT_NE(kingMove, 0u);  // Ke2
    const int depth = 8;
    const int32_t ttValue = 100;
    StoreHash(Game().Position.Key, ttValue, depth, BOUND_LOWER, kingMove, Game().Evaluate());
    PrepareNode(2);
    TPv pv;
    EXPECT_EQ(MainWorker().AlphaBeta(true, -1000, 50, depth, 2, pv, false, 0, false), ttValue - 3 * depth);
    EXPECT_EQ(pv.Length, 0);
}

// A capture that loses a lot by exchange is skipped once a move has been searched.
TEST_F(Selective, LosingCaptureIsSkippedAfterTheFirstMove) {
    SKIP_WITHOUT_SELECTIVE();
    // Rxd7 loses the rook for a pawn (defended by the king); losing captures come after the quiet moves,
    // so the capture is never the first move searched.
    Setup("4k3/3p4/8/8/8/8/8/3RK3 w - - 0 1");
    PrepareNode(2, 30000);
    TPv pv;
    const int32_t alpha = Game().Evaluate() + 150;
    MainWorker().AlphaBeta(false, alpha, alpha + 1, 1, 2, pv, true, 0, false);
    // not improving at depth 1: two quiet moves searched, the losing capture (-2414 < -206) skipped
    EXPECT_EQ(MainWorker().NodeCount, 3u);
}

// The exact thresholds of the two shallow cut-offs. Reverse futility returns the static score without
// searching anything (one node) when it beats beta by 118 x depth (92 x depth when improving), below depth 7
// and outside PV nodes. Razoring at depth 1 hands a node whose score is 380 or more below alpha to the
// quiescence search, which stores its result at depth 0 instead of the node's own depth; from depth 2 on
// it does not razor.
TEST_F(Selective, ReverseFutilityAndRazoringThresholds) {
    SKIP_WITHOUT_SELECTIVE();
    enum Expect { NONE, REVERSE_FUTILITY, RAZOR };
    struct Case {
        int depth;
        bool improving;
        bool pvNode;
        int32_t alphaOffset;  // alpha = static score + offset
        Expect expect;
    };
    for (const Case& c :
         {Case{6, false, false, -709, REVERSE_FUTILITY}, Case{6, false, false, -708, NONE},
          Case{6, true, false, -553, REVERSE_FUTILITY}, Case{6, true, false, -552, NONE},
          Case{1, false, false, -119, REVERSE_FUTILITY}, Case{7, false, false, -3000, NONE},
          Case{6, false, true, -3000, NONE}, Case{1, false, false, 380, RAZOR}, Case{1, false, false, 379, NONE},
          Case{2, false, false, 1000, NONE}, Case{1, false, true, 380, RAZOR}}) {
        Setup("7k/8/8/8/8/8/8/1N2K3 w - - 0 1");
        PrepareNode(2, c.improving ? NO_SCORE : 30000);
        const int32_t staticEval = Game().Evaluate();
        const int32_t alpha = staticEval + c.alphaOffset;
        const int32_t beta = c.pvNode ? alpha + 200 : alpha + 1;
        TPv pv;
        const int32_t v = MainWorker().AlphaBeta(c.pvNode, alpha, beta, c.depth, 2, pv, false, 0, false);
        const std::string what = "depth " + std::to_string(c.depth) + " improving " + std::to_string(c.improving) +
                                 " pv " + std::to_string(c.pvNode) + " offset " + std::to_string(c.alphaOffset);
        EXPECT_EQ(MainWorker().NodeCount == 1, c.expect == REVERSE_FUTILITY) << what;
        if (c.expect == REVERSE_FUTILITY) {
            EXPECT_EQ(v, staticEval) << what;
        }
        if (c.depth <= 2) {
            THashEntry e;
            const int64_t idx = ProbeHash(Game().Position.Key, e);
            if (c.expect == REVERSE_FUTILITY) {
                EXPECT_LT(idx, 0) << what;
            } else {
                ASSERT_GE(idx, 0) << what;
                EXPECT_EQ(e.depth, c.expect == RAZOR ? 0 : c.depth) << what;
            }
        }
    }
}
