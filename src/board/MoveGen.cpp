// Move generation: captures, quiet moves, evasions, quiet checks and the legal moves.
#include <cassert>

#include "board/MovesInternal.h"

namespace {

// Fills a move list from a given index, working on bitboards of target squares. The public
// generators pick the colour at run time and hand over to templates compiled per colour, which
// take the next free index and return the one after their last move; the public ones turn that
// into a count. The Legal flag chooses between pseudo-legal output, which still needs IsLegal, and
// fully legal output. AllMoves uses evasions when the side to move is in check, otherwise captures
// followed by quiets; queen promotions by a push count as captures, the other three as quiets.
inline void Emit(TMoveList& list, int& n, TMove m) {
    assert(n >= 0 && n < MAX_MOVES);
    list.Entries[n++] = m;
}

// Square deltas of the pawn shifts (ShiftUp, ShiftUpLeft, ShiftUpRight) as seen by the side us.
constexpr int UpDelta(int us) { return us == WHITE ? 8 : -8; }
// Left means towards file a for both colours: white goes from e2 (12) to d3 (19), black from e7
// (52) to d6 (43).
constexpr int UpLeftDelta(int us) { return us == WHITE ? 7 : -9; }
constexpr int UpRightDelta(int us) { return us == WHITE ? 9 : -7; }

}  // namespace

// Moves of knights, bishops, rooks, queens (and the king if withKing) onto target; the capture bit
// is set where the destination is occupied. With Legal, only legal moves are emitted: pinned pieces
// stay on the line of their pin and the king does not step onto an attacked square.
template <bool Legal>
inline int TBoard::GeneratePieceMoves(int us, uint64_t target, TMoveList& list, int n, bool withKing,
                                      uint64_t pinned) const {
    const TPosition& p = Position;
    const uint64_t occ = p.Occupied;
    const int king = p.KingSq[us];
    // A pinned slider may move along the whole line through its king, including onto the pinning
    // piece; other sliders get no limit here.
    auto pinLine = [&](int from) { return Legal && (pinned & Bit(from)) ? LineBB[king][from] : ~0ULL; };
    // With Legal, a pinned knight is skipped, as no knight move stays on a line.
    for (uint64_t b = p.Pieces[KNIGHT] & p.Colors[us] & (Legal ? ~pinned : ~0ULL); b; b &= b - 1) {
        int from = Lsb(b);
        for (uint64_t t = PseudoAttacks[KNIGHT][from] & target; t; t &= t - 1) {
            int to = Lsb(t);
            Emit(list, n, MakeMoveCode(from, to) | ((occ >> to) & 1 ? MOVE_CAPTURE : 0));
        }
    }
    for (uint64_t b = p.Pieces[BISHOP] & p.Colors[us]; b; b &= b - 1) {
        int from = Lsb(b);
        for (uint64_t t = BishopAttacks(from, occ) & target & pinLine(from); t; t &= t - 1) {
            int to = Lsb(t);
            Emit(list, n, MakeMoveCode(from, to) | ((occ >> to) & 1 ? MOVE_CAPTURE : 0));
        }
    }
    for (uint64_t b = p.Pieces[ROOK] & p.Colors[us]; b; b &= b - 1) {
        int from = Lsb(b);
        for (uint64_t t = RookAttacks(from, occ) & target & pinLine(from); t; t &= t - 1) {
            int to = Lsb(t);
            Emit(list, n, MakeMoveCode(from, to) | ((occ >> to) & 1 ? MOVE_CAPTURE : 0));
        }
    }
    for (uint64_t b = p.Pieces[QUEEN] & p.Colors[us]; b; b &= b - 1) {
        int from = Lsb(b);
        for (uint64_t t = (BishopAttacks(from, occ) | RookAttacks(from, occ)) & target & pinLine(from); t; t &= t - 1) {
            int to = Lsb(t);
            Emit(list, n, MakeMoveCode(from, to) | ((occ >> to) & 1 ? MOVE_CAPTURE : 0));
        }
    }
    if (withKing) {
        for (uint64_t t = PseudoAttacks[KING][king] & target; t; t &= t - 1) {
            int to = Lsb(t);
            // occ still contains the king, which would hide the squares behind it from a checking
            // slider. That does no harm here, because AllMoves takes this path only without a
            // check and EvasionsOf makes its own king moves.
            if (Legal && AttackedBy(to, us ^ 1, occ)) continue;
            Emit(list, n, MakeMoveCode(king, to) | ((occ >> to) & 1 ? MOVE_CAPTURE : 0));
        }
    }
    return n;
}

