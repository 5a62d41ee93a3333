// Emptying the game record, which every position set-up does: the design has the FEN set-up clear it.
// This is all that the board sees of the front end.
#pragma once

// Empties the record (position set-up, new game).
void ClearGameRecord();
