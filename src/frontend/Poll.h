// The front end's side of the search's input poll: stop, quit and isready read while a search runs.
#pragma once

#include "search/SearchLimits.h"

// The input hook the program installs (SetInputHook) before its command loop.
void ReadSearchInput();
