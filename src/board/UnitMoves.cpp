#include "board/UnitMoves.h"

#include "board/BoardChanges.h"

#include "board/MovesInternal.h"

constinit thread_local TPosition Position;
constinit thread_local TBoardChanges BoardChanges;
bool Chess960 = false;

uint64_t AttackersTo(int sq, uint64_t occupancy) { return Attackers(sq, occupancy); }

int NonPawnMaterialOf(int colour) {
    return 2538 * PopCount(PiecesOf(colour, QUEEN)) + 1276 * PopCount(PiecesOf(colour, ROOK)) +
           825 * PopCount(PiecesOf(colour, BISHOP)) + 781 * PopCount(PiecesOf(colour, KNIGHT));
}
