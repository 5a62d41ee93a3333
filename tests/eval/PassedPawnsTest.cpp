// Passed pawns: rank bonus, king distances, freedom to advance, blocked passers.
#include <gtest/gtest.h>

#include "EvalTermsTestUtil.h"

#include "frontend/GameRecord.h"

namespace {

TEST(PassedPawns, WorkedScores) {
    struct Case {
        const char* fen;
        std::pair<int, int> white;
    } cases[] = {
        // On a2: the rank bonus and nothing else.
        {"7k/8/8/8/8/8/P7/K7 w - - 0 1", {10, 28}},
        // d6 with a free path: bonus (168, 177), freedom 35 x 12 = 420 on both halves, file
        // penalty (33, 24); kings five or more steps away: +12 x (23 - 10) and -12 x 5 endgame.
        {"8/8/3P4/8/8/8/8/K6k w - - 0 1", {168 + 420 - 33, 177 + 420 - 24 + 156 - 60}},
        // A rook behind it adds 5 to the freedom factor: 480.
        {"8/8/3P4/8/8/8/3R4/K6k w - - 0 1", {168 + 480 - 33, 177 + 480 - 24 + 156 - 60}},
        // The h4 bishop covers e7 and d8 but not d7: factor 9.
        {"8/8/3P4/8/7b/8/8/K6k w - - 0 1", {168 + 108 - 33, 177 + 108 - 24 + 156 - 60}},
        // The a6 bishop covers only c8, off the pawn's path: factor 20.
        {"8/8/b2P4/8/8/8/8/K6k w - - 0 1", {168 + 240 - 33, 177 + 240 - 24 + 156 - 60}},
        // An enemy rook behind the pawn covers the whole span: factor 0.
        {"8/8/3P4/8/8/8/K7/3r3k w - - 0 1", {168 - 33, 177 - 24 + 156 - 60}},
        // On the seventh rank there is no second-square king term: 17 x 13 and freedom 35 x 17.
        {"8/3P4/8/8/8/8/8/K6k w - - 0 1", {276 + 595 - 33, 260 + 595 - 24 + 221}},
        // Blocked on a5 but escorted by b4 (b5 is free): rank bonus and king terms only.
        {"7k/8/p7/P7/1P6/8/8/K7 w - - 0 1", {62, 72 + 91 - 35}},
        // A black knight on b5 takes the escort square: the blocked passer scores nothing.
        {"7k/8/p7/Pn6/1P6/8/8/K7 w - - 0 1", {0, 0}},
    };
    for (const Case& c : cases) {
        PrepareTerms(c.fen);
        EXPECT_EQ(Halves(Game().EvaluatePassedPawns().White), c.white) << c.fen;
    }
}

TEST(PassedPawns, DistantKingsCountAsFiveSteps) {
    // The black king on h1 (six steps from d7) and on h2 (five steps) give the same score.
    PrepareTerms("8/8/3P4/8/8/8/8/K6k w - - 0 1");
    const TScore far = Game().EvaluatePassedPawns().White;
    PrepareTerms("8/8/3P4/8/8/8/7k/K7 w - - 0 1");
    EXPECT_EQ(Halves(Game().EvaluatePassedPawns().White), Halves(far));
}

}  // namespace
