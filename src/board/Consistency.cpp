// Consistency of the incremental position fields, for the debug asserts of make and unmake.
#include "board/HashKeys.h"
#include "board/MovesInternal.h"

// Takes Board as the reference and rebuilds the bitboards, keys and material from it, failing at
// the first difference. Checkers and the piece-square sums are not compared.
bool TBoard::PositionIsConsistent() const {
    const TPosition& p = Position;
    uint64_t colours[2] = {0, 0}, pieces[7] = {};
    _hash key = 0, pawnKey = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const int code = p.Board[sq];
        if (code == 0) continue;
        const int colour = ColorOf(code), type = TypeOf(code);
        if (type < PAWN || type > KING) return false;
        colours[colour] |= Bit(sq);
        // Kings are in no Pieces bitboard, only in Colors and KingSq; a second king of one colour
        // fails here because KingSq holds one square.
        if (type == KING) {
            if (p.KingSq[colour] != sq) return false;
        } else {
            pieces[type] |= Bit(sq);
        }
        key ^= PieceKeys[colour][type][sq];
        if (type == PAWN) pawnKey ^= PieceKeys[colour][PAWN][sq];
    }
    if (colours[WHITE] != p.Colors[WHITE] || colours[BLACK] != p.Colors[BLACK]) return false;
    if (p.Occupied != (colours[WHITE] | colours[BLACK])) return false;
    for (int t = PAWN; t <= QUEEN; ++t)
        if (pieces[t] != p.Pieces[t]) return false;
    if (p.EpSquare != NO_SQUARE) key ^= EpKeys[p.EpSquare];
    key ^= CastlingKeys[p.Castling];
    if (p.SideToMove == BLACK) key ^= SideKey;
    if (key != p.Key || pawnKey != p.PawnKey) return false;
    // The bitboards already match Board, so the counts can come from them. Each kind adds one key
    // chosen by its count, zero included: losing one of eight pawns swaps key 8 for key 7.
    _hash materialKey = 0;
    for (int c = 0; c < 2; ++c)
        for (int t = PAWN; t <= QUEEN; ++t) materialKey ^= MaterialKeys[c][t][PopCount(PiecesOf(c, t))];
    return materialKey == p.MaterialKey && p.NonPawnMaterial[WHITE] == NonPawnMaterialOf(WHITE) &&
           p.NonPawnMaterial[BLACK] == NonPawnMaterialOf(BLACK);
}
