// Piece-square tables (material plus placement), loaded from the built-in table R17 into the board's
// table (board/PieceSquare.h), whose sums the board keeps.
#pragma once

#include "board/PieceSquare.h"
#include "core/UTypes.h"

constexpr int PSQ_WORDS = 208;

void LoadPsqTables();
