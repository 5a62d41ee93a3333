// A limited playing strength: a node budget that grows with the rating, and a choice among the best lines
// that misjudges close moves at a low rating and never at the top.
#include <set>

#include "SearchFixture.h"
#include "search/Strength.h"

TEST(Strength, BudgetAndErrorFollowTheRating) {
    uint64_t lastBudget = 0;
    int32_t lastError = 1 << 30;
    for (int32_t elo = MIN_STRENGTH_ELO; elo <= MAX_STRENGTH_ELO; elo += 10) {
        // with an error the budget is shared by the lines to choose among: each line's share grows
        const uint64_t perLine = StrengthNodeBudget(elo) / (StrengthError(elo) > 0 ? STRENGTH_LINES : 1);
        EXPECT_GE(perLine, lastBudget) << elo;
        EXPECT_LE(StrengthError(elo), lastError) << elo;
        lastBudget = perLine;
        lastError = StrengthError(elo);
    }
    EXPECT_GT(StrengthError(MIN_STRENGTH_ELO), 0);
    EXPECT_GT(StrengthNodeBudget(2000), StrengthNodeBudget(1500));
    EXPECT_EQ(StrengthError(MAX_STRENGTH_ELO), 0);
    // ratings outside the range count as its ends
    EXPECT_EQ(StrengthNodeBudget(100), StrengthNodeBudget(MIN_STRENGTH_ELO));
    EXPECT_EQ(StrengthNodeBudget(5000), StrengthNodeBudget(MAX_STRENGTH_ELO));
}

TEST(Strength, CloseLinesAreSometimesChosenFarOnesNever) {
    struct Case {
        int32_t elo;
        std::vector<int32_t> scores;
        std::set<int> possible;  // the lines that may be chosen
        std::set<int> seen;      // lines that must come up at least once in 2000 choices
    };
    const int32_t error = StrengthError(MIN_STRENGTH_ELO);
    const Case cases[] = {
        {MAX_STRENGTH_ELO, {30, 29, 28, 27}, {0}, {0}},
        {MIN_STRENGTH_ELO, {30, 20, 10 - error, 0}, {0, 1, 3}, {0, 1, 3}},
        {MIN_STRENGTH_ELO, {MATE_SCORE - 2, 100, 90}, {0}, {0}},
        {MIN_STRENGTH_ELO, {15}, {0}, {0}},
        {1800, {0, -StrengthError(1800) / 2, -StrengthError(1800) - 1}, {0, 1}, {0, 1}},
    };
    for (const Case& c : cases) {
        std::set<int> chosen;
        for (int i = 0; i < 2000; i++)
            chosen.insert(ChooseStrengthLine(c.scores.data(), static_cast<int>(c.scores.size()), c.elo));
        for (int k : chosen) EXPECT_TRUE(c.possible.count(k)) << c.elo << ": line " << k;
        for (int k : c.seen) EXPECT_TRUE(chosen.count(k)) << c.elo << ": line " << k << " never chosen";
    }
}

class LimitedSearch : public SearchFixture {
  protected:
    void TearDown() override {
        LimitStrength = false;
        StrengthElo = MIN_STRENGTH_ELO;
        SearchFixture::TearDown();
    }
};

// The search keeps to the budget, answers with a legal move, and leaves the node limit as it found it.
TEST_F(LimitedSearch, SearchKeepsToTheBudget) {
    for (int32_t elo : {MIN_STRENGTH_ELO, 1600, 1800}) {
        Setup("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        LimitStrength = true;
        StrengthElo = elo;
        const std::vector<std::string> lines = Lines(Capture([] { RunSearch(); }));
        ASSERT_FALSE(lines.empty());
        // a node limit is checked every (limit mod 16384) nodes, so the count may run past it by that much
        EXPECT_LE(MainWorker().NodeCount, StrengthNodeBudget(elo) + 16384) << elo;
        EXPECT_EQ(SearchLimits.NodeLimit, NO_NODE_LIMIT) << elo;
        ASSERT_EQ(lines.back().rfind("bestmove ", 0), 0u);
        EXPECT_TRUE(IsLegalRootMove(lines.back().substr(9))) << lines.back();
        // no multipv field: only the line asked for is shown
        for (const std::string& line : lines) EXPECT_EQ(line.find("multipv"), std::string::npos) << line;
    }
}

// At the lowest rating the move is not always the best one; the queen that hangs is still taken.
TEST_F(LimitedSearch, LowRatingVariesCloseMovesOnly) {
    std::set<std::string> answers;
    for (int i = 0; i < 12; i++) {
        Setup(StartFen);
        LimitStrength = true;
        StrengthElo = MIN_STRENGTH_ELO;
        answers.insert(Lines(Capture([] { RunSearch(); })).back());
    }
    EXPECT_GT(answers.size(), 1u);
    for (int i = 0; i < 6; i++) {
        Setup("4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1");
        LimitStrength = true;
        StrengthElo = MIN_STRENGTH_ELO;
        EXPECT_EQ(Lines(Capture([] { RunSearch(); })).back(), "bestmove d1d5");
    }
}

// At the top of the scale nothing is held back: the search is the one of an unlimited engine.
TEST_F(LimitedSearch, TopOfTheScaleIsTheFullSearch) {
    auto nodesAtDepth = [](bool limited) {
        Setup("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        LimitStrength = limited;
        StrengthElo = MAX_STRENGTH_ELO;
        SearchLimits.DepthLimit = 8;
        Capture([] { RunSearch(); });
        return MainWorker().NodeCount;
    };
    EXPECT_EQ(nodesAtDepth(true), nodesAtDepth(false));
}