namespace {

// With Legal: whether a pawn move keeps a pinned pawn on the line of its pin.
template <bool Legal>
inline bool PawnMoveKept(int from, int to, uint64_t pinned, int king) {
    // The line runs through king and pawn, so a pawn pinned on its file may still push, and one
    // pinned diagonally may capture the pinner.
    return !Legal || !(pinned & Bit(from)) || (LineBB[king][from] & Bit(to));
}

// The four promotions of one pawn move in the order queen, knight, rook, bishop.
inline void EmitPromotions(TMoveList& list, int& n, int from, int to, TMove flag) {
    Emit(list, n, MakeMoveCode(from, to, QUEEN) | flag);
    Emit(list, n, MakeMoveCode(from, to, KNIGHT) | flag);
    Emit(list, n, MakeMoveCode(from, to, ROOK) | flag);
    Emit(list, n, MakeMoveCode(from, to, BISHOP) | flag);
}

}  // namespace

// Whether the castling of the given side (0 king side, 1 queen side) passes the generator's tests; the
// king's destination is left to the legality test.
template <int Us, int Side>
inline bool TBoard::CastlingAllowed() const {
    const TPosition& p = Position;
    constexpr int right = 2 * Us + Side;
    if (!(p.Castling & (1 << right)) || (p.Occupied & p.CastlingRules.Empty[right])) return false;
    for (uint64_t b = p.CastlingRules.KingPasses[right]; b; b &= b - 1)
        if (AttackedBy(Lsb(b), Us ^ 1, p.Occupied)) return false;
    return true;
}

// The castling of one side, if the generator's tests (and with Legal the king's destination) allow it.
template <int Us, int Side, bool Legal>
inline void TBoard::EmitCastling(TMoveList& list, int& n) const {
    constexpr int kingTo = (Us == WHITE ? 0 : 56) + (Side == 0 ? 6 : 2);
    if (!CastlingAllowed<Us, Side>()) return;
    if (Legal && !CastlingLandingSafe(Us, kingTo, Position.CastlingRules.RookSq[2 * Us + Side])) return;
    Emit(list, n, Position.CastlingRules.Move[2 * Us + Side]);
}

// Pawn moves in bulk. With Legal, pinned pawns keep to their line and en passant is tested in full.
#define TORVEX_PAWN_MOVE(fromExpr, body)                               \
    {                                                                  \
        const int from = (fromExpr);                                   \
        if (PawnMoveKept<Legal>(from, to, pinned, p.KingSq[Us])) body; \
    }

// Capturing promotions of the pawns in promoting onto targets: towards file a first, then towards h.
template <int Us, bool Legal>
inline void TBoard::PromotionCaptures(TMoveList& list, int& n, uint64_t promoting, uint64_t targets,
                                      uint64_t pinned) const {
    const TPosition& p = Position;
    for (uint64_t t = ShiftUpLeft(Us, promoting) & targets; t; t &= t - 1) {
        const int to = Lsb(t);
        // The macro declares from out of its first argument and uses to, pinned, p, Us and Legal
        // from the surrounding scope; a pinned pawn that would leave its line skips the body.
        TORVEX_PAWN_MOVE(to - UpLeftDelta(Us), EmitPromotions(list, n, from, to, MOVE_CAPTURE))
    }
    for (uint64_t t = ShiftUpRight(Us, promoting) & targets; t; t &= t - 1) {
        const int to = Lsb(t);
        TORVEX_PAWN_MOVE(to - UpRightDelta(Us), EmitPromotions(list, n, from, to, MOVE_CAPTURE))
    }
}

