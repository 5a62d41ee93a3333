// Attack and pin helpers shared by the board's source files; not part of the module's contract.
#pragma once

#include <cstdint>

#include "board/UnitMoves.h"

inline uint64_t Bit(int sq) { return 1ULL << sq; }

inline uint64_t Attackers(int sq, uint64_t occ) {
    const TPosition& p = Position;
    return ((PawnAttacks[BLACK][sq] & p.Pieces[PAWN] & p.Colors[WHITE]) |
            (PawnAttacks[WHITE][sq] & p.Pieces[PAWN] & p.Colors[BLACK]) |
            (PseudoAttacks[KNIGHT][sq] & p.Pieces[KNIGHT]) |
            (PseudoAttacks[KING][sq] & (SquareBB(p.KingSq[WHITE]) | SquareBB(p.KingSq[BLACK]))) |
            (BishopAttacks(sq, occ) & (p.Pieces[BISHOP] | p.Pieces[QUEEN])) |
            (RookAttacks(sq, occ) & (p.Pieces[ROOK] | p.Pieces[QUEEN]))) &
           occ;
}

// Whether a piece of `side` attacks sq with the given occupancy (kings included).
inline bool AttackedBy(int sq, int side, uint64_t occ) {
    const TPosition& p = Position;
    const uint64_t them = p.Colors[side] & occ;
    if (PawnAttacks[side ^ 1][sq] & p.Pieces[PAWN] & them) return true;
    if (PseudoAttacks[KNIGHT][sq] & p.Pieces[KNIGHT] & them) return true;
    if (Distance[sq][p.KingSq[side]] == 1 && (occ & SquareBB(p.KingSq[side]))) return true;
    const uint64_t diagonal = (p.Pieces[BISHOP] | p.Pieces[QUEEN]) & them;
    if ((PseudoAttacks[BISHOP][sq] & diagonal) && (BishopAttacks(sq, occ) & diagonal)) return true;
    const uint64_t straight = (p.Pieces[ROOK] | p.Pieces[QUEEN]) & them;
    return (PseudoAttacks[ROOK][sq] & straight) && (RookAttacks(sq, occ) & straight);
}

inline uint64_t PieceAttacks(int type, int sq, uint64_t occ) {
    switch (type) {
        case KNIGHT: return PseudoAttacks[KNIGHT][sq];
        case BISHOP: return BishopAttacks(sq, occ);
        case ROOK: return RookAttacks(sq, occ);
        case QUEEN: return BishopAttacks(sq, occ) | RookAttacks(sq, occ);
        default: return PseudoAttacks[KING][sq];
    }
}

// Pieces of colour `us` that alone block a slider of `sliderSide` aimed at the king on `king`;
// only blockers of colour `blockerSide` are kept.
inline uint64_t BlockersFor(int king, int sliderSide, int blockerSide) {
    const TPosition& p = Position;
    const uint64_t them = p.Colors[sliderSide];
    uint64_t snipers = ((p.Pieces[BISHOP] | p.Pieces[QUEEN]) & them & PseudoAttacks[BISHOP][king]) |
                       ((p.Pieces[ROOK] | p.Pieces[QUEEN]) & them & PseudoAttacks[ROOK][king]);
    uint64_t result = 0;
    for (; snipers; snipers &= snipers - 1) {
        uint64_t b = BetweenBB[king][Lsb(snipers)] & p.Occupied;
        if (!(b & (b - 1))) result |= b & p.Colors[blockerSide];
    }
    return result;
}

inline bool LegalTest(TMove move, uint64_t pinned, int us, int king) {
    const TPosition& p = Position;
    const int from = MoveFrom(move), to = MoveTo(move);
    const int them = us ^ 1;
    if (from == king) return !AttackedBy(to, them, p.Occupied);
    if ((move & MOVE_CAPTURE) && p.Board[to] == 0) {
        const int capSq = to - PawnPush[us];
        const uint64_t occ = (p.Occupied ^ Bit(from) ^ Bit(capSq)) | Bit(to);
        return !(BishopAttacks(king, occ) & (p.Pieces[BISHOP] | p.Pieces[QUEEN]) & p.Colors[them]) &&
               !(RookAttacks(king, occ) & (p.Pieces[ROOK] | p.Pieces[QUEEN]) & p.Colors[them]);
    }
    if (pinned & Bit(from)) return (BetweenBB[king][to] & Bit(from)) || (BetweenBB[king][from] & Bit(to));
    return true;
}

// Pseudo-legal moves of `side` in the current position, as counted when a FEN is accepted.
int CountPseudoLegal(int side);
