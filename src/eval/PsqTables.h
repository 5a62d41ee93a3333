// Piece-square tables (material plus placement), loaded from the built-in table R17. The board keeps the
// position's sums of them in make/unmake and the FEN set-up (the design ties them): this header is all
// that the board sees of the evaluation.
#pragma once

#include "core/UTypes.h"

// [piece code 0..15][square]; white rows 1..6, black rows 9..14 (mirrored, negated); others zero.
extern TScore PsqTables[16][64];

constexpr int PSQ_WORDS = 208;

void LoadPsqTables();
// Sums of the midgame and endgame halves over every piece of the global position.
void ComputePsqSums(int& mg, int& eg);
