/*
 * Defines the board's shared globals and counts from scratch: piece-square sums by a walk over the
 * occupied squares, material by weighted piece counts.
 */
#include "board/UnitMoves.h"

#include "board/MovesInternal.h"
#include "board/PieceSquare.h"

bool Chess960 = false;
TScore PsqTables[16][64];

uint64_t TBoard::AttackersTo(int sq, uint64_t occupancy) const { return Attackers(sq, occupancy); }

void TBoard::ComputePsqSums(int& mg, int& eg) const {
    mg = eg = 0;
    // b &= b - 1 clears the lowest set bit, so each occupied square is visited once.
    for (uint64_t b = Position.Occupied; b; b &= b - 1) {
        const int sq = Lsb(b);
        const TScore s = PsqTables[Position.Board[sq]][sq];
        mg += ScoreMg(s);
        eg += ScoreEg(s);
    }
}

int TBoard::NonPawnMaterialOf(int colour) const {
    return 2538 * PopCount(PiecesOf(colour, QUEEN)) + 1276 * PopCount(PiecesOf(colour, ROOK)) +
           825 * PopCount(PiecesOf(colour, BISHOP)) + 781 * PopCount(PiecesOf(colour, KNIGHT));
}
