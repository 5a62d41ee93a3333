// The evaluation driver: tempo, truncation, fifty-move damping, the lazy exits, the blend and
// the saturation of extreme material.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "EvalTestHelpers.h"
#include "eval/EvalTerms.h"
#include "eval/UnitEval.h"
#include "eval/UnitMaterial.h"
#include "eval/UnitPawns.h"
#include "frontend/GameRecord.h"
#include "search/UnitHash.h"

namespace {

const char* const MiddlegameFens[] = {
    "r1bn1rk1/ppp1qppp/3pp3/3P4/2P1n3/2B2NP1/PP2PPBP/2RQK2R w K - 0 1",
    "r2q1rk1/1bppbppp/p4n2/n2Np3/Pp2P3/1B1P1N2/1PP2PPP/R1BQ1RK1 w - - 0 1",
    "rnb2rk1/1pq1bppp/p3pn2/3p4/3NPP2/2N1B3/PPP1B1PP/R3QRK1 w - - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
};

// The running score the driver forms, stage by stage, replayed from the term functions.
struct TStages {
    TScore Base;    // piece-square sums, imbalance, pawn structure
    TScore Pieces;  // ... plus pieces, mobility, king safety and passed pawns
    TScore Full;    // ... plus threats and space
};

TStages ReplayStages() {
    Game().ProbeMaterial();
    Game().ProbePawns();
    int mg = Game().Position.PsqMg + Game().CurrentMaterialEntry->Imbalance,
        eg = Game().Position.PsqEg + Game().CurrentMaterialEntry->Imbalance;
    auto add = [&](TScore s, int sign) {
        mg += sign * ScoreMg(s);
        eg += sign * ScoreEg(s);
    };
    auto addPair = [&](TScorePair p) {
        add(p.White, 1);
        add(p.Black, -1);
    };
    add(Game().CurrentPawnEntry->PawnScore[WHITE], 1);
    add(Game().CurrentPawnEntry->PawnScore[BLACK], -1);
    TStages st{};
    st.Base = MakeScore(mg, eg);
    Game().PrepareEvalState();
    addPair(Game().EvaluateKnights());
    addPair(Game().EvaluateBishops());
    addPair(Game().EvaluateRooks());
    addPair(Game().EvaluateQueens());
    add(Game().EvalState.MobilityScore[WHITE], 1);
    add(Game().EvalState.MobilityScore[BLACK], -1);
    add(Game().KingSafety(WHITE), 1);
    add(Game().KingSafety(BLACK), -1);
    addPair(Game().EvaluatePassedPawns());
    st.Pieces = MakeScore(mg, eg);
    addPair(Game().EvaluateThreats());
    addPair(Game().EvaluateSpace());
    st.Full = MakeScore(mg, eg);
    return st;
}

int Finish(int blended) {
    const int v = blended / 16 * 16;
    return Game().Position.SideToMove == WHITE ? v + 28 : 28 - v;
}

std::string WithRule50(const std::string& fen, int rule50) {
    std::string f = fen;
    const size_t last = f.rfind(' ');
    const size_t fifth = f.rfind(' ', last - 1);
    return f.substr(0, fifth + 1) + std::to_string(rule50) + f.substr(last);
}

}  // namespace

TEST(EvalDriver, StartPositionIsTempoForEitherSide) {
    SetTestPosition(StartFen);
    EXPECT_EQ(Game().Evaluate(), 28);
    SetTestPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(Game().Evaluate(), 28);
}

TEST(EvalDriver, ResultIsTempoPlusMultipleOf16AndSignFollowsSideToMove) {
    for (const char* fen : MiddlegameFens) {
        SetTestPosition(fen);
        const int white = Game().Evaluate();
        EXPECT_EQ((white - 28) % 16, 0) << fen;
        Game().Position.SideToMove = BLACK;  // same placement, Black to move: the blend is the same
        const int black = Game().Evaluate();
        Game().Position.SideToMove = WHITE;
        EXPECT_EQ(white - 28, 28 - black) << fen;
    }
}

TEST(EvalDriver, FiftyMoveDampingAndOutOfRangeCounts) {
    const std::string fen = MiddlegameFens[3];
    SetTestPosition(WithRule50(fen, 0));
    const int undamped = Game().Evaluate();
    ASSERT_NE(undamped, 0);
    const struct {
        int Rule50;
        int Expected;
    } cases[] = {
        {50, undamped * 50 / 100}, {99, undamped / 100}, {100, 0}, {150, 0},  // counts past 100 must not flip the sign
        {-20, undamped},  // nor may a negative count from a FEN amplify it
    };
    for (const auto& c : cases) {
        SetTestPosition(WithRule50(fen, c.Rule50));
        EXPECT_EQ(Game().Evaluate(), c.Expected) << "Rule50 " << c.Rule50;
    }
}

