// Make and unmake: the only code that changes the position during play and search.
#include <cassert>

#include "board/BoardChanges.h"
#include "board/HashKeys.h"
#include "board/MovesInternal.h"
#include "board/PieceSquare.h"

// Plays moves on the position and takes them back, keeping board, bitboards, hash keys, material
// and piece-square sums in step. SaveState must fill the undo record before MakeMove or
// MakeNullMove runs, as neither stores the old state itself. UnmakeMove moves the pieces back by
// hand and copies the saved fields from the record, so moves have to be undone in reverse order.
// While BoardChanges.Track is set, a make pushes one change entry and its unmake pops it.
inline void TBoard::PsqAdd(int code, int sq) {
    TScore s = PsqTables[code][sq];
    Position.PsqMg += ScoreMg(s);
    Position.PsqEg += ScoreEg(s);
}

inline void TBoard::PsqSub(int code, int sq) {
    TScore s = PsqTables[code][sq];
    Position.PsqMg -= ScoreMg(s);
    Position.PsqEg -= ScoreEg(s);
}

namespace {

// The fields that the undo record keeps, copied between the position and the record.
template <typename TTo, typename TFrom>
inline void CopyState(TTo& to, const TFrom& from) {
    // A field that MakeMove changes must either be listed here or be reversed by hand in
    // UnmakeMove, as the board, bitboards, king squares and ply counters are.
    to.EpSquare = from.EpSquare;
    to.Castling = from.Castling;
    to.Rule50 = from.Rule50;
    to.Checkers = from.Checkers;
    to.Captured = from.Captured;
    to.Key = from.Key;
    to.PawnKey = from.PawnKey;
    to.MaterialKey = from.MaterialKey;
    to.NonPawnMaterial[0] = from.NonPawnMaterial[0];
    to.NonPawnMaterial[1] = from.NonPawnMaterial[1];
    to.PsqMg = from.PsqMg;
    to.PsqEg = from.PsqEg;
    to.PliesFromNull = from.PliesFromNull;
}

}  // namespace

// King and rook of a castling leave their squares, then take the new ones: in Chess960 the squares of the
// two pieces may overlap. Unmaking is the same with origins and destinations swapped.
inline void TBoard::MoveCastlingPieces(int us, int kingFrom, int kingTo, int rookFrom, int rookTo) {
    TPosition& p = Position;
    const int king = p.Board[kingFrom], rook = p.Board[rookFrom];
    p.Board[kingFrom] = 0;
    p.Board[rookFrom] = 0;
    p.Board[kingTo] = king;
    p.Board[rookTo] = rook;
    // XOR lets overlapping squares cancel: with the king going f1 to g1 and the rook g1 to f1,
    // moved is 0, and the colour's squares indeed stay the same.
    const uint64_t rookBits = Bit(rookFrom) ^ Bit(rookTo);
    const uint64_t moved = Bit(kingFrom) ^ Bit(kingTo) ^ rookBits;
    p.Colors[us] ^= moved;
    p.Occupied ^= moved;
    p.Pieces[ROOK] ^= rookBits;
    p.KingSq[us] = kingTo;
}

void TBoard::SaveState(TUndoInfo& undo) const { CopyState(undo, Position); }

