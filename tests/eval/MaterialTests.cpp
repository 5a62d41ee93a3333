// Material hash: phase, imbalance, pawnless scale factors, scaling functions and the
// recognised endgames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "EvalTestHelpers.h"
#include "eval/UnitEndgames.h"
#include "eval/UnitMaterial.h"
#include "frontend/GameRecord.h"

TEST(Material, PhaseBoundaries) {
    const struct {
        int Npm, Phase;
    } cases[] = {
        {0, 0}, {3915, 0}, {3916, 0}, {9586, 63}, {9587, 64}, {15257, 127}, {15258, 128}, {16604, 128},
    };
    for (const auto& c : cases) EXPECT_EQ(PhaseOf(c.Npm), c.Phase) << c.Npm;
    SetTestPosition(StartFen);
    Game().ProbeMaterial();
    EXPECT_EQ(Game().CurrentMaterialEntry->Phase, 128);
}

TEST(Material, ImbalanceWorkedFigures) {
    const struct {
        const char* Fen;
        int Imbalance;
    } cases[] = {
        {StartFen, 0},
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 84},  // (1431 + 2 x (-24 x 2 + 6)) / 16
        {"2b1kb2/8/8/8/8/8/8/4K3 w - - 0 1", -84},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", -59 / 16},  // a lone knight: -59 / 16 = -3
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 35 / 16},   // a lone pawn: 35 / 16 = 2
    };
    for (const auto& c : cases) {
        SetTestPosition(c.Fen);
        EXPECT_EQ(Game().MaterialImbalance(), c.Imbalance) << c.Fen;
        Game().ProbeMaterial();
        EXPECT_EQ(Game().CurrentMaterialEntry->Imbalance, c.Imbalance) << c.Fen;
    }
}

