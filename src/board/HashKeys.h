// Zobrist keys, loaded from the built-in table R11 at start-up.
#pragma once

#include "core/UTypes.h"

extern _hash PieceKeys[2][7][64];  // [colour][type 1..6][square]; type 0 unused
extern _hash EpKeys[64];
extern _hash CastlingKeys[16];
extern _hash MaterialKeys[2][6][11];  // [colour][type 1..5][count 0..10]; type 0 unused
extern _hash SideKey;

constexpr int HASH_KEY_WORDS = 959;
constexpr int MAX_MATERIAL_COUNT = 10;

void LoadHashKeys();
