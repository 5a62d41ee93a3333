// Self-play training data ("torvex datagen"): games at a fixed node budget per move from opening
// positions with a few random plies, every quiet position written with its search score and the result.
//
// File format: a 32-byte header (tools/DataFormat.h), then 32-byte records, all fields little-endian.
// A file that is still being written may end in a partial record, which readers leave out.
//
//   offset size  field
//        0    8  Occupied: bitboard of the occupied squares, bit n = square n (a1 = 0, b1 = 1, h8 = 63)
//        8   16  Pieces: one 4-bit piece code per occupied square, in ascending square order, the first
//                square in the low nibble of byte 8, the second in its high nibble, and so on; unused
//                nibbles are 0. Codes: white pawn 1, knight 2, bishop 3, rook 4, queen 5, king 6;
//                black pieces are the white code + 8 (9..14).
//       24    2  Score: signed 16-bit search score from the SIDE TO MOVE's point of view, in the
//                engine's internal units (a pawn is 124 in the midgame, 206 in the endgame)
//       26    1  Result: the game's result from White's point of view: 0 Black won, 1 draw, 2 White won
//       27    1  SideToMove: 0 White, 1 Black
//       28    1  Rule50: plies since the last capture or pawn move (0..99)
//       29    1  Castling: rights, bit 0 White O-O, bit 1 White O-O-O, bit 2 Black O-O, bit 3 Black O-O-O
//       30    2  Ply: plies played in the game since its opening position (the random plies count)
//
// Written positions are quiet: the side to move is not in check, the search's best move is neither a
// capture nor a promotion, and the score is no mate score. The en-passant square is not stored.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UTypes.h"
#include "search/SearchLimits.h"
#include "search/UnitHash.h"

struct TDataRecord {
    uint64_t Occupied;
    uint8_t Pieces[16];
    int16_t Score;
    uint8_t Result;
    uint8_t SideToMove;
    uint8_t Rule50;
    uint8_t Castling;
    uint16_t Ply;
};
static_assert(sizeof(TDataRecord) == 32, "the record layout is part of the file format");

constexpr int RESULT_BLACK_WINS = 0;
constexpr int RESULT_DRAW = 1;
constexpr int RESULT_WHITE_WINS = 2;

// How self-play games start and how much each move searches.
constexpr int DATAGEN_RANDOM_MIN = 8;                    // random plies played from the opening position, at least
constexpr int DATAGEN_RANDOM_MAX = 9;                    //   and at most
constexpr int DATAGEN_MAX_OPENING_SCORE = 1000;          // a start scored beyond this (internal units) is dropped
constexpr uint64_t DATAGEN_SOFT_NODES = 5000;            // the iteration that passes this is a move's last
constexpr uint64_t DATAGEN_HARD_NODE_FACTOR = 10;        // a move never takes more than this x the soft budget
constexpr uint64_t DATAGEN_MAX_FAILED_OPENINGS = 10000;  // tries without a usable start before giving up
constexpr int DATAGEN_PROGRESS_SECONDS = 30;             // between the generator's progress lines

// splitmix64: small, fast and the same on every platform, so a seed names the same games everywhere.
struct TRandom {
    uint64_t State;
    uint64_t Next() {
        uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

struct TOpeningRules {
    const std::vector<std::string>& Book;  // start positions to pick from; empty: the start position
    int RandomMin;
    int RandomMax;
    int MaxScore;         // internal units
    uint64_t CheckNodes;  // soft node budget of the search that scores the opening
};

// Sets the game's position to a random opening: a book position (or the start position) and
// RandomMin..RandomMax random legal plies, the game record starting there. False when the walk ends
// in mate or stalemate, neither side can mate, or a search at CheckNodes scores it beyond MaxScore.
// `plies` gets the number of random plies played. Searches silently only where the caller has
// silenced the search output.
bool MakeOpening(TRandom& rng, const TOpeningRules& rules, int& plies);

class TSearchWorker;

// A search of its own for a worker thread: a standalone worker with its own limits, stop flag and table
// (made empty of no size: Table.Resize gives it one).
struct TStandaloneSearch {
    TSearchLimits Limits;
    std::atomic<bool> Stop{false};
    THashTable Table;
    std::unique_ptr<TSearchWorker> Worker;

    TStandaloneSearch();
    ~TStandaloneSearch();
    TStandaloneSearch(const TStandaloneSearch&) = delete;
    TStandaloneSearch& operator=(const TStandaloneSearch&) = delete;
};

// Sets the worker's position as SetupPosition does the main worker's (a standalone worker has no game
// record to clear).
bool SetWorkerPosition(TSearchWorker& worker, const std::string& fen);
// A new game on the worker, as NewGame is for the main worker: the start position, an empty table and
// histories.
void NewWorkerGame(TSearchWorker& worker);

// The same on the given worker (a standalone worker plays beside the main one, without its game record).
bool MakeOpening(TSearchWorker& worker, TRandom& rng, const TOpeningRules& rules, int& plies);

// One search of the game's position: no new iteration past softNodes, never more than hardNodes; the
// best move and its score (side to move's view). The search's output is the caller's to silence.
TMove SearchAtNodeBudget(uint64_t softNodes, uint64_t hardNodes, int32_t& score);
TMove SearchAtNodeBudget(TSearchWorker& worker, uint64_t softNodes, uint64_t hardNodes, int32_t& score);
// Whether a searched position makes a training label: not in check, the best move neither a capture nor a
// promotion, no mate score (those make a label that the position alone does not explain).
bool IsQuietLabel(const TSearchWorker& worker, TMove best, int32_t score);
// The start of a data tool's run: the network loaded and switched on when asked for (evalFile "" for the
// built-in one), the output folder made; false with the reason on standard error, prefixed by the tool.
bool PrepareDataTool(const char* tool, bool network, const std::string& evalFile, const std::string& outDir);

// The global position as a record (score, result and ply are left for the caller).
TDataRecord EncodePosition();
TDataRecord EncodePosition(const TSearchWorker& worker);
// The record's position as a FEN (no en-passant square; full-move number from Ply).
std::string RecordToFen(const TDataRecord& record);
// Piece code on each square decoded from the record: 0 for an empty square.
void DecodeBoard(const TDataRecord& record, int board[64]);

// "torvex datagen [options]": plays games until the position or game target is reached. Returns the
// process exit code. Options are listed by "torvex datagen help".
int RunDataGen(int argc, char** argv);
