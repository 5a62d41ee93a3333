// The traced evaluation (the eval command's table): its rows add up to the evaluation the search uses,
// for either side to move, through both lazy exits, and the colour mirror swaps its columns.
#include <gtest/gtest.h>

#include <string>

#include "EvalTestHelpers.h"
#include "eval/Nnue.h"
#include "eval/UnitEval.h"
#include "frontend/GameRecord.h"

namespace {

const char* const TraceFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bn1rk1/ppp1qppp/3pp3/3P4/2P1n3/2B2NP1/PP2PPBP/2RQK2R w K - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "rnb2rk1/1pq1bppp/p3pn2/3p4/3NPP2/2N1B3/PPP1B1PP/R3QRK1 b - - 37 1",
    "8/5pk1/6p1/3P4/2P2P2/6K1/8/8 w - - 0 1",  // passed pawns
    "8/8/8/4k3/8/8/4P3/4K3 b - - 0 1",         // scaled endgame
    "4k3/8/8/8/8/8/8/4K2R w - - 0 1",          // lazy exit before the threats
    "4k3/8/8/8/8/8/8/QQQ1K3 b - - 0 1",        // lazy exit before the pieces
    "r1b1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
};

TScoreParts RowSum(const TEvalTrace& t) {
    TScoreParts sum{0, 0};
    for (int term = 0; term < TERM_COUNT; ++term) {
        if (t.Skipped[term]) continue;
        AddParts(sum, t.Side[term][WHITE]);
        AddParts(sum, t.Side[term][BLACK], -1);
    }
    return sum;
}

}  // namespace

TEST(EvalTrace, RowsSumToTheStaticEvaluationForBothColours) {
    ASSERT_FALSE(UseNnue);
    bool lazy[2] = {false, false};
    for (const char* fen : TraceFens) {
        for (const std::string& f : {std::string(fen), MirrorFen(fen)}) {
            SetTestPosition(f);
            const TScore terms = Game().EvaluateTerms();
            const int eval = Game().Evaluate();
            TEvalTrace t;
            Game().TraceEvaluation(t);
            const TScoreParts sum = RowSum(t);
            EXPECT_EQ(sum.Mg, ScoreMg(terms)) << f;
            EXPECT_EQ(sum.Eg, ScoreEg(terms)) << f;
            EXPECT_EQ(t.Terms, terms) << f;
            EXPECT_EQ(t.Blended, Game().ScaleAndBlend(terms)) << f;
            EXPECT_EQ(t.Final, eval) << f;
            lazy[0] = lazy[0] || t.Skipped[TERM_KNIGHTS];
            lazy[1] = lazy[1] || (!t.Skipped[TERM_KNIGHTS] && t.Skipped[TERM_THREATS]);
            // No lazy exit comes before the base rows.
            EXPECT_FALSE(t.Skipped[TERM_MATERIAL] || t.Skipped[TERM_PLACEMENT] || t.Skipped[TERM_PAWNS]) << f;
        }
    }
    EXPECT_TRUE(lazy[0] && lazy[1]) << "a table position should stop at each lazy exit";
}

// The king-danger parts that are no colour mirrors stay off for the life of the object.
struct TExactMirror {
    TExactMirror() { KingDangerAsymmetry = false; }
    ~TExactMirror() { KingDangerAsymmetry = true; }
};

TEST(EvalTrace, MirrorSwapsTheColumns) {
    const TExactMirror exact;
    for (const char* fen : TraceFens) {
        TEvalTrace a, b;
        SetTestPosition(fen);
        Game().TraceEvaluation(a);
        SetTestPosition(MirrorFen(fen));
        Game().TraceEvaluation(b);
        EXPECT_EQ(a.Final, b.Final) << fen;
        for (int term = 0; term < TERM_COUNT; ++term) {
            ASSERT_EQ(a.Skipped[term], b.Skipped[term]) << fen << " term " << term;
            if (a.Skipped[term]) continue;
            if (term == TERM_IMBALANCE) {
                EXPECT_EQ(a.Side[term][WHITE].Mg, -b.Side[term][WHITE].Mg) << fen;
                continue;
            }
            for (int c = WHITE; c <= BLACK; ++c) {
                EXPECT_EQ(a.Side[term][c].Mg, b.Side[term][c ^ 1].Mg) << fen << " term " << term;
                EXPECT_EQ(a.Side[term][c].Eg, b.Side[term][c ^ 1].Eg) << fen << " term " << term;
            }
        }
    }
}

TEST(EvalTrace, MaterialRowCountsThePieces) {
    // A rook more is the same material in any square; where it stands only moves the placement row.
    TEvalTrace a, b;
    SetTestPosition("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    Game().TraceEvaluation(a);
    SetTestPosition("4k3/8/8/3R4/8/8/8/4K3 w - - 0 1");
    Game().TraceEvaluation(b);
    EXPECT_EQ(a.Side[TERM_MATERIAL][WHITE].Mg, b.Side[TERM_MATERIAL][WHITE].Mg);
    EXPECT_EQ(a.Side[TERM_MATERIAL][BLACK].Mg, 0);
    EXPECT_GT(a.Side[TERM_MATERIAL][WHITE].Mg, 1000);
    EXPECT_NE(a.Side[TERM_PLACEMENT][WHITE].Mg, b.Side[TERM_PLACEMENT][WHITE].Mg);
}
