// The piece-square table (material plus placement) whose sums the board keeps in make/unmake and the FEN
// set-up. The board owns the storage so that it reads nothing above it; the evaluation fills it at
// start-up (LoadPsqTables) and scores with it.
#pragma once

#include "core/UTypes.h"

// [piece code 0..15][square]; white rows 1..6, black rows 9..14 (mirrored, negated); others zero.
extern TScore PsqTables[16][64];