// target is meant to hold enemy-occupied squares: piece moves go to whatever it contains, while
// pawns also get the en passant square. Queen promotions by a push are added regardless of target.
template <int Us, bool Legal>
int TBoard::CapturesOf(int n, uint64_t target, TMoveList& list, uint64_t pinned) const {
    const TPosition& p = Position;
    n = GeneratePieceMoves<Legal>(Us, target, list, n, true, pinned);
    const uint64_t pawns = p.Pieces[PAWN] & p.Colors[Us];
    const uint64_t rank7 = Us == WHITE ? RANK_7_BB : RANK_2_BB;
    const uint64_t normal = pawns & ~rank7, promoting = pawns & rank7;
    const uint64_t captureTargets = target | SquareBB(p.EpSquare);
    const int ep = p.EpSquare;
    for (uint64_t t = ShiftUpLeft(Us, normal) & captureTargets; t; t &= t - 1) {
        const int to = Lsb(t);
        const TMove m = MakeMoveCode(to - UpLeftDelta(Us), to) | MOVE_CAPTURE;
        // En passant can take two pawns off a rank at once, so the pin line is not enough. With
        // king a5, pawn e5, enemy pawn d5 and enemy rook h5, neither pawn is a lone blocker, yet
        // e5xd6 opens the rank. LegalTest recomputes the slider lines as they stand after the
        // capture.
        if (Legal && to == ep ? LegalTest(m, pinned, Us, p.KingSq[Us])
                              : PawnMoveKept<Legal>(to - UpLeftDelta(Us), to, pinned, p.KingSq[Us]))
            Emit(list, n, m);
    }
    for (uint64_t t = ShiftUpRight(Us, normal) & captureTargets; t; t &= t - 1) {
        const int to = Lsb(t);
        const TMove m = MakeMoveCode(to - UpRightDelta(Us), to) | MOVE_CAPTURE;
        if (Legal && to == ep ? LegalTest(m, pinned, Us, p.KingSq[Us])
                              : PawnMoveKept<Legal>(to - UpRightDelta(Us), to, pinned, p.KingSq[Us]))
            Emit(list, n, m);
    }
    if (promoting) {
        PromotionCaptures<Us, Legal>(list, n, promoting, target, pinned);
        // Free squares are used here because target holds occupied ones. Just the queen is made;
        // QuietsOf adds knight, rook and bishop for the same push.
        for (uint64_t t = ShiftUp(Us, promoting) & ~p.Occupied; t; t &= t - 1) {
            const int to = Lsb(t);
            TORVEX_PAWN_MOVE(to - UpDelta(Us), Emit(list, n, MakeMoveCode(from, to, QUEEN)))
        }
    }
    return n;
}

// target must be a subset of the empty squares. The single pushes below are masked by target
// alone, so an occupied square in it would let a pawn push onto a piece.
template <int Us, bool Legal>
int TBoard::QuietsOf(int n, uint64_t target, TMoveList& list, uint64_t pinned) const {
    const TPosition& p = Position;
    n = GeneratePieceMoves<Legal>(Us, target, list, n, true, pinned);
    if (p.Castling & CastlingMaskOf(Us)) {
        EmitCastling<Us, 0, Legal>(list, n);
        EmitCastling<Us, 1, Legal>(list, n);
    }
    const uint64_t pawns = p.Pieces[PAWN] & p.Colors[Us];
    const uint64_t rank7 = Us == WHITE ? RANK_7_BB : RANK_2_BB;
    const uint64_t rank3 = Us == WHITE ? RANK_3_BB : RANK_6_BB;
    const uint64_t empty = ~p.Occupied;
    const uint64_t single = ShiftUp(Us, pawns & ~rank7);
    for (uint64_t t = single & target; t; t &= t - 1) {
        const int to = Lsb(t);
        TORVEX_PAWN_MOVE(to - UpDelta(Us), Emit(list, n, MakeMoveCode(from, to)))
    }
    // A pawn that reaches its third rank with one step began on its start rank. The square passed
    // over must be empty but need not be in target; from is two steps back, so e2-e4 gives 28 - 16
    // = 12.
    for (uint64_t t = ShiftUp(Us, single & empty & rank3) & target; t; t &= t - 1) {
        const int to = Lsb(t);
        TORVEX_PAWN_MOVE(to - 2 * UpDelta(Us), Emit(list, n, MakeMoveCode(from, to)))
    }
    for (uint64_t t = ShiftUp(Us, pawns & rank7) & target; t; t &= t - 1) {
        const int to = Lsb(t);
        TORVEX_PAWN_MOVE(to - UpDelta(Us), {
            Emit(list, n, MakeMoveCode(from, to, KNIGHT));
            Emit(list, n, MakeMoveCode(from, to, ROOK));
            Emit(list, n, MakeMoveCode(from, to, BISHOP));
        })
    }
    return n;
}

