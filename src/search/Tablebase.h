// Syzygy endgame tablebases through the Fathom library: loading the tables, ranking the root moves by them
// and the WDL probe the search makes at its nodes. A build without the library (TORVEX_SYZYGY unset) never
// loads a table, so every hook below stays idle.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "board/UnitMoves.h"
#include "core/UTypes.h"
#include "search/UnitHash.h"

// A position the tables call won scores TB_WIN_SCORE minus its ply: a band above every evaluation and just
// below the mate scores, so it is never taken for a mate.
constexpr int32_t TB_WIN_SCORE = MATE_BOUND - 1;

// ---- the options ----
extern int32_t SyzygyProbeDepth;  // 1..100: the search probes at this remaining depth or more
extern bool Syzygy50MoveRule;     // wins and losses that the fifty-move rule turns into draws count as draws
extern int32_t SyzygyProbeLimit;  // 0..7: the search probes positions of at most this many pieces

// Pieces of the largest table loaded; 0 when none is (probing off).
extern int32_t TbLargest;

// Whether a position of the game since its last capture or pawn move has occurred before, kept up to date
// by the game record: the root ranking then insists on progress.
extern bool GameHasRepeated;

// Loads the tables in the folders of path (separated by ':'); an empty path or "<empty>" turns probing off.
// Returns the text of the info line that reports what was found.
std::string LoadTablebases(const std::string& path);

// Whether the search probes the position at this remaining depth: a capture or pawn move has just
// been made, no castling rights are left, and few enough pieces are on the board.
inline bool TbProbeWanted(const TPosition& position, int depth) {
    if (position.Rule50 != 0 || position.Castling != 0) return false;
    const int pieces = std::popcount(position.Occupied);
    return pieces <= TbLargest && pieces <= SyzygyProbeLimit &&
           (pieces < SyzygyProbeLimit || depth >= SyzygyProbeDepth);
}

// The tables' value of the current position for the side to move, found at ply; false when they do not
// know it. A win is a lower bound, a loss an upper bound, a draw exact. Safe to call from any search thread.
bool ProbeWdl(const TPosition& position, int ply, int32_t& value, int& bound);

// The tables' verdict on the current position with its fifty-move counter: wdl is TB_LOSS 0, blessed loss 1,
// draw 2, cursed win 3 or TB_WIN 4, dtz the plies to the next capture or pawn move (or mate) with best
// play. False when the tables do not know the position. Uses the root probe: one thread only.
bool ProbeDtz(const TPosition& position, int32_t& wdl, int32_t& dtz);

// The tables' verdict on the current position (the root) with its fifty-move counter, as the score shown
// for it: a draw 0, a win or loss TB_WIN_SCORE at ply 1, a cursed win or blessed loss a draw under
// Syzygy50MoveRule and a win or loss without it; NO_SCORE when the tables do not know the position.
int32_t RootTableScore(const TPosition& position);

// When the root position is in the tables (no castling rights), keeps only those of the given moves (all
// legal moves or some of them) that hold the best outcome among them, by DTZ where those files are there,
// else by WDL, respecting Syzygy50MoveRule; hasRepeated says whether a position since the last capture or
// pawn move has occurred before in the game. Returns whether the moves were ranked. The library's root
// probe is not thread-safe: call this from one thread only.
bool RankRootMoves(const TPosition& position, TMoveList& moves, int32_t& count, bool hasRepeated);