TEST(EvalDriver, LazyCutoffThreshold) {
    SetTestPosition(StartFen);  // non-pawn material 16604: the margin grows by 16604 / 64 = 259
    const struct {
        int Mg, Eg, Margin;
        bool Fires;
    } cases[] = {
        {1559, 1559, 1300, false},   {1560, 1560, 1300, true},  // |s| / 2 against 1559
        {-1560, -1559, 1300, false}, {-1561, -1560, 1300, true},
        {3000, -3000, 0, false},  // the halves are summed first
        {1409, 1410, 1150, false},   {1410, 1410, 1150, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Game().LazyCutoff(MakeScore(c.Mg, c.Eg), c.Margin), c.Fires)
            << c.Mg << "," << c.Eg << " m" << c.Margin;
}

// Positions on each side of the two lazy tests; Evaluate must stop exactly where they say.
TEST(EvalDriver, LazyExitsStopAtTheRightStage) {
    std::vector<std::string> fens(std::begin(MiddlegameFens), std::end(MiddlegameFens));
    const char* const uneven[] = {
        "4k3/8/8/8/8/8/8/QQQ1K3 w - - 0 1",
        "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r1b1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnb1kbnr/pppp1ppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1",
        "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB1R w KQkq - 0 1",
        "1nb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQk - 0 1",
        "r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "6k1/5ppp/8/8/8/8/5PPP/1NRR2K1 w - - 0 1",
        "4k3/8/8/8/8/8/8/R3K3 w - - 0 1",
        "4k3/8/8/8/8/8/PPPPPPP1/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/PPPPPP2/4K3 w - - 0 1",
        "4k3/pppppppp/8/8/8/8/8/2Q1K3 w - - 0 1",
        "4k3/pppppp2/8/8/8/8/8/1RB1K3 w - - 0 1",
        "4k3/pppp4/8/8/8/8/8/1RN1K3 w - - 0 1",
    };
    fens.insert(fens.end(), std::begin(uneven), std::end(uneven));
    int seen[3] = {0, 0, 0};
    for (const std::string& fen : fens) {
        SetTestPosition(fen);
        const TStages st = ReplayStages();
        int stage = 2;
        TScore used = st.Full;
        if (Game().LazyCutoff(st.Base, 1300)) stage = 0, used = st.Base;
        else if (Game().LazyCutoff(st.Pieces, 1150)) stage = 1, used = st.Pieces;
        ++seen[stage];
        // A first exit leaves the scratch record of the last full evaluation untouched.
        std::memset(&Game().EvalState, 0x5A, sizeof(Game().EvalState));
        const TEvalState before = Game().EvalState;
        Game().ProbeMaterial();
        Game().ProbePawns();
        const int expected = Finish(Game().ScaleAndBlend(used));
        EXPECT_EQ(Game().Evaluate(), expected) << fen << " stage " << stage;
        EXPECT_EQ(std::memcmp(&before, &Game().EvalState, sizeof(Game().EvalState)) == 0, stage == 0) << fen;
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0) << "no position stops at the second lazy test";
    EXPECT_GT(seen[2], 0);
}

TEST(EvalDriver, BlendWorkedFigures) {
    // Start position: phase 128, no passed pawns, so the midgame half shrinks by up to 30.
    SetTestPosition(StartFen);
    Game().ProbeMaterial();
    Game().ProbePawns();
    EXPECT_EQ(Game().ScaleAndBlend(MakeScore(100, 200)), 70);
    EXPECT_EQ(Game().ScaleAndBlend(MakeScore(20, 900)), 0);  // shrinks to zero, never past it
    EXPECT_EQ(Game().ScaleAndBlend(MakeScore(-100, 0)), -70);
    // King and e-pawn against king: phase 0, one passer (eg shrinks by 71), White scaled by
    // 36 + 7 = 43; Black without pawns or pieces is scaled to 0 when it is the strong side.
    SetTestPosition("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    Game().ProbeMaterial();
    Game().ProbePawns();
    EXPECT_EQ(Game().ScaleAndBlend(MakeScore(500, 300)), 229 * 43 / 64);
    EXPECT_EQ(Game().ScaleAndBlend(MakeScore(500, -300)), 0);
    EXPECT_EQ(Game().ScaleAndBlend(MakeScore(0, 50)), 0);
}

// The most material a FEN may give one side (nine queens and every other promoted piece)
// against a bare king: the score must stay a huge advantage for the right side, below the mate
// range, whatever the 16-bit halves could hold.
TEST(EvalDriver, ExtremeMaterialSaturatesInsteadOfWrapping) {
    const char* const fens[] = {
        "3k4/8/8/8/8/8/RRBBNNQQ/QQQQQQQK w - - 0 1", "3k4/8/8/8/8/8/RRBBNNQQ/QQQQQQQK b - - 0 1",
        "7k/8/8/8/8/8/8/QQQQQQQK b - - 0 1",         "3k4/8/8/8/8/8/NNNNNNNN/1NKN4 w - - 0 1",
        "3k4/8/8/8/8/8/BBBBBBBB/1BKB4 b - - 0 1",    "3k4/8/8/8/8/8/RRRRRRRR/1RKR4 b - - 0 1",
    };
    for (const char* fen : fens) {
        SetTestPosition(fen);
        const int whiteView = Game().Position.SideToMove == WHITE ? Game().Evaluate() : -Game().Evaluate();
        EXPECT_GT(whiteView, 3000) << fen;
        EXPECT_LT(std::abs(Game().Evaluate()), MATE_BOUND) << fen;
        SetTestPosition(MirrorFen(fen));
        const int mirrored = Game().Position.SideToMove == BLACK ? Game().Evaluate() : -Game().Evaluate();
        EXPECT_GT(mirrored, 3000) << MirrorFen(fen);
    }
}
