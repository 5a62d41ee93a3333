// Time allotment: optimum and maximum from the clock, and the deadlines the clock form of `go` derives.
#include <gtest/gtest.h>

#include <climits>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "frontend/TimeControl.h"
#include "search/SearchLimits.h"

namespace {

struct ClockGuard {
    int32_t savedPly = Game().Position.GamePly;
    int32_t savedOverhead = MOVE_OVERHEAD;
    TSearchLimits savedLimits = SearchLimits;
    ~ClockGuard() {
        Game().Position.GamePly = savedPly;
        MOVE_OVERHEAD = savedOverhead;
        SearchLimits = savedLimits;
    }
};

struct AllotCase {
    int32_t time, inc, movesToGo, gamePly, overhead;
    int32_t optimum, maximum;
};

}  // namespace

TEST(AllotTime, OptimumAndMaximum) {
    const AllotCase cases[] = {
        // 60 s, no increment, game start: about 1.7 % of 60000 - 52, maximum about 4.2 times that
        {60000, 0, 0, 2, 1, 1016, 4233},
        // 100 ms at ply 60: timeLeft 48
        {100, 0, 0, 60, 1, 2, 14},
        // products of exactly x.5 round to the even neighbour: 4.5 -> 4, 22.5 -> 22
        {102, 0, 0, 6, 1, 1, 4},
        {302, 0, 0, 6, 1, 5, 22},
        // moves to go: spread over the moves, maximum 1.5 + 0.11 per move
        {10000, 0, 20, 2, 1, 407, 1506},
        // more than 50 moves to go count as 50
        {10000, 0, 80, 2, 1, 162, 1021},
        {10000, 0, 50, 2, 1, 162, 1021},
        // the increment enlarges the horizon; the maximum reaches its cap of 7 at ply 36
        {5000, 100, 0, 40, 1, 337, 2359},
        // the overhead eats all the time: timeLeft is 1 and the optimum rounds to 0
        {1000, 0, 0, 2, 30, 0, 0},
        // a large increment on a small clock: the optimum is capped at 20 % of the clock itself, the
        // maximum at 80 % of it less the overhead
        {100, 1000, 0, 2, 1, 20, 79},
        // one move to go: capped at 80 % of the clock, the maximum 1 ms below that
        {5000, 0, 1, 2, 1, 4000, 3999},
    };
    ClockGuard guard;
    for (const AllotCase& c : cases) {
        Game().Position.GamePly = c.gamePly;
        MOVE_OVERHEAD = c.overhead;
        int32_t maximum = AllotTime(c.time, c.inc, c.movesToGo);
        SCOPED_TRACE(testing::Message() << "time " << c.time << " inc " << c.inc << " mtg " << c.movesToGo);
        EXPECT_EQ(SearchLimits.TimeLimit, c.optimum);
        EXPECT_EQ(SearchLimits.ExtendedTimeLimit, c.maximum);
        EXPECT_EQ(maximum, c.maximum);
    }
}

struct GoCase {
    int32_t time, inc, movesToGo, moveTime, gamePly, overhead;
    int32_t timeLimit, extended, clock;
};

TEST(AllotTime, ClockFormOfGoSetsThreeDeadlines) {
    const GoCase cases[] = {
        // the maximum exceeds the optimum, so all three deadlines are the optimum
        {60000, 0, 0, 0, 2, 1, 1016, 1016, 60000},
        {100, 0, 0, 0, 60, 1, 2, 2, 100},
        // the maximum below the optimum: the deadlines differ and the search may switch between them
        {5000, 0, 1, 0, 2, 1, 4000, 3999, 5000},
        // a fixed move time bypasses the allotment
        {60000, 0, 0, 1000, 2, 1, 1000, 1000, 1000},
        // an optimum below the overhead means: stop at the first poll
        {100, 0, 0, 0, 60, 3, 0, 0, 100},
        {50, 0, 0, 0, 2, 0, 1, 1, 50},
        // a flagged (negative) clock still gives a search that stops at once
        {-500, 0, 0, 0, 2, 1, 0, -417, -500},
    };
    ClockGuard guard;
    for (const GoCase& c : cases) {
        Game().Position.GamePly = c.gamePly;
        MOVE_OVERHEAD = c.overhead;
        SetClockLimits(c.time, c.inc, c.movesToGo, c.moveTime);
        SCOPED_TRACE(testing::Message() << "time " << c.time << " movetime " << c.moveTime << " overhead "
                                        << c.overhead);
        EXPECT_EQ(SearchLimits.TimeLimit, c.timeLimit);
        EXPECT_EQ(SearchLimits.ExtendedTimeLimit, c.extended);
        EXPECT_EQ(SearchLimits.NormalTimeLimit, c.timeLimit);
        EXPECT_EQ(SearchLimits.ClockTime, c.clock);
        EXPECT_LE(SearchLimits.ExtendedTimeLimit, SearchLimits.TimeLimit);
    }
}

TEST(AllotTime, ExtremeClockValuesStayInRange) {
    ClockGuard guard;
    Game().Position.GamePly = 2;
    MOVE_OVERHEAD = 1000;
    const int32_t values[] = {INT32_MIN, -1, 0, 1, 1000, INT32_MAX};
    for (int32_t time : values)
        for (int32_t inc : values)
            for (int32_t mtg : {INT32_MIN, -3, 0, 1, 50, INT32_MAX}) {
                SetClockLimits(time, inc, mtg, 0);
                // never more than the clock holds; non-positive clocks never give a positive deadline
                if (time > 0) {
                    EXPECT_GE(SearchLimits.TimeLimit, 0);
                    EXPECT_LE(SearchLimits.TimeLimit, time);
                } else {
                    EXPECT_EQ(SearchLimits.TimeLimit, 0);
                }
                EXPECT_LE(SearchLimits.ExtendedTimeLimit, SearchLimits.TimeLimit);
            }
}
