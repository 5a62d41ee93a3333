// Static exchange evaluation.
#include "board/MovesInternal.h"

// Plays out the captures on the destination square, each side recapturing with its cheapest piece,
// then folds the running balances back so that either side may stop when going on costs it more.
// The result is from the mover's view.
int TBoard::See(TMove move) const {
    const TPosition& p = Position;
    const int from = MoveFrom(move), to = MoveTo(move);
    const int moverType = TypeOf(p.Board[from]);
    if (moverType == KING && IsCastling(ColorOf(p.Board[from]), from, to)) return 0;

    const int c = ColorOf(p.Board[from]);
    int gain[40];
    gain[0] = PieceValue[TypeOf(p.Board[to])];
    uint64_t occ = p.Occupied ^ Bit(from);
    // En passant: the destination is empty, so the captured pawn is taken off its own square and
    // counted here.
    if ((move & MOVE_CAPTURE) && p.Board[to] == 0) {
        occ ^= Bit(to - PawnPush[c]);
        gain[0] = PieceValue[PAWN];
    }
    uint64_t attackers = Attackers(to, occ);
    int side = c ^ 1;
    if (!(attackers & p.Colors[side])) return gain[0];

    const uint64_t diagonal = p.Pieces[BISHOP] | p.Pieces[QUEEN];
    const uint64_t straight = p.Pieces[ROOK] | p.Pieces[QUEEN];
    int next = moverType;
    int i = 0;
    bool kingCaptured = false;
    while (true) {
        // Balance for the side making capture i + 1. A rook taking a pawn guarded by a pawn:
        // gain[0] = P, gain[1] = R - P, folded back to P - R.
        gain[i + 1] = PieceValue[next] - gain[i];
        const uint64_t mine = attackers & p.Colors[side];
        int capturer = KING;
        uint64_t b = 0;
        for (int t = PAWN; t <= QUEEN; ++t)
            if ((b = mine & p.Pieces[t])) {
                capturer = t;
                break;
            }
        ++i;
        if (capturer != KING) {
            occ ^= b & (0 - b);
            // A knight never stands on a line to the square, so its capture uncovers no slider
            // behind it.
            if (capturer == PAWN || capturer == BISHOP || capturer == QUEEN)
                attackers |= BishopAttacks(to, occ) & diagonal;
            if (capturer == ROOK || capturer == QUEEN) attackers |= RookAttacks(to, occ) & straight;
            attackers &= occ;
        }
        side ^= 1;
        if (!(attackers & p.Colors[side]) || capturer == KING) {
            kingCaptured = capturer == KING && (attackers & p.Colors[side]);
            break;
        }
        next = capturer;
        if (i >= 38) break;
    }
    // a king capture into a still-defended square is illegal and does not count
    int last = kingCaptured ? i - 1 : i;
    for (int j = last; j >= 1; --j) gain[j - 1] = gain[j - 1] < -gain[j] ? gain[j - 1] : -gain[j];
    return gain[0];
}

int TBoard::SeeSign(TMove move) const {
    const int from = MoveFrom(move), to = MoveTo(move);
    // The mover costs no more than its victim, so the exchange cannot lose; 10000 signals that and
    // is no balance.
    if (PieceValue[TypeOf(Position.Board[from])] <= PieceValue[TypeOf(Position.Board[to])]) return 10000;
    return See(move);
}
