// Shared chess types: squares, pieces, moves, packed scores and the position record.
#pragma once

#include <cstdint>

using _hash = int64_t;
using TBitboard = uint64_t;
using TMove = uint32_t;
using TScore = int32_t;

constexpr int NO_SQUARE = -1;
constexpr int WHITE = 0;
constexpr int BLACK = 1;

enum : int { NO_PIECE_TYPE = 0, PAWN = 1, KNIGHT = 2, BISHOP = 3, ROOK = 4, QUEEN = 5, KING = 6 };

constexpr TMove MOVE_CAPTURE = 1u << 15;
constexpr TMove NO_MOVE = 0;

constexpr int MAX_MOVES = 256;

// The search's ply cap: a node this many plies from the root is scored at once (MAX_DEPTH, the deepest
// iteration, and MAX_STACK_PLY, the stack's last ply, are derived from it).
constexpr int MAX_PLY = 127;

constexpr const char PIECE_CHARS[] = " PNBRQK  pnbrqk ";

// One move list entry: the move in the low 32 bits, a signed ordering score in the high 32 bits.
struct TMoveList {
    uint64_t Entries[MAX_MOVES];
};

inline TMove EntryMove(uint64_t entry) { return static_cast<TMove>(entry & 0xFFFFFFFFu); }
inline int32_t EntryScore(uint64_t entry) { return static_cast<int32_t>(entry >> 32); }
inline uint64_t MakeEntry(TMove move, int32_t score) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(score)) << 32) | move;
}

inline int MoveFrom(TMove m) { return static_cast<int>(m & 63); }
inline int MoveTo(TMove m) { return static_cast<int>((m >> 6) & 63); }
inline int MovePromotion(TMove m) { return static_cast<int>((m >> 12) & 7); }
inline bool IsCaptureMove(TMove m) { return (m & MOVE_CAPTURE) != 0; }
inline TMove MakeMoveCode(int from, int to, int promotion = 0, bool capture = false) {
    return static_cast<TMove>(from | (to << 6) | (promotion << 12)) | (capture ? MOVE_CAPTURE : 0);
}

// Castling of the current game, fixed when a FEN is set up; make and unmake leave it alone. The four
// rights are indexed as the bits of Castling: white king side, white queen side, black king side, black
// queen side.
struct TCastlingRules {
    int32_t RookSq[4];       // the rook that castles, NO_SQUARE without the right
    uint64_t Empty[4];       // squares to be empty, apart from the king and that rook
    uint64_t KingPasses[4];  // squares the king crosses before its destination: none may be attacked
    TMove Move[4];           // the king's two-file step, or in Chess960 the king taking its own rook
    uint8_t RightsMask[64];  // ANDed into Castling for a move's from and to squares
};

// A position (each board has one, TBoard in UnitMoves).
struct TPosition {
    int32_t SideToMove;
    uint64_t Pieces[6];  // index 1..5 used (pawn..queen); index 0 unused
    uint64_t Colors[2];
    int32_t Board[64];
    int32_t KingSq[2];
    uint64_t Occupied;
    int32_t EpSquare;
    int32_t Castling;
    int32_t Rule50;
    int32_t GamePly;
    uint64_t Checkers;
    int32_t Captured;
    _hash Key;
    _hash PawnKey;
    _hash MaterialKey;
    int32_t NonPawnMaterial[2];
    int32_t PsqMg;
    int32_t PsqEg;
    int32_t PliesFromNull;
    TCastlingRules CastlingRules;
};

struct TUndoInfo {
    bool WasCapture;
    bool WasCastling;
    bool WasEnPassant;
    int32_t EpSquare;
    int32_t Castling;
    int32_t Rule50;
    uint64_t Checkers;
    int32_t Captured;
    _hash Key;
    _hash PawnKey;
    _hash MaterialKey;
    int32_t NonPawnMaterial[2];
    int32_t PsqMg;
    int32_t PsqEg;
    int32_t PliesFromNull;
};

struct TCheckInfo {
    uint64_t DcCandidates;
    uint64_t CheckSquares[7];  // index 1..6 by piece type pawn..king; index 0 unused
    uint64_t Pinned;
    int32_t EnemyKingSq;
};

constexpr int PawnPush[2] = {8, -8};
constexpr int NonPawnValue[7] = {0, 0, 781, 825, 1276, 2538, 0};
constexpr int PieceValue[7] = {0, 124, 781, 825, 1276, 2538, 0};
