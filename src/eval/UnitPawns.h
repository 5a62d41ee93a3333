// Pawn structure: per-structure scores, passed pawns, pawn attack sets and the king shelter cache.
#pragma once

#include <cstdint>

#include "core/Global_Functions.h"
#include "eval/EvalTerms.h"

struct TPawnEntry {
    _hash Key;
    TScore PawnScore[2];         // each colour's structure score from its own side
    TScore Shelter[2];           // cached KingShelter
    int32_t ShelterCastling[2];  // castling rights (Castling & 3 / & 12) when Shelter was computed
    int32_t ShelterKingSq[2];    // king square when Shelter was computed; -1 = no valid shelter
    uint64_t Passed[2];
    uint64_t PawnAttackSet[2];
    uint64_t AttackSpan[2];  // squares the colour's pawns attack now or after advancing
    int32_t BlockedCount;    // pawn fronts blocked or doubly attacked, both colours
};

constexpr int PAWN_TABLE_SIZE = 1 << 17;
constexpr int PAWN_TABLE_MASK = PAWN_TABLE_SIZE - 1;

// The table, the current entry and the probe functions are the evaluator's (UnitEval.h).
