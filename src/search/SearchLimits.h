// The limits of a search (time, nodes, depth), the poll that ends it when they are spent, and the hook
// through which the front end reads its input while a search runs.
#pragma once

#include <cstdint>

struct TSearchLimits {
    int32_t TimeLimit;
    int32_t ExtendedTimeLimit;
    int32_t NormalTimeLimit;
    int32_t HashAge;
    int32_t PollInterval;
    int32_t PollCountdown;
    uint64_t NodeCount;
    uint64_t NodeLimit;
    int32_t DepthLimit;
    int32_t ClockTime;
    bool SuiteMode;
};

extern TSearchLimits SearchLimits;

constexpr int32_t NO_TIME_LIMIT = 500000000;       // the time limit that stands for none (about 5.8 days)
constexpr uint64_t NO_NODE_LIMIT = 2147483647ULL;  // the node limit that stands for none
constexpr int32_t MAX_DEPTH = 128;                 // the deepest iteration; the depth limit that stands for none

// Resets the node count, ages the table, starts the clock and sets the poll interval.
void PrepareSearch();
// Sets StopSearch once the time or the node budget is spent; reads nothing.
void CheckLimits();
// Called by the search every PollInterval nodes: the limit check, then (while the search goes on)
// the input hook, if one is installed.
void PollInput();

// The front end's reader of stop, quit and isready during a search; none is installed by default,
// so a search run without it (the command-line benchmark, the tests) never reads standard input.
using TInputHook = void (*)();
void SetInputHook(TInputHook hook);
