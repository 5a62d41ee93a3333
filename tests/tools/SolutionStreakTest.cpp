// The test suite's early stop: a solution must be the reported best move of successive iteration depths.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/Settings.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/UnitSearch.h"
#include "tools/UnitTest.h"

namespace {

// Feeds CheckSolutionStreak made-up depth and move reports without running a search, and watches
// when it sets StopSearch. All input and output passes through globals: the solution list, the
// streak and its depth, the main worker's last report and the required number of iterations. Each
// case therefore resets them before its first report, and the test puts the shared settings back
// at the end.
const TMove A = MakeMoveCode(12, 28);  // e2e4, a solution
const TMove B = MakeMoveCode(6, 21);   // g1f3, the other solution
const TMove X = MakeMoveCode(11, 27);  // d2d4, no solution

struct TReport {
    int Depth;
    TMove Move;
};

struct TStreakCase {
    const char* Name;
    int Iterations;
    std::vector<TReport> Reports;
    int StopsAfter;  // index of the report that sets StopSearch, -1 for none
    int FinalStreak;
};

TEST(SolutionStreak, StopsAfterEnoughSuccessiveSolvedDepths) {
    // In "a repeated depth cannot reset" the streak goes 1 at depth 7, stays 1 when X is reported
    // for depth 7 again, and reaches 2 at depth 8, one short of the 3 needed.
    const TStreakCase cases[] = {
        {"three depths in a row", 3, {{7, A}, {8, A}, {9, A}}, 2, 3},
        {"either solution counts", 3, {{7, A}, {8, B}, {9, A}}, 2, 3},
        {"another move resets", 3, {{7, A}, {8, X}, {9, A}, {10, A}}, -1, 2},
        {"reset then three more", 3, {{7, A}, {8, X}, {9, A}, {10, A}, {11, A}}, 4, 3},
        {"a depth counts once", 3, {{7, A}, {7, A}, {7, A}, {8, A}}, -1, 2},
        {"a repeated depth cannot reset", 3, {{7, A}, {7, X}, {8, A}}, -1, 2},
        {"one iteration is enough", 1, {{1, A}}, 0, 1},
        {"never solved", 2, {{1, X}, {2, X}, {3, X}}, -1, 0},
    };
    const int savedIterations = TESTSUITE_ITERATIONS;
    for (const TStreakCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TESTSUITE_ITERATIONS = c.Iterations;
        SuiteSolutions[0] = A;
        SuiteSolutions[1] = B;
        SuiteSolutionCount = 2;
        SuiteStreak = 0;
        // Depth 0 matches no report, so the first one of a case is not taken for a repeat of the
        // previous case's last depth.
        SuiteStreakDepth = 0;
        StopSearch = false;
        int stoppedAt = -1;
        for (size_t i = 0; i < c.Reports.size(); i++) {
            MainWorker().LastInfoDepth = c.Reports[i].Depth;
            MainWorker().LastInfoMove = c.Reports[i].Move;
            CheckSolutionStreak();
            // Keeps the index of the first stop only, since StopSearch stays set until the next
            // case clears it.
            if (StopSearch && stoppedAt < 0) stoppedAt = static_cast<int>(i);
        }
        EXPECT_EQ(stoppedAt, c.StopsAfter);
        EXPECT_EQ(SuiteStreak, c.FinalStreak);
    }
    // The checks above are EXPECTs, which do not leave the test on failure, so this clean-up is
    // still reached.
    TESTSUITE_ITERATIONS = savedIterations;
    SuiteSolutionCount = 0;
    StopSearch = false;
}

}  // namespace