void TBoard::MakeMove(TMove move, TUndoInfo& undo, bool givesCheck) {
    TPosition& p = Position;
    const int from = MoveFrom(move), to = MoveTo(move);
    const int us = p.SideToMove, them = us ^ 1;
    const int piece = p.Board[from], type = TypeOf(piece);
    int captured = p.Board[to];

    undo.WasCapture = (move & MOVE_CAPTURE) != 0;
    // A capture flag with an empty destination means en passant.
    undo.WasEnPassant = undo.WasCapture && captured == 0;
    undo.WasCastling = type == KING && IsCastling(us, from, to);
    TBoardChange* change = BoardChanges.Track ? &PushBoardChange(BoardChanges) : nullptr;

    _hash k = p.Key ^ SideKey;
    p.Rule50 += 1;

    if (undo.WasCapture) {
        p.Rule50 = 0;
        int c = to;
        if (undo.WasEnPassant) {
            c = to - PawnPush[us];
            captured = p.Board[c];
        }
        const int ct = TypeOf(captured);
        if (ct == PAWN) p.PawnKey ^= PieceKeys[them][PAWN][c];
        else p.NonPawnMaterial[them] -= NonPawnValue[ct];
        p.Board[c] = 0;
        p.Pieces[ct] ^= Bit(c);
        p.Colors[them] ^= Bit(c);
        p.Occupied ^= Bit(c);
        // MaterialKey holds one key per colour, type and count, so the old count is swapped for
        // the new: taking one of two knights gives left = 1 and XORs keys 1 and 2.
        const int left = PopCount(p.Pieces[ct] & p.Colors[them]);
        p.MaterialKey ^= MaterialKeys[them][ct][left] ^ MaterialKeys[them][ct][left + 1];
        PsqSub(captured, c);
        k ^= PieceKeys[them][ct][c];
        if (change) NoteMovement(*change, captured, c, NO_SQUARE);
    }

    if (p.EpSquare != NO_SQUARE) {
        k ^= EpKeys[p.EpSquare];
        p.EpSquare = NO_SQUARE;
    }

    p.Castling &= p.CastlingRules.RightsMask[from] & p.CastlingRules.RightsMask[to];
    // undo.Castling still holds the rights from before the move, which is why SaveState has to
    // come first.
    if (p.Castling != undo.Castling) k ^= CastlingKeys[undo.Castling] ^ CastlingKeys[p.Castling];

    if (undo.WasCastling) {
        const TCastlingSquares c = CastlingSquares(us, from, to);
        const int rook = p.Board[c.RookFrom];
        MoveCastlingPieces(us, from, c.KingTo, c.RookFrom, c.RookTo);
        PsqSub(piece, from);
        PsqAdd(piece, c.KingTo);
        PsqSub(rook, c.RookFrom);
        PsqAdd(rook, c.RookTo);
        k ^= PieceKeys[us][KING][from] ^ PieceKeys[us][KING][c.KingTo];
        k ^= PieceKeys[us][ROOK][c.RookFrom] ^ PieceKeys[us][ROOK][c.RookTo];
        captured = 0;  // a Chess960 castling is written onto its own rook
        if (change) {
            NoteMovement(*change, piece, from, c.KingTo);
            NoteMovement(*change, rook, c.RookFrom, c.RookTo);
        }
    } else {
        // A captured piece has already left the destination, so the XOR clears from and sets to.
        const uint64_t fromTo = Bit(from) | Bit(to);
        p.Board[from] = 0;
        p.Board[to] = piece;
        p.Colors[us] ^= fromTo;
        p.Occupied ^= fromTo;
        if (type == KING) p.KingSq[us] = to;
        else p.Pieces[type] ^= fromTo;
        PsqSub(piece, from);
        PsqAdd(piece, to);
        k ^= PieceKeys[us][type][from] ^ PieceKeys[us][type][to];
        if (change) NoteMovement(*change, piece, from, to);
    }

    if (type == PAWN) {
        p.Rule50 = 0;
        p.PawnKey ^= PieceKeys[us][PAWN][from] ^ PieceKeys[us][PAWN][to];
        // A difference of 16 is a double push: e2 (12) to e4 (28) sets the en passant square to e3
        // (20), whether or not an enemy pawn can capture there.
        if (to - from == 16 || from - to == 16) {
            p.EpSquare = from + PawnPush[us];
            k ^= EpKeys[p.EpSquare];
        } else if (const int promo = MovePromotion(move)) {
            const int promoted = promo + (us == BLACK ? 8 : 0);
            p.Board[to] = promoted;
            // The pawn already stands on the last rank as a pawn; here it is exchanged for the new
            // piece, and the keys and sums follow.
            p.Pieces[PAWN] ^= Bit(to);
            p.Pieces[promo] ^= Bit(to);
            p.PawnKey ^= PieceKeys[us][PAWN][to];
            const int pawnsLeft = PopCount(p.Pieces[PAWN] & p.Colors[us]);
            p.MaterialKey ^= MaterialKeys[us][PAWN][pawnsLeft] ^ MaterialKeys[us][PAWN][pawnsLeft + 1];
            // This count already includes the new piece, so a second queen gives 2 and swaps key 1
            // for key 2.
            const int promotedNow = PopCount(p.Pieces[promo] & p.Colors[us]);
            p.MaterialKey ^= MaterialKeys[us][promo][promotedNow] ^ MaterialKeys[us][promo][promotedNow - 1];
            p.NonPawnMaterial[us] += NonPawnValue[promo];
            PsqSub(piece, to);
            PsqAdd(promoted, to);
            k ^= PieceKeys[us][PAWN][to] ^ PieceKeys[us][promo][to];
            if (change) {
                NoteMovement(*change, piece, to, NO_SQUARE);
                NoteMovement(*change, promoted, NO_SQUARE, to);
            }
        }
    }

    p.Key = k;
    p.GamePly += 1;
    p.SideToMove = them;
    p.Captured = captured;
    p.PliesFromNull += 1;
    SearchPly += 1;
    if (SearchPly > SelDepth) SelDepth = SearchPly;
    // givesCheck has to be exact: a wrong false would leave Checkers empty, and AllMoves would
    // then not generate evasions.
    p.Checkers = givesCheck ? Attackers(p.KingSq[them], p.Occupied) & p.Colors[us] : 0;
    assert(PositionIsConsistent());
}

