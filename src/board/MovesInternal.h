// Attack and pin helpers shared by the board's source files; not part of the module's contract.
#pragma once

#include <cstdint>

#include "board/UnitMoves.h"

inline uint64_t Bit(int sq) { return 1ULL << sq; }

// Index of the right a castling from `from` to `to` uses: towards file h is the king side.
inline int CastlingIndex(int us, int from, int to) { return 2 * us + (to > from ? 0 : 1); }

// Where king and rook end up: on files g and f (king side) or c and d (queen side) of their first rank.
inline TBoard::TCastlingSquares TBoard::CastlingSquares(int us, int from, int to) const {
    const int rank = us == WHITE ? 0 : 56;
    const bool kingSide = to > from;
    return {rank + (kingSide ? 6 : 2), Position.CastlingRules.RookSq[CastlingIndex(us, from, to)],
            rank + (kingSide ? 5 : 3)};
}

inline uint64_t TBoard::Attackers(int sq, uint64_t occ) const {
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
inline bool TBoard::AttackedBy(int sq, int side, uint64_t occ) const {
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

// Whether the king's destination of a castling is safe once its rook has left: in Chess960 that rook
// may have shielded the destination along the first rank.
inline bool TBoard::CastlingLandingSafe(int us, int kingTo, int rookFrom) const {
    return !AttackedBy(kingTo, us ^ 1, Position.Occupied ^ Bit(rookFrom));
}

// Whether the castling from `from` to `to` checks the king on ek. Only its rook can: any other line to
// ek through the squares it vacates would run along the first rank through the king or that rook.
inline bool TBoard::CastlingRookChecks(int us, int from, int to, int ek) const {
    const TCastlingSquares c = CastlingSquares(us, from, to);
    if (!(PseudoAttacks[ROOK][c.RookTo] & Bit(ek))) return false;
    const uint64_t occ = (Position.Occupied ^ Bit(from) ^ Bit(c.RookFrom)) | Bit(c.KingTo) | Bit(c.RookTo);
    return (RookAttacks(c.RookTo, occ) & Bit(ek)) != 0;
}

// Pieces of colour `us` that alone block a slider of `sliderSide` aimed at the king on `king`;
// only blockers of colour `blockerSide` are kept.
inline uint64_t TBoard::BlockersFor(int king, int sliderSide, int blockerSide) const {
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

inline bool TBoard::LegalTest(TMove move, uint64_t pinned, int us, int king) const {
    const TPosition& p = Position;
    const int from = MoveFrom(move), to = MoveTo(move);
    const int them = us ^ 1;
    if (from == king) {
        if (p.Colors[us] & Bit(to)) return Chess960CastlingLegal(us, from, to);
        return !AttackedBy(to, them, p.Occupied);
    }
    if ((move & MOVE_CAPTURE) && p.Board[to] == 0) {
        const int capSq = to - PawnPush[us];
        const uint64_t occ = (p.Occupied ^ Bit(from) ^ Bit(capSq)) | Bit(to);
        return !(BishopAttacks(king, occ) & (p.Pieces[BISHOP] | p.Pieces[QUEEN]) & p.Colors[them]) &&
               !(RookAttacks(king, occ) & (p.Pieces[ROOK] | p.Pieces[QUEEN]) & p.Colors[them]);
    }
    if (pinned & Bit(from)) return (BetweenBB[king][to] & Bit(from)) || (BetweenBB[king][from] & Bit(to));
    return true;
}