// Needs at least one checker, since Lsb is taken of Checkers below. King moves come first, then,
// against a single checker, captures of it and moves onto the squares between.
template <int Us, bool Legal>
int TBoard::EvasionsOf(int n, TMoveList& list, uint64_t pinned) const {
    const TPosition& p = Position;
    const int king = p.KingSq[Us];
    uint64_t behind = 0;
    const uint64_t sliders = p.Pieces[BISHOP] | p.Pieces[ROOK] | p.Pieces[QUEEN];
    for (uint64_t c = p.Checkers & sliders; c; c &= c - 1) {
        int checker = Lsb(c);
        // The line through a checking slider and the king is closed to the king, also beyond it:
        // with a rook on e8 and the king on e4, AttackedBy would miss e3, because the king still
        // stands in the occupancy. The XOR leaves out the checker's own square, so that the king
        // may capture it.
        behind = (behind | LineBB[king][checker]) ^ Bit(checker);
    }
    for (uint64_t t = PseudoAttacks[KING][king] & ~p.Colors[Us] & ~behind; t; t &= t - 1) {
        const int to = Lsb(t);
        if (Legal && AttackedBy(to, Us ^ 1, p.Occupied)) continue;
        Emit(list, n, MakeMoveCode(king, to) | ((p.Occupied >> to) & 1 ? MOVE_CAPTURE : 0));
    }
    // With two checkers no single capture or block answers both, so the king moves are the
    // complete answer.
    if (p.Checkers & (p.Checkers - 1)) return n;

    const int checker = Lsb(p.Checkers);
    // For a rook on e8 against a king on e1 this is e2 to e8; for a knight or an adjacent checker
    // BetweenBB adds nothing and the capture alone remains.
    const uint64_t target = BetweenBB[king][checker] | Bit(checker);
    n = GeneratePieceMoves<Legal>(Us, target, list, n, false, pinned);

    const uint64_t pawns = p.Pieces[PAWN] & p.Colors[Us];
    const uint64_t rank7 = Us == WHITE ? RANK_7_BB : RANK_2_BB;
    const uint64_t rank3 = Us == WHITE ? RANK_3_BB : RANK_6_BB;
    const uint64_t empty = ~p.Occupied;
    const uint64_t normal = pawns & ~rank7, promoting = pawns & rank7;
    // target contains the checker's occupied square, hence the mask with empty: a push may block
    // but not capture.
    const uint64_t single = ShiftUp(Us, normal) & empty;
    for (uint64_t t = single & target; t; t &= t - 1) {
        const int to = Lsb(t);
        TORVEX_PAWN_MOVE(to - UpDelta(Us), Emit(list, n, MakeMoveCode(from, to)))
    }
    for (uint64_t t = ShiftUp(Us, single & rank3) & empty & target; t; t &= t - 1) {
        const int to = Lsb(t);
        TORVEX_PAWN_MOVE(to - 2 * UpDelta(Us), Emit(list, n, MakeMoveCode(from, to)))
    }
    const uint64_t checkerBB = Bit(checker);
    for (uint64_t t = ShiftUpLeft(Us, normal) & checkerBB; t; t &= t - 1) {
        const int to = Lsb(t);
        TORVEX_PAWN_MOVE(to - UpLeftDelta(Us), Emit(list, n, MakeMoveCode(from, to) | MOVE_CAPTURE))
    }
    for (uint64_t t = ShiftUpRight(Us, normal) & checkerBB; t; t &= t - 1) {
        const int to = Lsb(t);
        TORVEX_PAWN_MOVE(to - UpRightDelta(Us), Emit(list, n, MakeMoveCode(from, to) | MOVE_CAPTURE))
    }
    // The pawn to be captured must be the checker: with the en passant square on d6 (43), white
    // needs the checker on d5 (35).
    if (p.EpSquare != NO_SQUARE && checker == p.EpSquare - UpDelta(Us)) {
        for (uint64_t f = PawnAttacks[Us ^ 1][p.EpSquare] & normal; f; f &= f - 1) {
            const TMove m = MakeMoveCode(Lsb(f), p.EpSquare) | MOVE_CAPTURE;
            if (!Legal || LegalTest(m, pinned, Us, king)) Emit(list, n, m);
        }
    }
    if (promoting) {
        PromotionCaptures<Us, Legal>(list, n, promoting, checkerBB, pinned);
        for (uint64_t t = ShiftUp(Us, promoting) & empty & target; t; t &= t - 1) {
            const int to = Lsb(t);
            TORVEX_PAWN_MOVE(to - UpDelta(Us), EmitPromotions(list, n, from, to, 0))
        }
    }
    return n;
}