void TBoard::UnmakeMove(TMove move, const TUndoInfo& undo) {
    TPosition& p = Position;
    p.SideToMove ^= 1;
    const int us = p.SideToMove, them = us ^ 1;
    const int from = MoveFrom(move), to = MoveTo(move);
    if (undo.WasCastling) {
        const TCastlingSquares c = CastlingSquares(us, from, to);
        MoveCastlingPieces(us, c.KingTo, from, c.RookTo, c.RookFrom);
    } else {
        int piece = p.Board[to], type = TypeOf(piece);
        if (MovePromotion(move)) {
            // Turns the promoted piece back into a pawn on its destination, so that the common
            // code below can move it back.
            p.Pieces[type] ^= Bit(to);
            p.Pieces[PAWN] ^= Bit(to);
            piece = PAWN + (us == BLACK ? 8 : 0);
            type = PAWN;
        }
        const uint64_t fromTo = Bit(from) | Bit(to);
        p.Board[to] = 0;
        p.Board[from] = piece;
        p.Colors[us] ^= fromTo;
        p.Occupied ^= fromTo;
        if (type == KING) p.KingSq[us] = from;
        else p.Pieces[type] ^= fromTo;
    }

    if (undo.WasCapture) {
        const int c = undo.WasEnPassant ? to - PawnPush[us] : to;
        // Read before CopyState, which overwrites Captured with the value from before this move.
        const int captured = p.Captured;
        p.Board[c] = captured;
        p.Pieces[TypeOf(captured)] ^= Bit(c);
        p.Colors[them] ^= Bit(c);
        p.Occupied ^= Bit(c);
    }

    // Keys, material, piece-square sums and checkers come back from the record rather than being
    // recomputed.
    CopyState(p, undo);
    p.GamePly -= 1;
    SearchPly -= 1;
    if (BoardChanges.Track) PopBoardChange(BoardChanges);
    assert(PositionIsConsistent());
}

// Passes the turn without moving a piece. Checkers is left as it is, so this fits only a position
// without a check; Rule50, GamePly and SearchPly do not change either.
void TBoard::MakeNullMove() {
    TPosition& p = Position;
    if (p.EpSquare != NO_SQUARE) {
        p.Key ^= EpKeys[p.EpSquare];
        p.EpSquare = NO_SQUARE;
    }
    p.Key ^= SideKey;
    p.PliesFromNull = 0;
    p.SideToMove ^= 1;
    // No movement is noted, but the entry keeps pushes and pops paired.
    if (BoardChanges.Track) PushBoardChange(BoardChanges);
}

void TBoard::UnmakeNullMove(const TUndoInfo& undo) {
    TPosition& p = Position;
    p.SideToMove ^= 1;
    // The rest of the record is not needed, since the null move changed just these fields and the
    // side.
    p.EpSquare = undo.EpSquare;
    p.Key = undo.Key;
    p.PliesFromNull = undo.PliesFromNull;
    if (BoardChanges.Track) PopBoardChange(BoardChanges);
}