TEST(Material, PawnlessScaleFactorsAndScalingFunctions) {
    const struct {
        const char* Fen;
        int WhiteFactor, BlackFactor;
        bool WhiteFn, BlackFn;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/2B1KN2 w - - 0 1", 64, 0, false, false},     // KBN v K: edge too large
        {"4k1b1/8/8/8/8/8/8/2B1KN2 w - - 0 1", 4, 0, false, false},    // KBN v KB
        {"4k3/4p3/8/8/8/8/8/4KN2 w - - 0 1", 0, 64, false, false},     // KN v KP
        {"4k1r1/8/8/8/8/8/8/2B1KR2 w - - 0 1", 14, 14, false, false},  // KRB v KR
        {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", 64, 0, true, false},       // pawns v bare king
        {"4k3/pp6/8/8/8/8/8/4K3 w - - 0 1", 0, 64, false, true},
        {"4k3/p7/8/8/8/8/P7/4K3 w - - 0 1", 64, 64, false, false},  // both sides with pawns
    };
    for (const auto& c : cases) {
        SetTestPosition(c.Fen);
        Game().ProbeMaterial();
        const TMaterialEntry& e = *Game().CurrentMaterialEntry;
        EXPECT_EQ(e.ScaleFactor[WHITE], c.WhiteFactor) << c.Fen;
        EXPECT_EQ(e.ScaleFactor[BLACK], c.BlackFactor) << c.Fen;
        EXPECT_EQ(e.ScalingFn[WHITE] != nullptr, c.WhiteFn) << c.Fen;
        EXPECT_EQ(e.ScalingFn[BLACK] != nullptr, c.BlackFn) << c.Fen;
    }
}

// Recognised endgames carry their evaluator as a marker, and their imbalance and scaling are
// computed like for any other material, so nothing depends on what the slot held before.
TEST(Material, RecognisedEndgamesAreMarkedAndFullyComputed) {
    const struct {
        const char* Fen;
        TEndgameEvaluator Evaluator;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4KR2 w - - 0 1", EvaluateKXK},    {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", EvaluateKXK},
        {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", EvaluateKXK},    {"4k3/8/8/8/8/8/8/2B1KN2 w - - 0 1", EvaluateKBNK},
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", EvaluateKNNK}, {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", EvaluateKPK},
        {"4k3/4p3/8/8/8/8/8/4KR2 w - - 0 1", EvaluateKRKP}, {"4kb2/8/8/8/8/8/8/4KR2 w - - 0 1", EvaluateKRKB},
        {"4kn2/8/8/8/8/8/8/4KR2 w - - 0 1", EvaluateKRKN},  {"4k3/4p3/8/8/8/8/8/3QK3 w - - 0 1", EvaluateKQKP},
        {"4kr2/8/8/8/8/8/8/3QK3 w - - 0 1", EvaluateKQKR},  {"4k3/4p3/8/8/8/8/8/1N2KN2 w - - 0 1", EvaluateKNNKP},
        {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", nullptr},  // two bishops are not recognised
        {"4k3/8/8/8/8/8/4PP2/4K3 w - - 0 1", nullptr},
    };
    for (const auto& c : cases) {
        SetTestPosition(c.Fen);
        // Poison the slot so that anything left over from it would show.
        TMaterialEntry& slot = Game().MaterialTable[Game().Position.MaterialKey & MATERIAL_TABLE_MASK];
        slot.Key = Game().Position.MaterialKey ^ 0x10000;
        slot.Imbalance = 1234;
        Game().ProbeMaterial();
        EXPECT_EQ(Game().CurrentMaterialEntry->Evaluator, c.Evaluator) << c.Fen;
        EXPECT_EQ(Game().CurrentMaterialEntry->Imbalance, Game().MaterialImbalance()) << c.Fen;
    }
    // King and rook against king and bishop is drawish: the pawnless rule applies to it too.
    SetTestPosition("4kb2/8/8/8/8/8/8/4KR2 w - - 0 1");
    Game().ProbeMaterial();
    EXPECT_EQ(Game().CurrentMaterialEntry->ScaleFactor[WHITE], 4);
    // King and pawn against king gets the rook-pawn scaling function.
    SetTestPosition("k7/8/8/P7/8/8/8/4K3 w - - 0 1");
    Game().ProbeMaterial();
    EXPECT_NE(Game().CurrentMaterialEntry->ScalingFn[WHITE], nullptr);
}

// Every material the FEN reader accepts (promoted pieces no more than the missing pawns) keeps
// its imbalance inside the bound, so the clamp into the 16-bit field never changes a value.
TEST(Material, SlowReachableImbalanceStaysInsideTheBound) {
    struct TSide {
        int Counts[6];
    };
    std::vector<TSide> sides;
    for (int p = 0; p <= 8; ++p)
        for (int n = 0; n <= 10; ++n)
            for (int b = 0; b <= 10; ++b)
                for (int r = 0; r <= 10; ++r)
                    for (int q = 0; q <= 9; ++q) {
                        const int promoted =
                            std::max(0, n - 2) + std::max(0, b - 2) + std::max(0, r - 2) + std::max(0, q - 1);
                        if (promoted <= 8 - p) sides.push_back({{b >= 2 ? 1 : 0, p, n, b, r, q}});
                    }
    int worst = 0;
    for (const TSide& w : sides)
        for (const TSide& k : sides) {
            int counts[2][6];
            std::copy(w.Counts, w.Counts + 6, counts[WHITE]);
            std::copy(k.Counts, k.Counts + 6, counts[BLACK]);
            worst = std::max(worst, std::abs(ImbalanceOf(counts, WHITE) - ImbalanceOf(counts, BLACK)) / 16);
        }
    EXPECT_LE(worst, MAX_IMBALANCE);
}

TEST(MaterialHash, HitsReturnTheSameEntryWithoutRecomputing) {
    SetTestPosition("r1bqkb1r/pp3ppp/2n1pn2/2pp4/3P4/2P1PN2/PP1N1PPP/R1BQKB1R w KQkq - 0 1");
    Game().ProbeMaterial();
    const TMaterialEntry first = *Game().CurrentMaterialEntry;
    const uint64_t computed = Game().MaterialEntriesComputed;
    // Same material, pieces elsewhere.
    SetTestPosition("r1bqkb1r/pp3ppp/2n1p3/2pp1n2/3P4/2P1P3/PP1N1PPP/R1BQKBNR b KQkq - 0 1");
    Game().ProbeMaterial();
    EXPECT_EQ(Game().MaterialEntriesComputed, computed);
    EXPECT_EQ(Game().CurrentMaterialEntry->Imbalance, first.Imbalance);
    EXPECT_EQ(Game().CurrentMaterialEntry->Phase, first.Phase);
    EXPECT_EQ(Game().CurrentMaterialEntry->ScaleFactor[WHITE], first.ScaleFactor[WHITE]);
    // Other material: a new entry (its slot emptied first, as earlier tests may have filled it).
    SetTestPosition("r1bqkb1r/pp3ppp/2n1p3/2pp4/3P4/2P1P3/PP1N1PPP/R1BQKBNR b KQkq - 0 1");
    Game().MaterialTable[Game().Position.MaterialKey & MATERIAL_TABLE_MASK].Key = ~Game().Position.MaterialKey;
    Game().ProbeMaterial();
    EXPECT_EQ(Game().MaterialEntriesComputed, computed + 1);
}
