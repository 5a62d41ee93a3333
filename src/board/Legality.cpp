// Legality: pins, check information, the legality and check tests, and stored-move validation.
#include "board/MovesInternal.h"

// Answers questions about a move without making it: whether a piece is pinned, whether the move
// exposes its own king, whether it gives check, and whether a stored move fits the current
// position. InitCheckInfo gathers pins, discovered-check candidates and checking squares, and
// GivesCheck reads them, so both must see the same position. IsLegal expects a move that is
// already pseudo-legal, which IsPseudoLegal establishes for a stored one.
uint64_t TBoard::PinnedPieces(int colour) const { return BlockersFor(Position.KingSq[colour], colour ^ 1, colour); }

void TBoard::InitCheckInfo(TCheckInfo& ci) const {
    const TPosition& p = Position;
    const int us = p.SideToMove, them = us ^ 1;
    const int ek = p.KingSq[them];
    ci.DcCandidates = BlockersFor(ek, us, us);
    ci.Pinned = BlockersFor(p.KingSq[us], them, us);
    ci.EnemyKingSq = ek;
    ci.CheckSquares[0] = 0;
    ci.CheckSquares[PAWN] = PawnAttacks[them][ek];
    ci.CheckSquares[KNIGHT] = PseudoAttacks[KNIGHT][ek];
    ci.CheckSquares[BISHOP] = BishopAttacks(ek, p.Occupied);
    ci.CheckSquares[ROOK] = RookAttacks(ek, p.Occupied);
    ci.CheckSquares[QUEEN] = ci.CheckSquares[BISHOP] | ci.CheckSquares[ROOK];
    ci.CheckSquares[KING] = 0;
}

bool TBoard::Chess960CastlingLegal(int us, int from, int to) const {
    return CastlingLandingSafe(us, CastlingSquares(us, from, to).KingTo, to);
}

bool TBoard::IsLegal(TMove move, uint64_t pinned) const {
    const int us = Position.SideToMove;
    // LegalTest does not look at Checkers: an unpinned piece passes even while the king is in
    // check, so the move must already be a valid evasion.
    return LegalTest(move, pinned, us, Position.KingSq[us]);
}

bool TBoard::GivesCheck(TMove move, const TCheckInfo& ci) const {
    const TPosition& p = Position;
    const int from = MoveFrom(move), to = MoveTo(move);
    const int us = p.SideToMove;
    const int ek = ci.EnemyKingSq;
    const int type = TypeOf(p.Board[from]);

    if (ci.CheckSquares[type] & Bit(to)) return true;
    // The mover stays on the line if one of its two squares lies between the other and the king;
    // otherwise the slider behind it is uncovered.
    if ((ci.DcCandidates & Bit(from)) && !(BetweenBB[from][ek] & Bit(to)) && !(BetweenBB[to][ek] & Bit(from)))
        return true;
    if (const int promo = MovePromotion(move)) {
        // The pawn's old square is emptied first: after e7-e8=Q a king on e5 is in check through
        // e7.
        const uint64_t occ = p.Occupied ^ Bit(from);
        return (PieceAttacks(promo, to, occ) & Bit(ek)) != 0;
    }
    if (type == PAWN && (move & MOVE_CAPTURE) && p.Board[to] == 0) {
        // En passant empties two squares at once, which DcCandidates, built from lone blockers,
        // can miss.
        const int capSq = to - PawnPush[us];
        const uint64_t occ = (p.Occupied ^ Bit(from) ^ Bit(capSq)) | Bit(to);
        return (BishopAttacks(ek, occ) & (p.Pieces[BISHOP] | p.Pieces[QUEEN]) & p.Colors[us]) ||
               (RookAttacks(ek, occ) & (p.Pieces[ROOK] | p.Pieces[QUEEN]) & p.Colors[us]);
    }
    if (type == KING && IsCastling(us, from, to)) return CastlingRookChecks(us, from, to, ek);
    return false;
}

bool TBoard::IsPseudoLegal(TMove move) const {
    const TPosition& p = Position;
    if (move > 0xFFFF) return false;
    const int from = MoveFrom(move), to = MoveTo(move);
    if (from == to) return false;
    const int us = p.SideToMove, them = us ^ 1;
    const int piece = p.Board[from];
    const int type = TypeOf(piece);
    const bool capture = (move & MOVE_CAPTURE) != 0;

    if ((type == PAWN && capture && to == p.EpSquare && p.Board[to] == 0) ||
        (type == KING && IsCastling(us, from, to)) || MovePromotion(move) != 0) {
        TMoveList legal;
        // These special moves are matched against the full legal list, so true here means legal,
        // not just pseudo-legal.
        const int n = GenerateLegal(0, legal);
        for (int i = 0; i < n; ++i)
            if (EntryMove(legal.Entries[i]) == move) return true;
        return false;
    }
    if (piece == 0 || ColorOf(piece) != us) return false;
    if (p.Colors[us] & Bit(to)) return false;
    // the capture bit must match the destination, so a stored move never takes or lands wrongly
    if (capture != ((p.Colors[them] & Bit(to)) != 0)) return false;

    if (type == PAWN) {
        if (RelativeRank(us, to) == 7) return false;
        if (capture) {
            if (!(PawnAttacks[us][from] & Bit(to))) return false;
        } else {
            const bool single = to == from + PawnPush[us] && p.Board[to] == 0;
            const bool twice = to == from + 2 * PawnPush[us] && RelativeRank(us, from) == 1 && p.Board[to] == 0 &&
                               p.Board[from + PawnPush[us]] == 0;
            if (!single && !twice) return false;
        }
    } else if (!(PieceAttacks(type, from, p.Occupied) & Bit(to))) {
        return false;
    }

    // Without a check, pins and attacked king squares are left to IsLegal.
    if (!p.Checkers) return true;
    // The king is lifted off first: on e4, checked by a rook on e8, it would otherwise seem to
    // shield e3.
    if (type == KING) return !(Attackers(to, p.Occupied ^ Bit(from)) & p.Colors[them]);
    if (p.Checkers & (p.Checkers - 1)) return false;
    const int checker = Lsb(p.Checkers);
    return to == checker || (BetweenBB[p.KingSq[us]][checker] & Bit(to));
}
