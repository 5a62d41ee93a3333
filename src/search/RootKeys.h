// The repetition keys around the root, reset by every position set-up: the design has the FEN reader
// clear them. This is all that the board sees of the search stack.
#pragma once

#include "core/UTypes.h"

// Clears the keys of plies -1 and 0 and gives ply 1 the key of the new position.
void ResetRootKeys(_hash rootKey);
