// Move notation: coordinate text (e2e4, e7e8Q) and standard algebraic notation (Nf3, exd5, e8=Q+, O-O).
#pragma once

#include <string>

#include "core/UTypes.h"

class TBoard;
struct TPv;

// The move as coordinates with the promotion letter in lower case (e7e8q), as interfaces read it in
// bestmove and pv lines.
std::string MoveToUci(TMove move);
// The moves of the line in coordinates, each followed by a space, up to the first that is not legal on the
// board (which is left as it was).
std::string PvToText(TBoard& board, const TPv& line);

// From square, to square and, for a promotion, the piece letter in upper case (e7e8Q). Console texts use it.
std::string MoveToCoordinate(TMove move);

// Writes the SAN of the first n moves of the list into texts[0..n-1]. The list must hold exactly the legal
// moves of the current position. The position is unchanged afterwards.
void MovesToSan(const TMoveList& moves, int n, std::string texts[]);

// Matches the text against the SAN and coordinate texts of the legal moves (exact first, then case-blind);
// on a match plays the move, sets the root's repetition keys, records it and returns true.
bool ReadMove(const std::string& text);
