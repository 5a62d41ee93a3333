// King danger and safety, the colour asymmetries of the danger sums, threats and space.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "EvalTermsTestUtil.h"
#include "TestData.h"

#include "frontend/GameRecord.h"

namespace {

TEST(KingDanger, PenaltyIsQuadraticAboveOneHundred) {
    struct Case {
        int danger;
        std::pair<int, int> penalty;
        // clang-format off
    } cases[] = {
        {-500, {0, 0}},     {0, {0, 0}},        {100, {0, 0}},          {101, {-2, -6}},
        {1000, {-244, -62}}, {4096, {-4096, -256}},
        // Far beyond any real attack the midgame half stops growing instead of wrapping.
        {20000, {-20000, -1250}},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(Halves(KingDangerPenalty(c.danger)), c.penalty) << c.danger;
}

TEST(KingDanger, WorkedSumForALoneRook) {
    // Rook a2 against the bare White king on e1: a safe rook check on a1 (1084), one attacker on
    // the zone (1 x 44), three weak zone squares d2-f2 (555), no queen (-873) and the offset 37.
    PrepareTerms("4k3/8/8/8/8/8/r7/4K3 w - - 0 1");
    EXPECT_EQ(Game().KingDanger(WHITE), 847);
    // Penalty (-175, -52), no pawns on the flank (-17, -95), four attacked flank squares (-32, 0).
    const TScore shelter = Game().CachedKingShelter(WHITE);
    EXPECT_EQ(Halves(ScoreSub(Game().KingSafety(WHITE), shelter)), std::make_pair(-224, -147));
}

TEST(KingDanger, StartPositionKingsAreSafe) {
    PrepareTerms(StartFen);
    for (int c = 0; c < 2; c++) {
        EXPECT_LE(Game().KingDanger(c), 100);
        // No danger penalty, pawns on the flank and no enemy attacks in the own camp: only the shelter.
        EXPECT_EQ(Game().KingSafety(c), Game().CachedKingShelter(c));
    }
}

// Middlegame positions with pins, knights near kings, checks and open kings.
const char* const VariedFens[] = {
    StartFen,
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "r2qk2r/ppp2ppp/2npbn2/2b1p1B1/2B1P3/2NP1N2/PPP2PPP/R2QK2R w KQkq - 2 7",
    "2kr3r/ppp2ppp/2n1bn2/2bqp3/8/2NPBN2/PPPQBPPP/R3K2R b KQ - 5 10",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 0 30",
    "3r2k1/pp3pp1/2p4p/8/2P1q3/1P4QP/P4PP1/3R2K1 b - - 0 28",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 b - - 0 12",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "8/2k5/3p4/p2P1p2/P2P1P2/8/3K4/8 w - - 0 1",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    // Far-advanced pawns: space counts three squares behind each of them.
    "rnbqkbnr/pp3ppp/8/8/2ppp3/8/PP3PPP/RNBQKBNR w KQkq - 0 1",
};

// The hand-picked positions and the first few hundred accepted positions of the shared openings.
std::vector<std::string> MirrorTestPositions() {
    std::vector<std::string> fens(std::begin(VariedFens), std::end(VariedFens));
    std::ifstream in = OpenTestData("openings.fen");
    std::string line;
    for (int n = 0; n < 400 && std::getline(in, line);)
        if (!line.empty() && Game().ParseFen(line) == "") {
            fens.push_back(line);
            n++;
        }
    return fens;
}

TEST(KingDanger, SumsMirrorExceptForTheTwoColourParts) {
    // Over the mirror (ranks flipped, colours swapped) the symmetric parts of the two sums agree;
    // what is left is exactly White's knight guard (-100) and Black's pin blockers (98 each).
    const std::vector<std::string> fens = MirrorTestPositions();
    ASSERT_GT(fens.size(), 400u);
    for (const std::string& fen : fens) {
        PrepareTerms(fen);
        const bool knightW = (Game().EvalState.AttackMap[WHITE][KNIGHT] & Game().EvalState.AttackMap[WHITE][KING]) != 0;
        const bool knightB = (Game().EvalState.AttackMap[BLACK][KNIGHT] & Game().EvalState.AttackMap[BLACK][KING]) != 0;
        const int pinsW = PopCount(Game().EvalState.PinBlockers[WHITE]);
        const int pinsB = PopCount(Game().EvalState.PinBlockers[BLACK]);
        const int dW = Game().KingDanger(WHITE), dB = Game().KingDanger(BLACK);
        EXPECT_EQ(Game().KingDangerAsymmetryActive(), knightW || knightB || pinsW || pinsB) << fen;

        PrepareTerms(MirrorFen(fen));
        const int mW = Game().KingDanger(WHITE), mB = Game().KingDanger(BLACK);
        EXPECT_EQ(dW - mB, -100 * knightW - 98 * pinsW) << fen;
        EXPECT_EQ(dB - mW, 98 * pinsB + 100 * knightB) << fen;

        KingDangerAsymmetry = false;
        PrepareTerms(fen);
        const int sW = Game().KingDanger(WHITE), sB = Game().KingDanger(BLACK);
        PrepareTerms(MirrorFen(fen));
        EXPECT_EQ(sW, Game().KingDanger(BLACK)) << fen;
        EXPECT_EQ(sB, Game().KingDanger(WHITE)) << fen;
        KingDangerAsymmetry = true;
    }
}

// Every term of both colours, in driver order, for the colour-mirror comparison.
struct TAllTerms {
    TPieceTerms Pieces;
    TScore Mobility[2];
    TScore King[2];
    TScorePair Passed, Threats, Space;
};

TAllTerms AllTerms(const std::string& fen) {
    TAllTerms t;
    t.Pieces = PrepareTerms(fen);
    for (int c = 0; c < 2; c++) t.Mobility[c] = Game().EvalState.MobilityScore[c];
    for (int c = 0; c < 2; c++) t.King[c] = Game().KingSafety(c);
    t.Passed = Game().EvaluatePassedPawns();
    t.Threats = Game().EvaluateThreats();
    t.Space = Game().EvaluateSpace();
    return t;
}

// Compares every term of fen with the swapped colour's term of its mirror; exact, no blending.
void ExpectTermsMirror(const std::string& fen) {
    const TAllTerms a = AllTerms(fen);
    const TAllTerms b = AllTerms(MirrorFen(fen));
    const std::pair<TScorePair, TScorePair> pairs[] = {
        {a.Pieces.Knights, b.Pieces.Knights},
        {a.Pieces.Bishops, b.Pieces.Bishops},
        {a.Pieces.Rooks, b.Pieces.Rooks},
        {a.Pieces.Queens, b.Pieces.Queens},
        {a.Passed, b.Passed},
        {a.Threats, b.Threats},
        {a.Space, b.Space},
    };
    for (size_t i = 0; i < std::size(pairs); i++) {
        EXPECT_EQ(Halves(pairs[i].first.White), Halves(pairs[i].second.Black)) << fen << " term " << i;
        EXPECT_EQ(Halves(pairs[i].first.Black), Halves(pairs[i].second.White)) << fen << " term " << i;
    }
    for (int c = 0; c < 2; c++) {
        EXPECT_EQ(Halves(a.Mobility[c]), Halves(b.Mobility[c ^ 1])) << fen;
        EXPECT_EQ(Halves(a.King[c]), Halves(b.King[c ^ 1])) << fen;
    }
}

TEST(EvalTerms, EveryTermMirrorsWithTheColourPartsSwitchedOff) {
    const std::vector<std::string> fens = MirrorTestPositions();
    ASSERT_GT(fens.size(), 400u);
    KingDangerAsymmetry = false;
    for (const std::string& fen : fens) ExpectTermsMirror(fen);
    KingDangerAsymmetry = true;
}

TEST(Threats, MinorsHitDefendedPiecesRooksOnlyWeakOnes) {
    struct Case {
        const char* fen;
        std::pair<int, int> white;
    } cases[] = {
        // Knight c3 attacks the pawn-defended knight d5: MinorThreat[knight] (57, 41).
        {"7k/8/4p3/3n4/8/2N5/8/K7 w - - 0 1", {57, 41}},
        // A rook on the same defended knight scores nothing.
        {"7k/8/4p3/3n4/8/8/8/K2R4 w - - 0 1", {0, 0}},
        // Undefended, it is a rook threat (37, 68) and hanging (69, 36).
        {"7k/8/8/3n4/8/8/8/K2R4 w - - 0 1", {37 + 69, 68 + 36}},
    };
    for (const Case& c : cases) {
        PrepareTerms(c.fen);
        EXPECT_EQ(Halves(Game().EvaluateThreats().White), c.white) << c.fen;
    }
}

TEST(Space, CountsSafeCentralSquaresOnlyWithEnoughMaterial) {
    // Eight safe squares c3-f4, weight 16 pieces - 3 + no blocked fronts: 8 x 13 x 13 / 16 = 84.
    PrepareTerms(StartFen);
    const TScorePair start = Game().EvaluateSpace();
    EXPECT_EQ(Halves(start.White), std::make_pair(84, 0));
    EXPECT_EQ(Halves(start.Black), std::make_pair(84, 0));
    // Without queens and one knight each the non-pawn material is 9966, below 11000.
    PrepareTerms("r1b1kbnr/pppppppp/8/8/8/8/PPPPPPPP/R1B1KBNR w KQkq - 0 1");
    const TScorePair low = Game().EvaluateSpace();
    EXPECT_EQ(low.White, 0);
    EXPECT_EQ(low.Black, 0);
}

}  // namespace
