// The front end's side of the search's input poll: stop, ponderhit, quit and isready read while a search runs
// (or waits for stop).
#pragma once

#include "search/SearchLimits.h"

// The input hook the program installs (SetInputHook) before its command loop.
void ReadSearchInput();
