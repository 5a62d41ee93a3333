// Attack maps, king zones, pins, mobility and the placement terms of the four piece types.
#include <gtest/gtest.h>

#include "EvalTermsTestUtil.h"

#include "frontend/GameRecord.h"

namespace {

uint64_t Squares(std::initializer_list<const char*> names) {
    uint64_t b = 0;
    for (const char* n : names) b |= SquareBB(ParseSquare(n));
    return b;
}

uint64_t Block3x3(const char* centre) {
    const int z = ParseSquare(centre);
    return SquareBB(z) | PseudoAttacks[KING][z];
}

TEST(KingZone, IsAFullBlockShiftedInFromTheEdgeMinusPawnHeldSquares) {
    struct Case {
        const char* fen;
        int colour;
        uint64_t zone;
    } cases[] = {
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", WHITE, Block3x3("b2")},
        {"7k/8/8/8/8/8/8/4K3 w - - 0 1", WHITE, Block3x3("e2")},
        {"7k/8/8/8/8/8/8/4K3 w - - 0 1", BLACK, Block3x3("g7")},
        {"k7/8/8/8/4K3/8/8/8 w - - 0 1", WHITE, Block3x3("e4")},
        // c3 is held by both the b2 and the d2 pawn, so no attacker is counted there.
        {"7k/8/8/8/8/8/1P1P4/2K5 w - - 0 1", WHITE, Block3x3("c2") & ~Squares({"c3"})},
        {"2k5/1p1p4/8/8/8/8/8/7K b - - 0 1", BLACK, Block3x3("c7") & ~Squares({"c6"})},
    };
    for (const Case& c : cases) {
        PrepareTerms(c.fen);
        EXPECT_EQ(Game().EvalState.KingZone[c.colour], c.zone) << c.fen;
    }
}

TEST(AttackMaps, HoldOnlyThisPositionAndIncludePawnAndKingAttacks) {
    PrepareTerms("r3k3/8/8/8/8/2N5/1P6/4K2R w K - 0 1");
    PrepareTerms("4k3/8/8/8/8/8/1P6/4K3 w - - 0 1");
    EXPECT_EQ(Game().EvalState.AttackMap[WHITE][KNIGHT], 0u);
    EXPECT_EQ(Game().EvalState.AttackMap[WHITE][ROOK], 0u);
    EXPECT_EQ(Game().EvalState.AttackMap[BLACK][ROOK], 0u);
    EXPECT_EQ(Game().EvalState.AttackMap[WHITE][PAWN], Squares({"a3", "c3"}));
    EXPECT_EQ(Game().EvalState.AttackMap[WHITE][ATTACK_ALL],
              Squares({"a3", "c3"}) | PseudoAttacks[KING][ParseSquare("e1")]);
    EXPECT_EQ(Game().EvalState.DoubleAttacks[WHITE], 0u);
}

TEST(Pins, PinnedKnightAttacksNothingAndPinnedBishopKeepsItsDiagonal) {
    // Knight e2 pinned by the rook on e8: no mobility, no contact with the king zone around b4.
    PrepareTerms("4r3/8/8/8/1k6/8/4N3/4K3 w - - 0 1");
    EXPECT_EQ(Game().EvalState.PinBlockers[WHITE], Squares({"e2"}));
    EXPECT_EQ(Game().EvalState.AttackMap[WHITE][KNIGHT], 0u);
    EXPECT_EQ(Halves(Game().EvalState.MobilityScore[WHITE]), std::make_pair(-62, -81));
    EXPECT_EQ(Game().EvalState.ZoneAttackers[WHITE], 0);
    EXPECT_EQ(Game().EvalState.ZoneAttackWeight[WHITE], 0);

    // The same knight unpinned reaches six squares and bears on the king zone (weight 81).
    PrepareTerms("3r4/8/8/8/1k6/8/4N3/4K3 w - - 0 1");
    EXPECT_EQ(Game().EvalState.PinBlockers[WHITE], 0u);
    EXPECT_EQ(Halves(Game().EvalState.MobilityScore[WHITE]), std::make_pair(22, 17));
    EXPECT_EQ(Game().EvalState.ZoneAttackers[WHITE], 1);
    EXPECT_EQ(Game().EvalState.ZoneAttackWeight[WHITE], 81);

    // Bishop b2 pinned along the long diagonal keeps a1, c3 and the pinner's square d4.
    PrepareTerms("7k/8/8/8/3b4/8/1B6/K7 w - - 0 1");
    EXPECT_EQ(Game().EvalState.AttackMap[WHITE][BISHOP], Squares({"a1", "c3", "d4"}));

    // A blocker of either colour counts: the black knight masks the rook's line to the white king.
    PrepareTerms("4r2k/8/8/8/4n3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(Game().EvalState.PinBlockers[WHITE], Squares({"e4"}));
}

TEST(PieceTerms, KnightOutposts) {
    struct Case {
        const char* fen;
        std::pair<int, int> white;
    } cases[] = {
        // d5 held by the e4 pawn, out of reach of enemy pawns: (56, 36), king distance 4.
        {"6k1/8/8/3N4/4P3/8/8/6K1 w - - 0 1", {56 - 32, 36 - 36}},
        // On the b-file with nothing to attack and no enemy piece on its wing: (-7, 36), distance 5.
        {"6k1/8/8/1N6/P7/8/8/6K1 w - - 0 1", {-7 - 40, 36 - 45}},
        // c3 can reach the d5 outpost: (31, 22), distance 4.
        {"6k1/8/8/8/4P3/2N5/8/6K1 w - - 0 1", {31 - 32, 22 - 36}},
        // d3 behind its own d4 pawn, which also makes c5 and e5 reachable outposts; distance 3.
        {"6k1/8/8/8/3P4/3N4/8/6K1 w - - 0 1", {31 + 18 - 24, 22 + 3 - 27}},
    };
    for (const Case& c : cases) EXPECT_EQ(Halves(PrepareTerms(c.fen).Knights.White), c.white) << c.fen;
}

TEST(PieceTerms, BishopLongDiagonalAndKingRing) {
    struct Case {
        const char* fen;
        std::pair<int, int> white;
    } cases[] = {
        // Long diagonal (45, 0) and king distance 6 from h1: (-36, -54).
        {"6k1/8/8/8/8/8/1B6/7K w - - 0 1", {45 - 36, -54}},
        // The e5 knight cuts it off from the zone around g7, which it still eyes through pieces: (24, 0).
        {"7k/8/8/4N3/8/8/1B6/7K w - - 0 1", {45 + 24 - 36, -54}},
        // Own blocked d4 pawn on its dark squares, bishop not pawn-protected: p 1 x f 2 gives (-6, -14);
        // the d5 pawn is on none of its diagonals; king distance 2 from e1: (-12, -18).
        {"4k3/8/8/3p4/3P4/8/8/2B1K3 w - - 0 1", {-6 - 12, -14 - 18}},
    };
    for (const Case& c : cases) EXPECT_EQ(Halves(PrepareTerms(c.fen).Bishops.White), c.white) << c.fen;
}

TEST(PieceTerms, RookFilesAndTrappedRooks) {
    struct Case {
        const char* fen;
        std::pair<int, int> white;
    } cases[] = {
        {"7k/8/8/8/8/8/8/R5K1 w - - 0 1", {48, 29}},  // open file
        {"7k/p7/8/8/8/8/8/R5K1 w - - 0 1", {19, 7}},  // half-open file
        {"7k/8/8/8/8/8/P7/R5K1 w - - 0 1", {0, 0}},   // own pawn, but five free squares
        // Shut in by the king with castling still possible, and without.
        {"k7/8/8/8/8/8/7P/4K1NR w K - 0 1", {-55, -13}},
        {"k7/8/8/8/8/8/7P/4K1NR w - - 0 1", {-110, -26}},
        {"k7/8/8/8/8/8/7P/6KR w - - 0 1", {-110, -26}},
        // Queen on the file (6, 11) on top of the open file.
        {"3q3k/8/8/8/8/8/8/3R2K1 w - - 0 1", {48 + 6, 29 + 11}},
        // The file runs into the zone around g7 although the rook does not reach it: (16, 0).
        {"6k1/6p1/8/8/8/8/6P1/K5R1 w - - 0 1", {16, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Halves(PrepareTerms(c.fen).Rooks.White), c.white) << c.fen;
}

TEST(PieceTerms, QueenExposedOnceAndInfiltration) {
    struct Case {
        const char* fen;
        std::pair<int, int> white;
    } cases[] = {
        {"4r2k/8/4n3/8/4Q3/8/8/K7 w - - 0 1", {-56, -15}},      // one piece between rook and queen
        {"4r2k/1b6/4n3/3n4/4Q3/8/8/K7 w - - 0 1", {-56, -15}},  // two such lines still count once
        {"4r2k/8/4n3/4n3/4Q3/8/8/K7 w - - 0 1", {0, 0}},        // two pieces between: no pin
        {"4r2k/8/8/8/4Q3/8/8/K7 w - - 0 1", {0, 0}},            // direct contact: no pin
        {"k7/8/8/4Q3/8/8/8/7K w - - 0 1", {-2, 14}},            // fifth rank, no pawn can chase her
        {"k7/5p2/8/4Q3/8/8/8/7K w - - 0 1", {0, 0}},            // the f7 pawn could come to attack e5
    };
    for (const Case& c : cases) EXPECT_EQ(Halves(PrepareTerms(c.fen).Queens.White), c.white) << c.fen;
}

}  // namespace
