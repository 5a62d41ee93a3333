#include "frontend/Poll.h"

#include <cstdlib>

#include "frontend/Text.h"
#include "platform/Console.h"
#include "search/UnitSearch.h"

namespace {

// A search with no limit of its own (go infinite) would never end once nobody can send "stop".
bool SearchIsUnlimited() {
    return SearchLimits.TimeLimit >= NO_TIME_LIMIT && SearchLimits.NodeLimit >= NO_NODE_LIMIT &&
           SearchLimits.DepthLimit >= MAX_DEPTH;
}

}  // namespace

void ReadSearchInput() {
    const int n = InputAvailable();
    if (n == 0) {
        // Nor would a search that waits for "stop" or "ponderhit".
        const bool waits = SearchIsUnlimited() || SearchLimits.Infinite || SearchLimits.Pondering;
        if (waits && InputEnded()) StopSearch = true;
        return;
    }
    const std::string line = LowerAscii(ReadInputLine(n));
    if (line == "stop") {
        StopSearch = true;
        SearchLimits.NormalTimeLimit = SearchLimits.TimeLimit;
        SearchLimits.PollCountdown = 0;
    } else if (line == "ponderhit") {
        Ponderhit();
    } else if (line == "quit" || line == "q") {
        std::exit(0);
    } else if (line == "isready") {
        WriteLine("readyok");
    }
}
