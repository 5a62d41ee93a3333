// What the search's own output takes from the front end: the design has the search write its info and
// bestmove lines, with the move text interfaces read and after the delays the settings give.
#pragma once

#include <cstdint>
#include <string>

#include "core/UTypes.h"

extern int32_t MIN_TIME_TO_SHOW_STATS;       // milliseconds before info depth lines are shown
extern int32_t MIN_TIME_TO_SHOW_MOVE_STATS;  // milliseconds before currmove lines are shown

// The move as coordinates with the promotion letter in lower case (e7e8q), as interfaces read it in
// bestmove and pv lines.
std::string MoveToUci(TMove move);
