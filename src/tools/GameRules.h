// The end of a self-play game, judged as the match referee does: mate, stalemate, threefold repetition,
// the fifty-move rule, insufficient material, and draw and resign adjudication on the engines' scores.
#pragma once

#include <cstdint>
#include <vector>

#include "core/UTypes.h"

constexpr int GAME_GOES_ON = -1;

// Adjudication as the match tool's defaults (scores are the mover's reported centipawns).
constexpr int DRAW_ADJUDICATION_PLY = 80;     // plies played before a draw may be adjudicated
constexpr int DRAW_ADJUDICATION_PLIES = 8;    // consecutive plies with a small score
constexpr int DRAW_ADJUDICATION_SCORE = 10;   // centipawns
constexpr int RESIGN_ADJUDICATION_MOVES = 5;  // own moves of each side that agree
constexpr int RESIGN_ADJUDICATION_SCORE = 1000;
constexpr int MAX_GAME_PLIES = 400;  // a game this long is a draw
constexpr int MATE_REPORT = 30000;   // a mate score counts as this many centipawns

class TSearchWorker;

struct TGameRules {
    TSearchWorker* Worker = nullptr;  // the worker whose position the game is; none: the main worker
    int Ply;                          // plies played since the opening position
    std::vector<_hash> Keys;          // key of every position of the game, the current one last
    std::vector<int> Reported;        // mover's centipawn score per ply; NO_REPORT for unscored plies
};

constexpr int NO_REPORT = 1 << 30;

// Starts the record at the game's position.
void StartGameRules(TGameRules& game);
// Plays a move without a score (a random opening ply).
void PlayGameMove(TGameRules& game, TMove move);
// The result (RESULT_* of DataGen.h) if the game has ended by the rules of chess, else GAME_GOES_ON.
int GameOutcome(const TGameRules& game);
// Plays the searched move with the mover's score (internal units, side to move); returns the result if
// the game is now over by the rules or by adjudication, else GAME_GOES_ON.
int RecordScoreAndMove(TGameRules& game, int32_t score, TMove move);
// Neither side can mate: bare kings, a single minor piece, or bishops on one colour only (in the
// position given, else the main worker's).
bool InsufficientMaterial(const TPosition& p);
bool InsufficientMaterial();
