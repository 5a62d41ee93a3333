// The win/draw/loss model: how often a search score wins, draws or loses in the engine's own self-play
// games, given the material left on the board (fitted by tools/wdl/wdl.py; its README has the figures).
#pragma once

#include "core/UTypes.h"

// Per mille from the side to move's point of view; the three always add up to 1000.
struct TWdl {
    int Win;
    int Draw;
    int Loss;
};

// The material the model reads from a position: pawns 1, knights and bishops 3, rooks 5, queens 9, both
// colours.
int WdlMaterial(const TPosition& position);

// The estimate for a search score in the engine's units (not a mate score) from the side to move's
// point of view; network picks the constants fitted on games the network scored, whose scale differs.
TWdl WdlFromScore(int score, int material, bool network);
