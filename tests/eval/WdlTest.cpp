// The win/draw/loss model: per mille that add up, a symmetric and monotone curve, and draws that grow
// as the material goes.
#include <gtest/gtest.h>

#include "EvalTestHelpers.h"
#include "eval/Wdl.h"

#include "frontend/GameRecord.h"

TEST(Wdl, PerMilleAddUpAndTurnWithTheScore) {
    for (bool network : {false, true}) {
        for (int material = 0; material <= 100; material += 2) {
            TWdl previous = WdlFromScore(-40000, material, network);
            EXPECT_EQ(previous.Loss, 1000) << material;
            for (int score = -40000; score <= 40000; score += score > -2000 && score < 2000 ? 10 : 1000) {
                const TWdl w = WdlFromScore(score, material, network), mirror = WdlFromScore(-score, material, network);
                const char* set = network ? "network" : "hand-made";
                ASSERT_EQ(w.Win + w.Draw + w.Loss, 1000) << set << " " << score << " " << material;
                ASSERT_TRUE(w.Win >= 0 && w.Draw >= 0 && w.Loss >= 0) << set << " " << score << " " << material;
                EXPECT_EQ(w.Win, mirror.Loss) << set << " " << score << " " << material;
                EXPECT_GE(w.Win, previous.Win) << set << " " << score << " " << material;
                EXPECT_LE(w.Loss, previous.Loss) << set << " " << score << " " << material;
                previous = w;
            }
            EXPECT_EQ(previous.Win, 1000) << material;
            // At an even score a draw is the likeliest result, whatever the material.
            const TWdl even = WdlFromScore(0, material, network);
            EXPECT_TRUE(even.Draw > even.Win && even.Draw > even.Loss) << material;
        }
    }
}

TEST(Wdl, MaterialOfThePosition) {
    SetTestPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(WdlMaterial(Game().Position), 78);
    SetTestPosition("4k3/8/8/3r4/8/8/1P6/1B2K3 b - - 0 1");
    EXPECT_EQ(WdlMaterial(Game().Position), 9);
    // Fewer pieces, more draws.
    for (bool network : {false, true}) EXPECT_GT(WdlFromScore(0, 20, network).Draw, WdlFromScore(0, 70, network).Draw);
}
