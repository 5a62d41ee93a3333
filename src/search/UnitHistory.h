// Move ordering: history statistics, the per-ply search stack and the three staged move pickers.
//
// Move-list headroom: NextMove fills generated moves from index 0 upwards and parks losing captures
// from index 255 downwards (the k-th at 256 - k). The parked moves come from the node's own capture
// generation and stay there while its quiet moves are generated from index 0, so the pickers need
// captures + quiets (the node's pseudo-legal moves) <= MAX_MOVES at every node, and nothing more:
// no reserve beyond the generators' own output. Evasions and quiet checks use the list alone.
#pragma once

#include <cstdint>

#include "core/UTypes.h"

constexpr int MIN_STACK_PLY = -4;
constexpr int MAX_STACK_PLY = MAX_PLY + 4;  // the search writes the killers of ply MAX_PLY + 2; two spare

// One 16 x 64 sub-table of the continuation history: [piece][to].
using TContHistRow = int32_t[64];

struct TPlyInfo {
    int32_t Stage;
    int32_t MoveCount;
    int32_t PickIndex;
    int32_t BadCaptureCount;
    int32_t LastQuietScore;
    _hash PositionKey;
    int32_t StaticEval;
    _hash EvalKey;
    TMove CurrentMove;
    TContHistRow* ContHist;  // ContinuationHistory[piece][to] of CurrentMove, or the neutral sub-table
    int32_t MoveNumber;
};

// Indexed by ply from MIN_STACK_PLY to MAX_STACK_PLY: SearchStack[-1] is the record of ply -1.
struct TSearchStack {
    TPlyInfo Plies[MAX_STACK_PLY - MIN_STACK_PLY + 1];
    TPlyInfo& operator[](int ply) { return Plies[ply - MIN_STACK_PLY]; }
};

// The continuation history after the moves of one piece: [to][next piece][next to].
using TContinuationOfPiece = TContHistRow[64][16];

extern int32_t HistoryBonusTable[128];
extern int32_t MvvLva[16][16];

// 32 * min(d, 20)^2; depths beyond the table get the value of 20.
inline int32_t HistoryBonus(int d) {
    if (d < 0) d = 0;
    return HistoryBonusTable[d < 128 ? d : 127];
}

void InitOrderingTables();
