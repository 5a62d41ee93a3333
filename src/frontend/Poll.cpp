#include "frontend/Poll.h"

#include <cstdlib>

#include "core/Global_Functions.h"
#include "frontend/Text.h"
#include "platform/Console.h"
#include "search/UnitSearch.h"

TSearchLimits SearchLimits = {0, 0, 0, 0, 16383, 16383, 0, 2147483647ULL, 128, 0, false};

namespace {

// The value that stands for "no time limit" (about 5.8 days).
constexpr int32_t NO_TIME_LIMIT = 500000000;

// Under a deadline the clock is read every 1024 nodes (about a millisecond). Every 16384 nodes is
// 15-20 ms, more than a fast game's whole optimum: each move overran it and the clock ran out.
constexpr int32_t TIMED_POLL_INTERVAL = 1023;

// A search with no limit of its own (go infinite) would never end once nobody can send "stop".
bool SearchIsUnlimited() {
    return SearchLimits.TimeLimit >= NO_TIME_LIMIT && SearchLimits.NodeLimit >= 2147483647ULL &&
           SearchLimits.DepthLimit >= 128;
}

}  // namespace

void PrepareSearch() {
    SearchLimits.NodeCount = 0;
    StopSearch = false;
    SearchLimits.HashAge += 4;
    if (SearchLimits.HashAge > 255) SearchLimits.HashAge = 0;
    StartClock();
    SearchLimits.PollInterval = static_cast<int32_t>(SearchLimits.NodeLimit & 16383);
    if (SearchLimits.TimeLimit < NO_TIME_LIMIT && SearchLimits.PollInterval > TIMED_POLL_INTERVAL)
        SearchLimits.PollInterval = TIMED_POLL_INTERVAL;
    SearchLimits.PollCountdown = SearchLimits.PollInterval;
}

void PollInput() {
    const uint64_t elapsed = ElapsedMs();
    if (SearchLimits.TimeLimit < 0 || elapsed >= static_cast<uint64_t>(SearchLimits.TimeLimit) ||
        SearchLimits.NodeCount >= SearchLimits.NodeLimit)
        StopSearch = true;
    // A stopped search only unwinds: what arrives now (an interface often sends its next position and go
    // right behind "stop") is for the main loop, and reading it here would lose it.
    if (StopSearch) return;

    const int n = InputAvailable();
    if (n == 0) {
        if (SearchIsUnlimited() && InputEnded()) StopSearch = true;
        return;
    }
    const std::string line = LowerAscii(ReadInputLine(n));
    if (line == "stop") {
        StopSearch = true;
        SearchLimits.NormalTimeLimit = SearchLimits.TimeLimit;
        SearchLimits.PollCountdown = 0;
    } else if (line == "quit" || line == "q") {
        std::exit(0);
    } else if (line == "isready") {
        WriteLine("readyok");
    }
}
