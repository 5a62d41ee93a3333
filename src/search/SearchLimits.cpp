#include "search/SearchLimits.h"

#include <algorithm>

#include "core/Global_Functions.h"
#include "platform/Console.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/UnitHash.h"
#include "search/UnitSearch.h"

TSearchLimits SearchLimits;

namespace {

// Under a deadline the clock is read every 1024 nodes (about a millisecond). Every 16384 nodes is
// 15-20 ms, more than a fast game's whole optimum: each move overran it and the clock ran out. A search
// without a node budget reads its input as often, so that "stop" is answered at once also in a slow
// (debug or sanitizer) build.
constexpr int32_t QUICK_POLL_INTERVAL = 1023;

TInputHook InputHook = nullptr;

}  // namespace

void SetInputHook(TInputHook hook) { InputHook = hook; }

void PrepareSearch(TSearchWorker& w) {
    const TSearchLimits& limits = *w.Limits;
    w.NodeCount = 0;
    w.TbHits = 0;
    *w.Stop = false;
    w.Table->Age += 4;
    if (w.Table->Age > 255) w.Table->Age = 0;
    if (w.Standalone) w.ClockStartMs = MonotonicMs();
    else StartClock();
    w.PollInterval = static_cast<int32_t>(limits.NodeLimit & 16383);
    // A node budget keeps its own interval; every other search polls often (a ponder search must answer
    // "stop" and "ponderhit" as quickly as a timed one meets its deadline).
    const bool quick = limits.TimeLimit < NO_TIME_LIMIT || limits.Pondering || limits.NodeLimit >= NO_NODE_LIMIT;
    if (quick && w.PollInterval > QUICK_POLL_INTERVAL) w.PollInterval = QUICK_POLL_INTERVAL;
    w.PollCountdown = w.PollInterval;
}

void CheckLimits(TSearchWorker& w) {
    const uint64_t elapsed = w.SearchElapsedMs();
    if (w.Limits->TimeLimit < 0 || elapsed >= static_cast<uint64_t>(w.Limits->TimeLimit) ||
        w.SearchNodes() >= w.Limits->NodeLimit)
        *w.Stop = true;
}

void CheckLimits() { CheckLimits(MainWorker()); }

void PollInput(TSearchWorker& worker) {
    // The clock, the budgets and the input are the main thread's; a helper only reports its counts.
    if (!worker.IsMain()) {
        PublishCounters(worker);
        return;
    }
    CheckLimits(worker);
    // A stopped search only unwinds: what arrives now (an interface often sends its next position and go
    // right behind "stop") is for the main loop, and reading it here would lose it. A standalone search
    // reads no input.
    if (*worker.Stop || InputHook == nullptr || worker.Standalone) return;
    InputHook();
}

void Ponderhit() {
    if (!SearchLimits.Pondering) return;
    SearchLimits.Pondering = false;
    // The clock of the go counts from the go itself: time spent pondering the expected move is time saved.
    SearchLimits.TimeLimit = SearchLimits.PonderTimeLimit;
    SearchLimits.ExtendedTimeLimit = SearchLimits.PonderExtendedTimeLimit;
    SearchLimits.NormalTimeLimit = SearchLimits.PonderNormalTimeLimit;
}

void EndHold() { SearchLimits.Infinite = SearchLimits.Pondering = false; }

void WaitForStop() {
    if (InputHook == nullptr) return;
    // However the search ended (its own limit, a single move, the tables), the answer waits for the word
    // that releases it; what was read before the search ended has already cleared the hold.
    while (SearchLimits.Infinite || SearchLimits.Pondering) {
        StopSearch = false;
        InputHook();
        if (SearchLimits.Infinite || SearchLimits.Pondering) SleepMs(1);
    }
    StopSearch = true;
}
