// The loaded piece-square table: layout, mirroring, material and the sums it feeds.
#include "BoardTestUtil.h"
#include "eval/PsqTables.h"

#include "frontend/GameRecord.h"

TEST(PsqTables, MirroringAndZeroRows) {
    for (int sq = 0; sq < 64; ++sq) {
        // Piece rows run from 1 to 6 for White and 9 to 14 for Black, so these four rows belong to
        // no piece and must stay zero.
        for (int row : {0, 7, 8, 15}) EXPECT_EQ(PsqTables[row][sq], 0) << row << " " << sq;
        // Flipping the rank bits turns the board over and keeps the file: a1 (0) pairs with a8
        // (56).
        const int mirrored = sq ^ 56;
        for (int t = PAWN; t <= KING; ++t) {
            const TScore w = PsqTables[t][sq], b = PsqTables[t + 8][mirrored];
            EXPECT_EQ(ScoreMg(b), -ScoreMg(w)) << t << " " << sq;
            EXPECT_EQ(ScoreEg(b), -ScoreEg(w)) << t << " " << sq;
            // sq ^ 7 mirrors the file, a1 to h1. Pawns are exempt, so their values may differ
            // between the wings.
            if (t != PAWN) {
                EXPECT_EQ(PsqTables[t][sq], PsqTables[t][sq ^ 7]) << t << " " << sq;
            }
        }
        if (RankOf(sq) == 0 || RankOf(sq) == 7) {
            EXPECT_EQ(PsqTables[PAWN][sq], 0);
            EXPECT_EQ(PsqTables[PAWN + 8][sq], 0);
        }
    }
}

TEST(PsqTables, EntriesCarryMaterialPlusAModestBonus) {
    // Indexed by piece kind. The king carries no material, so its whole entry must lie within the
    // 120 margin, while a middlegame knight entry may run from 661 to 901.
    const int mg[7] = {0, 124, 781, 825, 1276, 2538, 0};
    const int eg[7] = {0, 206, 854, 915, 1380, 2682, 0};
    for (int t = PAWN; t <= KING; ++t)
        for (int sq = 0; sq < 64; ++sq) {
            if (t == PAWN && (RankOf(sq) == 0 || RankOf(sq) == 7)) continue;
            EXPECT_LE(std::abs(ScoreMg(PsqTables[t][sq]) - mg[t]), 120) << t << " " << sq;
            EXPECT_LE(std::abs(ScoreEg(PsqTables[t][sq]) - eg[t]), 120) << t << " " << sq;
        }
    auto at = [](int code, const char* sq) { return PsqTables[code][ParseSquare(sq)]; };
    // Only the order of two squares is tested here, so retuned values still pass while these
    // preferences hold.
    EXPECT_GT(ScoreMg(at(KNIGHT, "e4")), ScoreMg(at(KNIGHT, "a1")));
    EXPECT_GT(ScoreEg(at(PAWN, "e7")), ScoreEg(at(PAWN, "e3")));
    EXPECT_GT(ScoreMg(at(KING, "g1")), ScoreMg(at(KING, "e4")));
    EXPECT_GT(ScoreEg(at(KING, "e4")), ScoreEg(at(KING, "g1")));
}

TEST(PsqTables, SumsAreWhiteMinusBlack) {
    ASSERT_TRUE(SetupPosition(StartFen, false));
    EXPECT_EQ(Game().Position.PsqMg, 0);
    EXPECT_EQ(Game().Position.PsqEg, 0);
    // colours and pieces mirrored: the sums change sign
    const char* pairs[][2] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         "r3k2r/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R b KQkq - 0 1"},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "8/4p1p1/8/1r3P1K/kp5R/3P4/2P5/8 b - - 0 1"},
    };
    for (auto& pair : pairs) {
        ASSERT_TRUE(SetupPosition(pair[0], false));
        const int mg = Game().Position.PsqMg, eg = Game().Position.PsqEg;
        // A sum of zero would satisfy the sign test below without proving anything.
        EXPECT_NE(mg, 0);
        ASSERT_TRUE(SetupPosition(pair[1], false));
        EXPECT_EQ(Game().Position.PsqMg, -mg);
        EXPECT_EQ(Game().Position.PsqEg, -eg);
    }
    // a lone extra white queen is worth her material and placement
    ASSERT_TRUE(SetupPosition("4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false));
    // Squares 3, 4 and 60 are d1, e1 and e8. The two king entries cancel because 4 ^ 56 = 60,
    // which leaves the queen's entry.
    EXPECT_EQ(Game().Position.PsqMg,
              ScoreMg(PsqTables[QUEEN][3]) + ScoreMg(PsqTables[KING][4]) + ScoreMg(PsqTables[KING + 8][60]));
    SetupPosition(StartFen, false);
}
