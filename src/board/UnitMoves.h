// The one global position: FEN set-up, move generation, make/unmake, legality and exchange evaluation.
#pragma once

#include <cstdint>
#include <string>

#include "core/Global_Functions.h"
#include "core/UTypes.h"

// Each search thread has its own position; the main thread's is the one the front end sets up.
extern constinit thread_local TPosition Position;

constexpr const char StartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// ---- position readers ----
inline int PieceAt(int sq) { return Position.Board[sq]; }
inline int TypeAt(int sq) { return Position.Board[sq] & 7; }
inline int IsBlackAt(int sq) { return Position.Board[sq] > 8 ? 1 : 0; }
inline uint64_t PiecesOf(int colour, int type) { return Position.Pieces[type] & Position.Colors[colour]; }
// Whether a king move of `us` is a castling: two files (standard rules) or onto its own rook (Chess960).
inline bool IsCastling(int us, int from, int to) {
    return from - to == 2 || to - from == 2 || (Position.Colors[us] & (1ULL << to));
}

// ---- FEN ----
// Chess960 rules (the UCI_Chess960 option), read when a FEN is set up: castling fields in X-FEN (KQkq, or
// the rook's file when it is not the outermost) and Shredder-FEN (HAha), and castling written as the
// king taking its own rook (e1h1). Off: standard FENs only, castling written as the king's step (e1g1).
extern bool Chess960;
// Builds the position from a FEN text; returns "" on success, else the reason.
std::string ParseFen(const std::string& fen);
// Entry point for every caller: on failure sets the start position (and reports if verbose).
bool SetFen(const std::string& fen, bool verbose);
std::string GetFen();
int NonPawnMaterialOf(int colour);

// ---- move generation: each writes moves from list.Entries[first] on and returns the count ----
int GenerateCaptures(int first, uint64_t target, TMoveList& list);
int GenerateQuiets(int first, uint64_t target, TMoveList& list);
int GenerateEvasions(int first, TMoveList& list);
int GenerateQuietChecks(int first, uint64_t target, const TCheckInfo& ci, TMoveList& list);
int GenerateLegal(int first, TMoveList& list);
// Whether a stored move (hash, killer, counter) could have been generated in this position.
bool IsPseudoLegal(TMove move);

// ---- make / unmake ----
// Whether the board, the bitboards, the kings, the keys and the material agree with a count from
// scratch: make and unmake assert it in Debug builds (off in Release).
bool PositionIsConsistent();
void SaveState(TUndoInfo& undo);
void MakeMove(TMove move, TUndoInfo& undo, bool givesCheck);
void UnmakeMove(TMove move, const TUndoInfo& undo);
void MakeNullMove();
void UnmakeNullMove(const TUndoInfo& undo);

// ---- legality, checks, exchanges ----
void InitCheckInfo(TCheckInfo& ci);
// Pieces of `colour` that alone stand between an enemy slider and their own king.
uint64_t PinnedPieces(int colour);
bool IsLegal(TMove move, uint64_t pinned);
bool GivesCheck(TMove move, const TCheckInfo& ci);
int See(TMove move);
int SeeSign(TMove move);
