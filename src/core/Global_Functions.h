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
inline TScore MakeScore(int mg, int eg) {
    return static_cast<TScore>((static_cast<uint32_t>(eg & 0xFFFF) << 16) | static_cast<uint32_t>(mg & 0xFFFF));
}
inline int ScoreMg(TScore s) { return static_cast<int16_t>(static_cast<uint32_t>(s) & 0xFFFF); }
inline int ScoreEg(TScore s) { return static_cast<int16_t>(static_cast<uint32_t>(s) >> 16); }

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

constexpr uint64_t FILE_A_BB = 0x0101010101010101ULL;
constexpr uint64_t FILE_H_BB = FILE_A_BB << 7;
constexpr uint64_t RANK_1_BB = 0xFFULL;
constexpr uint64_t RANK_8_BB = RANK_1_BB << 56;

constexpr int CastlingMask[64] = {
    253, 255, 255, 255, 252, 255, 255, 254,
    255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255,
    255, 255, 255, 255, 255, 255, 255, 255,
    247, 255, 255, 255, 243, 255, 255, 251,
};

// ---- text ----
std::string SquareName(int sq);
int ParseSquare(const std::string& text);
std::string NextToken(std::string& rest, char sep);
std::string Trim(const std::string& text);

// ---- clock: one shared start time for searches, perft and the benchmark ----
void StartClock();
uint64_t ElapsedMs();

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

// Pieces of both colours attacking sq with the given occupancy (defined with the position in UnitMoves).
uint64_t AttackersTo(int sq, uint64_t occupancy);
