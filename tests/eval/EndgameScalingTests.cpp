// Scale factors of the final blend: opposite bishops, rook endings, a lone queen, pawn count
// and the rook-pawn scaling function.
#include <gtest/gtest.h>

#include "EvalTestHelpers.h"
#include "eval/UnitEndgames.h"
#include "eval/UnitMaterial.h"
#include "eval/UnitPawns.h"
#include "frontend/GameRecord.h"

TEST(EndgameScaling, ScaleFactorWorkedFigures) {
    const struct {
        const char* Fen;
        int Strong;
        int Factor;
        const char* Why;
    } cases[] = {
        {"4k3/4b3/8/1P6/P7/8/2B5/4K3 w - - 0 1", WHITE, 26, "opposite bishops, two passers"},
        {"4k3/4b3/8/8/8/8/P1B5/4K3 w - - 0 1", WHITE, 22, "opposite bishops, one passer"},
        {"r3k3/4b3/8/8/8/8/PPB5/R3K3 w - - 0 1", WHITE, 22 + 3 * 5, "opposite bishops with rooks"},
        {"4k3/3b4/8/8/8/8/PPB5/4K3 w - - 0 1", WHITE, 50, "bishops of the same colour"},
        {"8/r5k1/6p1/7p/8/5PPP/8/R5K1 w - - 0 1", WHITE, 36, "rook ending on one wing"},
        {"8/r7/6p1/6kp/8/5PPP/8/R5K1 w - - 0 1", WHITE, 36, "weak king next to its pawn"},
        {"8/r7/4k1p1/7p/8/5PPP/8/R5K1 w - - 0 1", WHITE, 57, "weak king away from its pawns"},
        {"3rkb2/8/8/8/8/8/4P3/3QK3 w - - 0 1", WHITE, 40, "lone queen against rook and bishop"},
        {"3rk3/8/8/8/8/8/8/3QK3 w - - 0 1", WHITE, 37, "lone queen against a rook"},
        {"3rk3/8/8/8/8/8/8/R2RK3 w - - 0 1", WHITE, 36, "no pawns"},
        {"3rk3/8/8/8/8/8/PPPP4/3RK3 w - - 0 1", WHITE, 64, "four pawns"},
        {"3rk3/pp6/8/8/8/8/PPP5/3RK3 w - - 0 1", BLACK, 50, "strong side Black, two pawns"},
    };
    for (const auto& c : cases) {
        SetTestPosition(c.Fen);
        Game().ProbeMaterial();
        Game().ProbePawns();
        EXPECT_EQ(Game().SelectScaleFactor(c.Strong), c.Factor) << c.Why;
    }
}

TEST(EndgameScaling, EntryFactorOtherThan64IsUsedUnchanged) {
    // King, knight and bishop against king and bishop: the entry says 4, even though the
    // bishops are of opposite colours.
    SetTestPosition("4k1b1/8/8/8/8/8/8/2B1KN2 w - - 0 1");
    Game().ProbeMaterial();
    Game().ProbePawns();
    EXPECT_EQ(Game().SelectScaleFactor(WHITE), 4);
    EXPECT_EQ(Game().SelectScaleFactor(BLACK), 0);
}

TEST(EndgameScaling, LoneRookPawns) {
    const struct {
        const char* Fen;
        int White, Black;
    } cases[] = {
        // Black has no pawns in the first six, so its own function always answers 0.
        {"k7/8/8/P7/8/8/8/4K3 w - - 0 1", 0, 0},     // king in front of the pawn
        {"1k6/8/8/P7/8/8/8/4K3 w - - 0 1", 0, 0},    // on the adjacent file
        {"2k5/8/8/P7/8/8/8/4K3 w - - 0 1", 255, 0},  // too far away
        {"k7/8/8/P7/P7/8/8/4K3 w - - 0 1", 0, 0},    // doubled rook pawns are no better
        {"k7/8/8/8/8/8/P6P/4K3 w - - 0 1", 255, 0},  // pawns on both rook files
        {"7k/8/8/8/8/8/1P6/4K3 w - - 0 1", 255, 0},  // a knight pawn wins
        {"4k3/8/8/8/8/p7/8/1K6 w - - 0 1", 0, 0},    // Black's a-pawn, White king beside it
        {"4k3/8/8/8/8/p7/8/2K5 w - - 0 1", 0, 255},  // ... and too far away
    };
    for (const auto& c : cases) {
        SetTestPosition(c.Fen);
        EXPECT_EQ(ScaleLoneRookPawnsWhite(Game()), c.White) << c.Fen;
        EXPECT_EQ(ScaleLoneRookPawnsBlack(Game()), c.Black) << c.Fen;
    }
    // Through the blend: the endgame half of a drawn rook-pawn ending counts for nothing.
    SetTestPosition("k7/8/8/P7/8/8/8/4K3 w - - 0 1");
    Game().ProbeMaterial();
    Game().ProbePawns();
    EXPECT_EQ(Game().SelectScaleFactor(WHITE), 0);
}
