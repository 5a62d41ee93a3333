#include "frontend/Poll.h"

#include <cstdlib>

#include "frontend/Text.h"
#include "platform/Console.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/UnitSearch.h"

namespace {

std::vector<std::string> DeferredOptions;
bool CommandLineRunning = false;

}  // namespace

void SetCommandLineRunning(bool running) { CommandLineRunning = running; }

std::vector<std::string> TakeDeferredOptions() {
    std::vector<std::string> options;
    options.swap(DeferredOptions);
    return options;
}

void ReadSearchInput() {
    // Every complete line already waiting is handled now, so that a backlog cannot hold a "stop" back. After
    // "stop" nothing more is read: what follows it (often the next position and go) is for the main loop.
    for (int n = InputAvailable(); n > 0 && !StopSearch; n = InputAvailable()) {
        const std::string original = ReadInputLine(n);
        const std::string line = LowerAscii(original);
        if (line == "stop") {
            StopSearch = true;
            EndHold();
            SearchLimits.NormalTimeLimit = SearchLimits.TimeLimit;
            MainWorker().PollCountdown = 0;
        } else if (line == "ponderhit") {
            Ponderhit();
        } else if (line == "quit" || line == "q") {
            StopHelpers();
            std::exit(0);
        } else if (line.rfind("setoption ", 0) == 0) {
            DeferredOptions.push_back(original);
        } else if (line == "isready") {
            WriteLine("readyok");
        }
    }
    // Once the input has ended nobody is left to wait for the answer: any search ends now (also one that
    // waits for "stop" or "ponderhit"), and with it the program; the commands of the command line wait for
    // a search that ends by its own limit.
    const bool waitsForStop = SearchLimits.Infinite || SearchLimits.Pondering;
    if (!StopSearch && InputEnded() && (!CommandLineRunning || waitsForStop)) {
        StopSearch = true;
        EndHold();
    }
}
