// The limits of a search (time, nodes, depth), the poll that ends it when they are spent, and the hook
// through which the front end reads its input while a search runs.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/UTypes.h"

class TSearchWorker;

constexpr int32_t MAX_DEPTH = MAX_PLY + 1;  // the deepest iteration; the depth limit that stands for none

constexpr int32_t NO_TIME_LIMIT = 500000000;       // the time limit that stands for none (about 5.8 days)
constexpr uint64_t NO_NODE_LIMIT = 2147483647ULL;  // the node limit that stands for none

// What `go` asks for, set by the front end before a search and shared by every search thread. The helpers
// only read it; the main thread alone moves its clock during the search (TimeLimit between the normal and
// the extended deadline, the ponder deadlines at "ponderhit"). The counters are each worker's own.
struct TSearchLimits {
    int32_t TimeLimit = NO_TIME_LIMIT;  // the deadline in force (milliseconds after the search start)
    int32_t ExtendedTimeLimit = NO_TIME_LIMIT;
    int32_t NormalTimeLimit = NO_TIME_LIMIT;
    uint64_t NodeLimit = NO_NODE_LIMIT;
    int32_t DepthLimit = MAX_DEPTH;
    int32_t ClockTime = 0;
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

extern TSearchLimits SearchLimits;
// Shared by all search threads: the search must unwind at once.
extern std::atomic<bool> StopSearch;

// Resets the worker's counters, ages the table, starts the clock and sets the worker's poll interval.
void PrepareSearch(TSearchWorker& worker);
// Sets the worker's stop flag once its time or node budget is spent; reads nothing.
void CheckLimits(TSearchWorker& worker);
// The same for the main worker.
void CheckLimits();
// Called by the search every PollInterval nodes: in the main worker the limit check, then (while the search
// goes on) the input hook, if one is installed; a helper publishes its counters.
void PollInput(TSearchWorker& worker);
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
