// Shared helpers: bit tricks, packed scores, squares, tokens, the clock, resources and attack tables.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "core/UTypes.h"

// ---- bits ----
inline int PopCount(uint64_t bb) { return std::popcount(bb); }
inline int Lsb(uint64_t bb) { return std::countr_zero(bb); }
inline int Msb(uint64_t bb) { return 63 - std::countl_zero(bb); }

// ---- packed midgame/endgame scores; the halves never carry into each other ----
// Usable in constant tables as well.
constexpr TScore MakeScore(int mg, int eg) {
    return static_cast<TScore>((static_cast<uint32_t>(eg & 0xFFFF) << 16) | static_cast<uint32_t>(mg & 0xFFFF));
}
constexpr int ScoreMg(TScore s) { return static_cast<int16_t>(static_cast<uint32_t>(s) & 0xFFFF); }
constexpr int ScoreEg(TScore s) { return static_cast<int16_t>(static_cast<uint32_t>(s) >> 16); }

// ---- squares and pieces ----
inline int FileOf(int sq) { return sq & 7; }
inline int RankOf(int sq) { return sq >> 3; }
inline int RelativeRank(int colour, int sq) { return RankOf(sq) ^ (7 * colour); }
inline int TypeOf(int code) { return code & 7; }
inline int ColorOf(int code) { return code > 8 ? 1 : 0; }
int PieceFromChar(char ch);

// SquareBB is indexed -1..63; entry -1 (NO_SQUARE) is empty.
extern const uint64_t SquareBBData[65];
inline uint64_t SquareBB(int sq) { return SquareBBData[sq + 1]; }

// ---- bitboard masks ----
constexpr uint64_t FILE_A_BB = 0x0101010101010101ULL;
constexpr uint64_t FILE_H_BB = FILE_A_BB << 7;
constexpr uint64_t RANK_1_BB = 0xFFULL;
constexpr uint64_t RANK_2_BB = RANK_1_BB << 8;
constexpr uint64_t RANK_3_BB = RANK_1_BB << 16;
constexpr uint64_t RANK_6_BB = RANK_1_BB << 40;
constexpr uint64_t RANK_7_BB = RANK_1_BB << 48;
constexpr uint64_t RANK_8_BB = RANK_1_BB << 56;
constexpr uint64_t DARK_SQUARES = 0xAA55AA55AA55AA55ULL;
constexpr uint64_t LIGHT_SQUARES = ~DARK_SQUARES;
constexpr uint64_t QUEEN_SIDE = FILE_A_BB * 0x0F;    // files a-d
constexpr uint64_t KING_SIDE = FILE_A_BB * 0xF0;     // files e-h
constexpr uint64_t CENTER_FILES = FILE_A_BB * 0x3C;  // files c-f

inline uint64_t FileBB(int sq) { return FILE_A_BB << FileOf(sq); }
inline uint64_t RankBB(int sq) { return RANK_1_BB << (8 * RankOf(sq)); }
// Files between file (0..7) and the nearer edge: 0 on files a and h, 3 on d and e.
inline int FileEdgeDistance(int file) { return file < 7 - file ? file : 7 - file; }
// Every square of b moved one file towards a and one file towards h (nothing wraps round the edge).
inline uint64_t ShiftSideways(uint64_t b) { return ((b & ~FILE_H_BB) << 1) | ((b & ~FILE_A_BB) >> 1); }
inline uint64_t AdjacentFilesBB(int sq) { return ShiftSideways(FileBB(sq)); }
// Ranks strictly ahead of sq's rank, seen from colour (towards rank 8 for White).
inline uint64_t RanksAhead(int colour, int sq) {
    const int r = RankOf(sq);
    return colour == WHITE ? (r == 7 ? 0 : ~0ULL << (8 * (r + 1))) : ((1ULL << (8 * r)) - 1);
}

// ---- pawn shifts of a whole set, seen from colour: up, up-left (towards file a), up-right ----
inline uint64_t ShiftUp(int colour, uint64_t b) { return colour == WHITE ? b << 8 : b >> 8; }
inline uint64_t ShiftDown(int colour, uint64_t b) { return colour == WHITE ? b >> 8 : b << 8; }
inline uint64_t ShiftUpLeft(int colour, uint64_t b) {
    return colour == WHITE ? (b & ~FILE_A_BB) << 7 : (b & ~FILE_A_BB) >> 9;
}
inline uint64_t ShiftUpRight(int colour, uint64_t b) {
    return colour == WHITE ? (b & ~FILE_H_BB) << 9 : (b & ~FILE_H_BB) >> 7;
}
// Squares attacked by at least one, and by two, of colour's pawns.
inline uint64_t PawnAttacksOf(int colour, uint64_t pawns) {
    return ShiftUpLeft(colour, pawns) | ShiftUpRight(colour, pawns);
}
inline uint64_t PawnDoubleAttacksOf(int colour, uint64_t pawns) {
    return ShiftUpLeft(colour, pawns) & ShiftUpRight(colour, pawns);
}

// Castling-right bits of one colour (1/4 king side, 2/8 queen side for White/Black).
inline int CastlingMaskOf(int colour) { return colour == WHITE ? 3 : 12; }

// ---- text ----
std::string SquareName(int sq);
int ParseSquare(const std::string& text);
std::string NextToken(std::string& rest, char sep);
std::string Trim(const std::string& text);
// Text received from outside made safe to echo: control characters (C0, DEL, C1) and bytes that are no
// part of a well-formed UTF-8 sequence each become '?'.
std::string Printable(const std::string& text);

// ---- files ----
// "" when path names a regular file (links followed), else why it cannot be read as one: "is a
// directory", "is not a regular file" (a FIFO would block its reader), "does not exist". Files given
// from outside are checked with it before they are opened.
std::string NotRegularFile(const std::string& path);

// ---- clock: one shared start time for searches, perft and the benchmark ----
void StartClock();
uint64_t ElapsedMs();
// The monotonic clock in milliseconds (for a search that keeps its own start).
uint64_t MonotonicMs();

// ---- built-in resources (embedded at build time); ends the program if the name is unknown ----
void LoadResourceData(const char* name, void* buffer, size_t size);

// ---- attack tables ----
struct TMagic {
    uint64_t Mask;
    uint64_t Magic;
    uint8_t Shift;
    int32_t Offset;
};

extern uint8_t Distance[64][64];
extern uint64_t PawnAttacks[2][64];
extern uint64_t PseudoAttacks[7][64];
extern TMagic RookMagics[64];
extern TMagic BishopMagics[64];
extern uint64_t AttackTable[92864];
extern uint64_t LineBB[64][64];
extern uint64_t BetweenBB[64][64];

void InitAttackTables();
uint64_t SlidingAttacks(int pieceType, int sq, uint64_t occupancy);

inline uint64_t BishopAttacks(int sq, uint64_t occ) {
    const TMagic& m = BishopMagics[sq];
    return AttackTable[m.Offset + (((occ & m.Mask) * m.Magic) >> (m.Shift & 63))];
}
inline uint64_t RookAttacks(int sq, uint64_t occ) {
    const TMagic& m = RookMagics[sq];
    return AttackTable[m.Offset + (((occ & m.Mask) * m.Magic) >> (m.Shift & 63))];
}
inline uint64_t QueenAttacks(int sq, uint64_t occ) { return BishopAttacks(sq, occ) | RookAttacks(sq, occ); }
