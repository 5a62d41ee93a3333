// The search proper: alpha-beta, quiescence, iterative deepening, the root search and its output.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/UTypes.h"
#include "search/PlyCounter.h"

// A principal variation: Moves[1..Length] are used, index 0 is unused.
constexpr int MAX_PV = 126;
struct TPv {
    int32_t Length;
    TMove Moves[MAX_PV + 1];
};

// ---- search state ----
// Every search thread has its own copy of these; the main thread's are the ones the front end reads.
extern constinit thread_local TMove BestMove;  // best root move known, 0 if none
extern constinit thread_local int32_t BestScore;
extern constinit thread_local TMoveList RootMoves;
extern constinit thread_local int32_t RootMoveCount;
extern constinit thread_local TPv RootPV;
extern constinit thread_local int32_t IterationDepth;
extern constinit thread_local int32_t CompletedDepth;  // the last iteration searched to its end, 0 if none

// Shared by all search threads: the search must unwind at once.
extern std::atomic<bool> StopSearch;

// UCI option Ponder: bestmove names the reply the engine expects.
extern bool PonderOption;
// UCI option MultiPV (1..256): the number of best lines searched and reported, each with its own window.
extern int32_t MultiPV;

// One line of a multi-line search: its score and moves, kept beside the root move at the same index of
// RootMoves (line k belongs to RootMoves.Entries[k]).
struct TRootLine {
    int32_t Score;
    TPv Pv;
};
extern constinit thread_local TRootLine RootLines[MAX_MOVES];  // one set per search thread

// ---- output state: the last exact, mate or final info line ----
extern int32_t LastInfoDepth;
extern TMove LastInfoMove;
extern int32_t LastInfoScore;

// ---- null-move restriction while a verification search runs ----
extern constinit thread_local int32_t NmpMinPly;
extern constinit thread_local int32_t NmpColor;

// ---- selective-search tables, filled once by InitSearchTables ----
extern int32_t Reductions[65];             // 1..64
extern int32_t LmrReduction[2][129][257];  // [improving][depth 1..128][moveCount 1..256]
extern int32_t RfpMargin[2][17];           // [improving][depth 0..16]
extern int32_t QuietFutilityMargin[17];    // [lmrDepth 0..16]
extern int32_t LmpCount[2][17];            // [improving][depth 0..16]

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

// Searches the current position with the limits in SearchLimits; prints info lines and bestmove.
void RunSearch();

void IterativeDeepening();
// Searches RootMoves[first..n-1]: the first of them with the full window, the others with null windows.
int32_t RootSearch(int32_t alpha, int32_t beta, int32_t depth, int32_t n, TPv& pv, TMove& bestMove, int first = 0);
// Moves the entry holding move to index first; the entries it passes keep their order behind it.
void SortRootMoves(TMove move, int first = 0);
int32_t AlphaBeta(bool pvNode, int32_t alpha, int32_t beta, int32_t depth, int32_t ply, TPv& pv, bool skipPruning,
                  TMove excludedMove, bool cutNode);
int32_t QSearch(bool pvNode, int32_t alpha, int32_t beta, int32_t depth, int32_t ply, TPv& pv);

// multiPv: 0 for a search of one line (no multipv field), else the line's number from 1.
void PrintInfo(int32_t score, const TPv& line, int kind, int multiPv = 0);
int32_t DisplayScore(int32_t score);
std::string PvToText(const TPv& line);
