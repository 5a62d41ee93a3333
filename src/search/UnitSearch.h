// The search proper: alpha-beta, quiescence, iterative deepening, the root search and its output.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/UTypes.h"
#include "search/SearchLimits.h"
#include "search/SearchWorker.h"

// UCI option Ponder: bestmove names the reply the engine expects.
extern bool PonderOption;
// UCI option UCI_ShowWDL: info lines with a score carry the win/draw/loss estimate after it.
extern bool ShowWdl;
// UCI option MultiPV (1..256): the number of best lines searched and reported, each with its own window.
extern int32_t MultiPV;

// ---- selective-search tables, filled once by InitSearchTables ----
extern int32_t Reductions[65];                                 // 1..64
extern int32_t LmrReduction[2][MAX_DEPTH + 1][MAX_MOVES + 1];  // [improving][depth 1..MAX_DEPTH][moveCount 1..]
extern int32_t RfpMargin[2][17];                               // [improving][depth 0..16]
extern int32_t QuietFutilityMargin[17];                        // [lmrDepth 0..16]
extern int32_t LmpCount[2][17];                                // [improving][depth 0..16]

// Info-line kinds.
constexpr int INFO_EXACT = 0;
constexpr int INFO_LOWER = 1;
constexpr int INFO_UPPER = 2;
constexpr int INFO_MATE = 3;
constexpr int INFO_FINAL = 4;

void InitSearchTables();

// Plays a move of the game itself (not inside a search), so that the next search's root knows the
// position before it for repetitions; undo is filled for taking the move back.
void MakeGameMove(TMove move, TUndoInfo& undo);
// The same on another worker.
void MakeGameMove(TSearchWorker& game, TMove move, TUndoInfo& undo);

// Searches the current position on the main worker (and the helpers) with the limits in SearchLimits;
// prints info lines and bestmove.
void RunSearch();

// A score in the engine's units as the protocol shows it (centipawns, scaled by the material on the board).
int32_t DisplayScore(const TPosition& position, int32_t score);
// The internal score that DisplayScore shows as these centipawns in the position (its inverse, rounded to
// the nearest unit): for scores read back from game records.
int32_t InternalScore(const TPosition& position, int32_t centipawns);