#undef TORVEX_PAWN_MOVE

// Lists quiet checks as pseudo-legal moves; ci must describe this same position. Pieces in
// DcCandidates are handled in the first loop, on any empty square and without regard to target,
// and are masked out of the direct loops so that no move is listed twice. Pushes that promote are
// left out.
template <int Us>
int TBoard::QuietChecksOf(int n, uint64_t target, const TCheckInfo& ci, TMoveList& list) const {
    const TPosition& p = Position;
    const int ek = ci.EnemyKingSq;
    const uint64_t occ = p.Occupied;
    const uint64_t empty = ~occ;
    const uint64_t dc = ci.DcCandidates;
    const uint64_t ours = p.Colors[Us];

    // discovered checks by pieces
    for (uint64_t b = dc & ~p.Pieces[PAWN]; b; b &= b - 1) {
        int from = Lsb(b);
        int type = TypeAt(from);
        uint64_t t = PieceAttacks(type, from, occ) & empty;
        // A king moving along the line would go on blocking it, so squares in line with the enemy
        // king are dropped. Sliders need no such mask: a lone blocker able to move along the line
        // would already be giving check.
        if (type == KING) t &= ~(PseudoAttacks[ROOK][ek] | PseudoAttacks[BISHOP][ek]);
        for (; t; t &= t - 1) Emit(list, n, MakeMoveCode(from, Lsb(t)));
    }
    // direct checks
    for (uint64_t b = p.Pieces[KNIGHT] & ours & ~dc; b; b &= b - 1) {
        int from = Lsb(b);
        for (uint64_t t = PseudoAttacks[KNIGHT][from] & target & ci.CheckSquares[KNIGHT]; t; t &= t - 1)
            Emit(list, n, MakeMoveCode(from, Lsb(t)));
    }
    // sliders only when a check square lies on one of their empty-board lines
    for (int type = BISHOP; type <= QUEEN; ++type) {
        for (uint64_t b = p.Pieces[type] & ours & ~dc; b; b &= b - 1) {
            int from = Lsb(b);
            if (!(PseudoAttacks[type][from] & target & ci.CheckSquares[type])) continue;
            for (uint64_t t = PieceAttacks(type, from, occ) & target & ci.CheckSquares[type]; t; t &= t - 1)
                Emit(list, n, MakeMoveCode(from, Lsb(t)));
        }
    }
    // castlings that check with the rook
    if (p.Castling & CastlingMaskOf(Us)) {
        const int kingFrom = p.KingSq[Us];
        for (int side = 0; side < 2; ++side) {
            if (!(side == 0 ? CastlingAllowed<Us, 0>() : CastlingAllowed<Us, 1>())) continue;
            const TMove m = p.CastlingRules.Move[2 * Us + side];
            // The king's destination is not tested here, so these moves rely on the later legality
            // test.
            if (CastlingRookChecks(Us, kingFrom, MoveTo(m), ek)) Emit(list, n, m);
        }
    }
    // pawn pushes
    const uint64_t pawns = p.Pieces[PAWN] & ours;
    const uint64_t rank7 = Us == WHITE ? RANK_7_BB : RANK_2_BB;
    const uint64_t rank3 = Us == WHITE ? RANK_3_BB : RANK_6_BB;
    const uint64_t checkSquares = PawnAttacks[Us ^ 1][ek];
    const uint64_t normal = pawns & ~rank7;
    const uint64_t single = ShiftUp(Us, normal) & empty;
    uint64_t singleChecks = single & checkSquares;
    uint64_t doubleChecks = ShiftUp(Us, single & rank3) & empty & target & checkSquares;
    if (normal & dc) {
        // A pawn on the enemy king's file stays on it when pushed and uncovers nothing, so that
        // file is taken out.
        uint64_t dcSingle = ShiftUp(Us, normal & dc) & empty & ~FileBB(ek);
        singleChecks |= dcSingle;
        // Merging with OR lists a push once even if it both checks directly and uncovers a check.
        doubleChecks |= ShiftUp(Us, dcSingle & rank3) & empty;
    }
    for (uint64_t t = singleChecks; t; t &= t - 1) {
        int to = Lsb(t);
        Emit(list, n, MakeMoveCode(to - UpDelta(Us), to));
    }
    for (uint64_t t = doubleChecks; t; t &= t - 1) {
        int to = Lsb(t);
        Emit(list, n, MakeMoveCode(to - 2 * UpDelta(Us), to));
    }
    return n;
}

