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

// Each search thread has its own table (PAWN_TABLE_SIZE entries), current entry and counters.
extern constinit thread_local TPawnEntry* PawnTable;
// The entry of the position last probed; valid for the rest of that evaluation.
extern constinit thread_local TPawnEntry* CurrentPawnEntry;
// Number of pawn entries computed and shelters computed (probe misses), for tests and statistics.
extern constinit thread_local uint64_t PawnEntriesComputed;
extern constinit thread_local uint64_t SheltersComputed;

// Gives the calling thread (not the main thread) its own empty table.
void AttachThreadPawnTable();

void ProbePawns();
TScorePair EvaluatePawns(TPawnEntry& entry);
TScore KingShelter(int colour);
TScore CachedKingShelter(int colour);
