// The limits of a search (time, nodes, depth), the poll that ends it when they are spent, and the hook
// through which the front end reads its input while a search runs.
#pragma once

#include <cstdint>

#include "core/UTypes.h"

struct TSearchLimits {
    int32_t TimeLimit;
    int32_t ExtendedTimeLimit;
    int32_t NormalTimeLimit;
    int32_t HashAge;
    int32_t PollInterval;
    int32_t PollCountdown;
    uint64_t NodeCount;
    uint64_t TbHits;  // tablebase probes that answered
    uint64_t NodeLimit;
    int32_t DepthLimit;
    int32_t ClockTime;
    bool SuiteMode;
    uint64_t SoftNodeLimit = 0;  // no new iteration once this many nodes are searched; 0 = no such limit
    // The arguments of one `go` beyond depth, nodes and time; RunSearch clears them when it is done.
    bool Infinite = false;                // hold bestmove until "stop", even when the search ends by itself
    bool Pondering = false;               // no deadline until "ponderhit"; bestmove waits for it or "stop"
    int32_t PonderTimeLimit = 0;          // the clock's three deadlines, put in force at "ponderhit"
    int32_t PonderExtendedTimeLimit = 0;  //   counted from that moment
    int32_t PonderNormalTimeLimit = 0;
    int32_t MateLimit = 0;        // stop once a mate in this many moves or fewer is found; 0 = no such limit
    int32_t SearchMoveCount = 0;  // root moves restricted to SearchMoves[0..count-1]; 0 = all moves
    TMove SearchMoves[MAX_MOVES] = {};
};

// Each search thread has its own copy: its node counter and poll countdown; a helper thread copies
// the main thread's limits and table age at the start of each search and only counts nodes in it.
extern constinit thread_local TSearchLimits SearchLimits;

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
// "ponderhit": the ponder search becomes a normal one, its clock deadlines counted from the go.
void Ponderhit();
// "stop" or the end of input: an "infinite" or "ponder" search no longer holds its answer back.
void EndHold();
// After the search under "infinite" or "ponder", however it ended: keeps reading input through the hook
// until "stop", "ponderhit" (when pondering) or the end of input, so that bestmove comes only when the
// interface expects it. Without a hook nobody can send them, and it returns at once.
void WaitForStop();

// The front end's reader of stop, quit and isready during a search; none is installed by default,
// so a search run without it (the command-line benchmark, the tests) never reads standard input.
using TInputHook = void (*)();
void SetInputHook(TInputHook hook);
