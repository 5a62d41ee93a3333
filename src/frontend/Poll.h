// The front end's side of the search's input poll: stop, ponderhit, quit and isready read while a search runs
// (or waits for stop).
#pragma once

#include <string>
#include <vector>

#include "search/SearchLimits.h"

// The input hook the program installs (SetInputHook) before its command loop.
void ReadSearchInput();

// The setoption lines that arrived during the last search (in their order), to be run after it.
std::vector<std::string> TakeDeferredOptions();

// While a command-line command runs, more commands are waiting for its answer, so the end of standard input
// does not end a search that has a limit of its own (one under "infinite" or "ponder" still ends there).
void SetCommandLineRunning(bool running);