// All pseudo-legal moves (with Legal: all legal moves) from list index first on; returns the index
// after the last one.
template <bool Legal>
inline int TBoard::AllMoves(int first, TMoveList& list, uint64_t pinned) const {
    const int us = Position.SideToMove;
    if (Position.Checkers)
        return us == WHITE ? EvasionsOf<WHITE, Legal>(first, list, pinned)
                           : EvasionsOf<BLACK, Legal>(first, list, pinned);
    const uint64_t enemy = Position.Colors[us ^ 1], empty = ~Position.Occupied;
    if (us == WHITE)
        return QuietsOf<WHITE, Legal>(CapturesOf<WHITE, Legal>(first, enemy, list, pinned), empty, list, pinned);
    return QuietsOf<BLACK, Legal>(CapturesOf<BLACK, Legal>(first, enemy, list, pinned), empty, list, pinned);
}

// Counts by changing Position for a moment and then putting the three fields back, so nothing else
// may read this board meanwhile.
int TBoard::CountPseudoLegal(int side) {
    TPosition& p = Position;
    const int savedSide = p.SideToMove, savedEp = p.EpSquare;
    const uint64_t savedCheckers = p.Checkers;
    p.SideToMove = side;
    // The en passant square belongs to the side really to move, so the other side must not capture
    // on it.
    if (side != savedSide) p.EpSquare = NO_SQUARE;
    // Cleared so that AllMoves counts ordinary captures and quiets even when a king is in check.
    p.Checkers = 0;
    TMoveList scratch;  // its own per call: positions are set up on several threads at once
    int n = AllMoves<false>(0, scratch, 0);
    p.SideToMove = savedSide;
    p.EpSquare = savedEp;
    p.Checkers = savedCheckers;
    return n;
}

// ---- generators ----

int TBoard::GenerateCaptures(int first, uint64_t target, TMoveList& list) const {
    if (Position.SideToMove == WHITE) return CapturesOf<WHITE, false>(first, target, list, 0) - first;
    return CapturesOf<BLACK, false>(first, target, list, 0) - first;
}

int TBoard::GenerateQuiets(int first, uint64_t target, TMoveList& list) const {
    if (Position.SideToMove == WHITE) return QuietsOf<WHITE, false>(first, target, list, 0) - first;
    return QuietsOf<BLACK, false>(first, target, list, 0) - first;
}

int TBoard::GenerateEvasions(int first, TMoveList& list) const {
    if (Position.SideToMove == WHITE) return EvasionsOf<WHITE, false>(first, list, 0) - first;
    return EvasionsOf<BLACK, false>(first, list, 0) - first;
}

int TBoard::GenerateQuietChecks(int first, uint64_t target, const TCheckInfo& ci, TMoveList& list) const {
    if (Position.SideToMove == WHITE) return QuietChecksOf<WHITE>(first, target, ci, list) - first;
    return QuietChecksOf<BLACK>(first, target, ci, list) - first;
}

// The pseudo-legal generators with the legality test applied as each move is emitted: the same
// moves in the same order as filtering their output, without a second pass.
int TBoard::GenerateLegal(int first, TMoveList& list) const {
    const int us = Position.SideToMove;
    // The pins are worked out once here and passed down; the pseudo-legal generators pass 0, as
    // their templates do not use it.
    const uint64_t pinned = BlockersFor(Position.KingSq[us], us ^ 1, us);
    return AllMoves<true>(first, list, pinned) - first;
}
