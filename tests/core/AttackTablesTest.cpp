// Attack tables: the magic lookups against the slow ray walk, and the step, line and between tables.
#include <gtest/gtest.h>

#include "core/Global_Functions.h"

namespace {

uint64_t Squares(std::initializer_list<const char*> names) {
    uint64_t b = 0;
    for (const char* n : names) b |= 1ULL << ParseSquare(n);
    return b;
}

// Every occupancy subset of every mask must map to the attack set the ray walk gives.
void CheckAllSubsets(int pieceType, const TMagic* magics) {
    // ASSERT_EQ returns only from this helper, so after a rook mismatch the caller still goes on
    // to the bishops.
    for (int sq = 0; sq < 64; ++sq) {
        const uint64_t mask = magics[sq].Mask;
        // The empty set is both the first subset and the sign that the walk has wrapped round, so
        // the loop must test at its end.
        uint64_t subset = 0;
        do {
            const uint64_t expected = SlidingAttacks(pieceType, sq, subset);
            const uint64_t got = pieceType == BISHOP ? BishopAttacks(sq, subset) : RookAttacks(sq, subset);
            ASSERT_EQ(got, expected) << "square " << sq << " occupancy " << subset;
            // pieces outside the mask must not matter
            const uint64_t noisy = subset | ~mask;
            // The lookup has to drop these extra bits itself. They include the square the piece
            // stands on and the board-edge squares that end its rays.
            ASSERT_EQ(pieceType == BISHOP ? BishopAttacks(sq, noisy) : RookAttacks(sq, noisy),
                      SlidingAttacks(pieceType, sq, noisy));
            // With mask 101 in binary the subsets come as 000, 001, 100, 101 and then 000 again,
            // which ends the loop.
            subset = (subset - mask) & mask;  // next subset (carry-rippler)
        } while (subset);
    }
}

}  // namespace

TEST(AttackTables, MagicLookupsEqualRayWalkForEveryOccupancySubset) {
    CheckAllSubsets(ROOK, RookMagics);
    CheckAllSubsets(BISHOP, BishopMagics);
}

TEST(AttackTables, MasksAndTableLayout) {
    // The last square of each ray, here h1 and a8, is left out: a piece there cannot shorten the
    // attack set.
    EXPECT_EQ(RookMagics[0].Mask, Squares({"b1", "c1", "d1", "e1", "f1", "g1", "a2", "a3", "a4", "a5", "a6", "a7"}));
    EXPECT_EQ(BishopMagics[ParseSquare("b1")].Mask, Squares({"c2", "d3", "e4", "f5", "g6"}));
    // blocks follow each other, rook before bishop per square, and fill the table exactly
    int offset = 0;
    // The running offset makes a gap or an overlap show at the next block. Block size comes from
    // the shift, so a shift of 52 takes 1 << 12 = 4096 entries.
    for (int sq = 0; sq < 64; ++sq) {
        EXPECT_EQ(RookMagics[sq].Offset, offset);
        offset += 1 << (64 - RookMagics[sq].Shift);
        EXPECT_EQ(BishopMagics[sq].Offset, offset);
        offset += 1 << (64 - BishopMagics[sq].Shift);
    }
    EXPECT_EQ(offset, 92864);
}

TEST(AttackTables, StepLineAndBetweenTables) {
    auto sq = [](const char* n) { return ParseSquare(n); };
    EXPECT_EQ(Distance[sq("a1")][sq("h8")], 7);
    // Distance counts king steps, the larger of the file and rank differences: here max(1, 2) = 2.
    EXPECT_EQ(Distance[sq("e4")][sq("f6")], 2);
    EXPECT_EQ(PseudoAttacks[KNIGHT][sq("a1")], Squares({"b3", "c2"}));
    EXPECT_EQ(PseudoAttacks[KING][sq("h8")], Squares({"g8", "g7", "h7"}));
    EXPECT_EQ(PseudoAttacks[KNIGHT][sq("h4")], Squares({"g2", "f3", "f5", "g6"}));
    // Pawn attacks depend on colour, so this row stays empty and PawnAttacks holds them.
    EXPECT_EQ(PseudoAttacks[PAWN][sq("e4")], 0u);
    EXPECT_EQ(PawnAttacks[WHITE][sq("a2")], Squares({"b3"}));
    EXPECT_EQ(PawnAttacks[BLACK][sq("h7")], Squares({"g6"}));
    EXPECT_EQ(PawnAttacks[WHITE][sq("h8")], 0u);
    // The first piece met on a ray belongs to the attack set, whatever its colour, and the ray
    // stops there.
    EXPECT_EQ(RookAttacks(sq("a1"), Squares({"a4", "d1"})), Squares({"a2", "a3", "a4", "b1", "c1", "d1"}));
    EXPECT_EQ(BishopAttacks(sq("b1"), Squares({"c2"})), Squares({"a2", "c2"}));
    EXPECT_EQ(PseudoAttacks[QUEEN][sq("d4")], PseudoAttacks[BISHOP][sq("d4")] | PseudoAttacks[ROOK][sq("d4")]);
    // A line runs from edge to edge through both squares, so b2 and g7 give the whole a1-h8
    // diagonal.
    EXPECT_EQ(LineBB[sq("b2")][sq("g7")], 0x8040201008040201ULL);
    EXPECT_EQ(LineBB[sq("c1")][sq("c5")], FILE_A_BB << 2);
    EXPECT_EQ(LineBB[sq("a1")][sq("b3")], 0u);
    EXPECT_EQ(LineBB[sq("e4")][sq("e4")], 0u);
    EXPECT_EQ(BetweenBB[sq("a1")][sq("h8")], Squares({"b2", "c3", "d4", "e5", "f6", "g7"}));
    EXPECT_EQ(BetweenBB[sq("h1")][sq("a1")], Squares({"b1", "c1", "d1", "e1", "f1", "g1"}));
    // Both ends are excluded, so neighbours give an empty set just as unaligned squares do; only
    // LineBB tells the two cases apart.
    EXPECT_EQ(BetweenBB[sq("a1")][sq("a2")], 0u);
    EXPECT_EQ(BetweenBB[sq("a1")][sq("b3")], 0u);
    EXPECT_EQ(BetweenBB[sq("d4")][sq("d4")], 0u);
    // symmetry of both relations
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            ASSERT_EQ(LineBB[a][b], LineBB[b][a]);
            ASSERT_EQ(BetweenBB[a][b], BetweenBB[b][a]);
            ASSERT_EQ(BetweenBB[a][b] & ~LineBB[a][b], 0u);
        }
}
