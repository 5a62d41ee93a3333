// Time allotment under a game clock: optimum and maximum thinking time, and the three deadlines of
// SearchLimits that the `go` command derives from them.
#pragma once

#include <cstdint>

// Milliseconds kept back per move for communication (setting MOVE_OVERHEAD / option MoveOverhead, 0..1000).
extern int32_t MOVE_OVERHEAD;

// From the side to move's remaining time, increment and moves to go (0 = none) sets SearchLimits.TimeLimit
// (the optimum) and SearchLimits.ExtendedTimeLimit (the maximum); returns the maximum.
int32_t AllotTime(int32_t time, int32_t inc, int32_t movesToGo);

// The clock form of `go`: ClockTime, then the optimum and maximum from movetime (when not 0) or from
// AllotTime, then TimeLimit 0 when below MOVE_OVERHEAD, ExtendedTimeLimit capped by TimeLimit and
// NormalTimeLimit = TimeLimit.
void SetClockLimits(int32_t time, int32_t inc, int32_t movesToGo, int32_t moveTime);
