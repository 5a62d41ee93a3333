#include "board/UnitMoves.h"

#include <climits>

#include "eval/PsqTables.h"
#include "frontend/GameRecord.h"
#include "platform/Console.h"
#include "search/HashKeys.h"
#include "search/UnitHistory.h"
#include "search/UnitSearch.h"

TPosition Position;

namespace {

// No accepted position may have more pseudo-legal moves for either side than this, so that every
// node's captures and quiets fit one move list with room to spare.
constexpr int MAX_POSITION_MOVES = 240;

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

inline void Emit(TMoveList& list, int& n, TMove m) { list.Entries[n++] = m; }

inline bool LegalTest(TMove move, uint64_t pinned, int us, int king);

// Square deltas of the pawn shifts (ShiftUp, ShiftUpLeft, ShiftUpRight) as seen by the side us.
constexpr int UpDelta(int us) { return us == WHITE ? 8 : -8; }
constexpr int UpLeftDelta(int us) { return us == WHITE ? 7 : -9; }
constexpr int UpRightDelta(int us) { return us == WHITE ? 9 : -7; }

inline uint64_t PieceAttacks(int type, int sq, uint64_t occ) {
    switch (type) {
        case KNIGHT: return PseudoAttacks[KNIGHT][sq];
        case BISHOP: return BishopAttacks(sq, occ);
        case ROOK: return RookAttacks(sq, occ);
        case QUEEN: return BishopAttacks(sq, occ) | RookAttacks(sq, occ);
        default: return PseudoAttacks[KING][sq];
    }
}

// Moves of knights, bishops, rooks, queens (and the king if withKing) onto target; the capture bit
// is set where the destination is occupied. With Legal, only legal moves are emitted: pinned pieces
// stay on the line of their pin and the king does not step onto an attacked square.
template <bool Legal>
inline int GeneratePieceMoves(int us, uint64_t target, TMoveList& list, int n, bool withKing, uint64_t pinned) {
    const TPosition& p = Position;
    const uint64_t occ = p.Occupied;
    const int king = p.KingSq[us];
    auto pinLine = [&](int from) { return Legal && (pinned & Bit(from)) ? LineBB[king][from] : ~0ULL; };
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
            if (Legal && AttackedBy(to, us ^ 1, occ)) continue;
            Emit(list, n, MakeMoveCode(king, to) | ((occ >> to) & 1 ? MOVE_CAPTURE : 0));
        }
    }
    return n;
}

// With Legal: whether a pawn move keeps a pinned pawn on the line of its pin.
template <bool Legal>
inline bool PawnMoveKept(int from, int to, uint64_t pinned, int king) {
    return !Legal || !(pinned & Bit(from)) || (LineBB[king][from] & Bit(to));
}

// The four promotions of one pawn move in the order queen, knight, rook, bishop.
inline void EmitPromotions(TMoveList& list, int& n, int from, int to, TMove flag) {
    Emit(list, n, MakeMoveCode(from, to, QUEEN) | flag);
    Emit(list, n, MakeMoveCode(from, to, KNIGHT) | flag);
    Emit(list, n, MakeMoveCode(from, to, ROOK) | flag);
    Emit(list, n, MakeMoveCode(from, to, BISHOP) | flag);
}

// Whether the castling of the given side (0 king side, 1 queen side) passes the generator's tests.
inline bool CastlingAllowed(int us, int side) {
    const TPosition& p = Position;
    static const int Right[2][2] = {{1, 2}, {4, 8}};
    static const uint64_t Empty[2][2] = {{0x60ULL, 0x0EULL}, {0x60ULL << 56, 0x0EULL << 56}};
    static const int Passed[2][2] = {{5, 3}, {61, 59}};
    if (!(p.Castling & Right[us][side]) || (p.Occupied & Empty[us][side])) return false;
    return !AttackedBy(Passed[us][side], us ^ 1, p.Occupied);
}

inline TMove CastlingMove(int us, int side) {
    int from = us == WHITE ? 4 : 60;
    return MakeMoveCode(from, side == 0 ? from + 2 : from - 2);
}

// Pawn moves in bulk. With Legal, pinned pawns keep to their line and en passant is tested in full.
#define TORVEX_PAWN_MOVE(fromExpr, body)                               \
    {                                                                  \
        const int from = (fromExpr);                                   \
        if (PawnMoveKept<Legal>(from, to, pinned, p.KingSq[Us])) body; \
    }

// Capturing promotions of the pawns in promoting onto targets: towards file a first, then towards h.
template <int Us, bool Legal>
inline void PromotionCaptures(TMoveList& list, int& n, uint64_t promoting, uint64_t targets, uint64_t pinned) {
    const TPosition& p = Position;
    for (uint64_t t = ShiftUpLeft(Us, promoting) & targets; t; t &= t - 1) {
        const int to = Lsb(t);
        TORVEX_PAWN_MOVE(to - UpLeftDelta(Us), EmitPromotions(list, n, from, to, MOVE_CAPTURE))
    }
    for (uint64_t t = ShiftUpRight(Us, promoting) & targets; t; t &= t - 1) {
        const int to = Lsb(t);
        TORVEX_PAWN_MOVE(to - UpRightDelta(Us), EmitPromotions(list, n, from, to, MOVE_CAPTURE))
    }
}

template <int Us, bool Legal>
int CapturesOf(int n, uint64_t target, TMoveList& list, uint64_t pinned) {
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
        for (uint64_t t = ShiftUp(Us, promoting) & ~p.Occupied; t; t &= t - 1) {
            const int to = Lsb(t);
            TORVEX_PAWN_MOVE(to - UpDelta(Us), Emit(list, n, MakeMoveCode(from, to, QUEEN)))
        }
    }
    return n;
}

template <int Us, bool Legal>
int QuietsOf(int n, uint64_t target, TMoveList& list, uint64_t pinned) {
    const TPosition& p = Position;
    n = GeneratePieceMoves<Legal>(Us, target, list, n, true, pinned);
    if (p.Castling & CastlingMaskOf(Us)) {
        for (int side = 0; side < 2; ++side) {
            if (!CastlingAllowed(Us, side)) continue;
            const TMove m = CastlingMove(Us, side);
            if (Legal && AttackedBy(MoveTo(m), Us ^ 1, p.Occupied)) continue;
            Emit(list, n, m);
        }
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

template <int Us, bool Legal>
int EvasionsOf(int n, TMoveList& list, uint64_t pinned) {
    const TPosition& p = Position;
    const int king = p.KingSq[Us];
    uint64_t behind = 0;
    const uint64_t sliders = p.Pieces[BISHOP] | p.Pieces[ROOK] | p.Pieces[QUEEN];
    for (uint64_t c = p.Checkers & sliders; c; c &= c - 1) {
        int checker = Lsb(c);
        behind = (behind | LineBB[king][checker]) ^ Bit(checker);
    }
    for (uint64_t t = PseudoAttacks[KING][king] & ~p.Colors[Us] & ~behind; t; t &= t - 1) {
        const int to = Lsb(t);
        if (Legal && AttackedBy(to, Us ^ 1, p.Occupied)) continue;
        Emit(list, n, MakeMoveCode(king, to) | ((p.Occupied >> to) & 1 ? MOVE_CAPTURE : 0));
    }
    if (p.Checkers & (p.Checkers - 1)) return n;

    const int checker = Lsb(p.Checkers);
    const uint64_t target = BetweenBB[king][checker] | Bit(checker);
    n = GeneratePieceMoves<Legal>(Us, target, list, n, false, pinned);

    const uint64_t pawns = p.Pieces[PAWN] & p.Colors[Us];
    const uint64_t rank7 = Us == WHITE ? RANK_7_BB : RANK_2_BB;
    const uint64_t rank3 = Us == WHITE ? RANK_3_BB : RANK_6_BB;
    const uint64_t empty = ~p.Occupied;
    const uint64_t normal = pawns & ~rank7, promoting = pawns & rank7;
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

template <int Us>
int QuietChecksOf(int n, uint64_t target, const TCheckInfo& ci, TMoveList& list) {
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
        const int kingFrom = Us == WHITE ? 4 : 60;
        for (int side = 0; side < 2; ++side) {
            if (!CastlingAllowed(Us, side)) continue;
            int rookTo = side == 0 ? kingFrom + 1 : kingFrom - 1;
            if (RookAttacks(rookTo, occ & ~Bit(kingFrom)) & Bit(ek)) Emit(list, n, CastlingMove(Us, side));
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
        uint64_t dcSingle = ShiftUp(Us, normal & dc) & empty & ~FileBB(ek);
        singleChecks |= dcSingle;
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

// All pseudo-legal moves (with Legal: all legal moves) from list index first on; returns the index
// after the last one.
template <bool Legal>
inline int AllMoves(int first, TMoveList& list, uint64_t pinned) {
    const int us = Position.SideToMove;
    if (Position.Checkers)
        return us == WHITE ? EvasionsOf<WHITE, Legal>(first, list, pinned)
                           : EvasionsOf<BLACK, Legal>(first, list, pinned);
    const uint64_t enemy = Position.Colors[us ^ 1], empty = ~Position.Occupied;
    if (us == WHITE)
        return QuietsOf<WHITE, Legal>(CapturesOf<WHITE, Legal>(first, enemy, list, pinned), empty, list, pinned);
    return QuietsOf<BLACK, Legal>(CapturesOf<BLACK, Legal>(first, enemy, list, pinned), empty, list, pinned);
}

// ---- piece placement used by make and unmake ----

inline void PsqAdd(int code, int sq) {
    TScore s = PsqTables[code][sq];
    Position.PsqMg += ScoreMg(s);
    Position.PsqEg += ScoreEg(s);
}
inline void PsqSub(int code, int sq) {
    TScore s = PsqTables[code][sq];
    Position.PsqMg -= ScoreMg(s);
    Position.PsqEg -= ScoreEg(s);
}

// The fields that the undo record keeps, copied between the position and the record.
template <typename TTo, typename TFrom>
inline void CopyState(TTo& to, const TFrom& from) {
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

// Integer text as a FEN counter: a decimal number with an optional sign that fits 32 bits.
bool ParseCounter(const std::string& text, long long& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        if (v > INT_MAX + 1LL) return false;
    }
    if (negative) v = -v;
    if (v > INT_MAX || v < INT_MIN) return false;
    value = v;
    return true;
}

// Largest counter value taken from a FEN, so that counting moves on from it cannot overflow.
constexpr long long MAX_FEN_COUNTER = 1000000000;

int CountPseudoLegal(int side) {
    TPosition& p = Position;
    const int savedSide = p.SideToMove, savedEp = p.EpSquare;
    const uint64_t savedCheckers = p.Checkers;
    p.SideToMove = side;
    if (side != savedSide) p.EpSquare = NO_SQUARE;
    p.Checkers = 0;
    static TMoveList scratch;
    int n = AllMoves<false>(0, scratch, 0);
    p.SideToMove = savedSide;
    p.EpSquare = savedEp;
    p.Checkers = savedCheckers;
    return n;
}

}  // namespace

uint64_t AttackersTo(int sq, uint64_t occupancy) { return Attackers(sq, occupancy); }

int NonPawnMaterialOf(int colour) {
    return 2538 * PopCount(PiecesOf(colour, QUEEN)) + 1276 * PopCount(PiecesOf(colour, ROOK)) +
           825 * PopCount(PiecesOf(colour, BISHOP)) + 781 * PopCount(PiecesOf(colour, KNIGHT));
}

// ---- FEN ----

std::string ParseFen(const std::string& fen) {
    TPosition& p = Position;
    p = TPosition{};
    p.KingSq[WHITE] = p.KingSq[BLACK] = NO_SQUARE;
    p.EpSquare = NO_SQUARE;
    p.GamePly = 1;

    std::string rest = fen;
    std::string board = NextToken(rest, ' ');
    std::string expanded;
    for (char ch : board) {
        if (ch >= '1' && ch <= '8') expanded.append(static_cast<size_t>(ch - '0'), ' ');
        else expanded.push_back(ch);
    }
    for (int pos = 9; pos <= 63; pos += 9)
        if (static_cast<int>(expanded.size()) < pos || expanded[pos - 1] != '/') return "Illegal board definition";
    std::string squares;
    for (char ch : expanded)
        if (ch != '/') squares.push_back(ch);
    if (squares.size() != 64) return "Illegal board definition";

    for (int l = 0; l < 64; ++l) {
        const char ch = squares[l];
        if (ch == ' ') continue;
        const int sq = (7 - l / 8) * 8 + l % 8;
        const int code = PieceFromChar(ch);
        if (code == 0) return std::string("Illegal character \"") + ch + "\" in board definition";
        const int colour = ColorOf(code), type = TypeOf(code);
        p.Board[sq] = code;
        p.Colors[colour] |= Bit(sq);
        if (type == KING) {
            if (p.KingSq[colour] != NO_SQUARE) return "Too many Kings";
            p.KingSq[colour] = sq;
        } else {
            p.Pieces[type] |= Bit(sq);
        }
    }
    p.Occupied = p.Colors[WHITE] | p.Colors[BLACK];
    if (p.KingSq[WHITE] == NO_SQUARE || p.KingSq[BLACK] == NO_SQUARE) return "Illegal number of Kings";
    if (Distance[p.KingSq[WHITE]][p.KingSq[BLACK]] <= 1) return "Kings are too close";
    if (PopCount(PiecesOf(WHITE, PAWN)) > 8 || PopCount(PiecesOf(BLACK, PAWN)) > 8) return "Too many pawns";
    if (PopCount(p.Colors[WHITE]) > 16) return "Too many white pieces";
    if (PopCount(p.Colors[BLACK]) > 16) return "Too many black pieces";
    if (p.Pieces[PAWN] & (RANK_1_BB | RANK_8_BB)) return "Pawns on first or eighth rank";
    // Every piece beyond the initial set must stand for a missing pawn. This keeps each count within
    // the material keys (at most 10 of a kind) and the material sums far inside 16 bits.
    for (int c = 0; c < 2; ++c) {
        int extra = 0;
        static const int Initial[6] = {0, 8, 2, 2, 2, 1};
        for (int t = KNIGHT; t <= QUEEN; ++t) {
            int count = PopCount(PiecesOf(c, t));
            if (count > Initial[t]) extra += count - Initial[t];
        }
        if (extra > 8 - PopCount(PiecesOf(c, PAWN))) return "Too many promoted pieces";
    }

    std::string side = NextToken(rest, ' ');
    if (side == "w") p.SideToMove = WHITE;
    else if (side == "b") p.SideToMove = BLACK;
    else return "Illegal side to move";
    const int us = p.SideToMove, them = us ^ 1;

    p.Checkers = Attackers(p.KingSq[us], p.Occupied) & p.Colors[them];
    if (Attackers(p.KingSq[them], p.Occupied) & p.Colors[us]) return "Side not to move is in check";

    std::string castling = NextToken(rest, ' ');
    if (castling != "-") {
        if (castling.empty()) return "Illegal castling rights";
        for (char ch : castling) {
            int right = ch == 'K' ? 1 : ch == 'Q' ? 2 : ch == 'k' ? 4 : ch == 'q' ? 8 : 0;
            if (right == 0 || (p.Castling & right)) return "Illegal castling rights";
            p.Castling |= right;
        }
        const int wr = ROOK, br = ROOK + 8;
        if (((p.Castling & 2) && (p.Board[0] != wr || p.KingSq[WHITE] != 4)) ||
            ((p.Castling & 1) && (p.Board[7] != wr || p.KingSq[WHITE] != 4)) ||
            ((p.Castling & 8) && (p.Board[56] != br || p.KingSq[BLACK] != 60)) ||
            ((p.Castling & 4) && (p.Board[63] != br || p.KingSq[BLACK] != 60)))
            return "Illegal King or Rook positions according to castling rights";
    }

    const int ep = ParseSquare(NextToken(rest, ' '));
    if (ep != NO_SQUARE) {
        // the skipped square: empty, on the third rank of the side that just moved, with its pawn ahead
        const int pawnSq = ep - PawnPush[us];
        const int pawnCode = them == WHITE ? PAWN : PAWN + 8;
        if (RelativeRank(us, ep) != 5 || p.Board[ep] != 0 || p.Board[pawnSq] != pawnCode)
            return "Illegal en passant square";
        p.EpSquare = ep;
    }

    std::string halfMoves = NextToken(rest, ' ');
    if (!halfMoves.empty() && halfMoves != "-") {
        long long v = 1;
        if (!ParseCounter(halfMoves, v)) v = 1;
        if (v < 0) v = 0;
        if (v > MAX_FEN_COUNTER) v = MAX_FEN_COUNTER;
        p.Rule50 = static_cast<int32_t>(v);
    }
    std::string fullMoves = NextToken(rest, ' ');
    if (!fullMoves.empty() && fullMoves != "-") {
        long long v = 1;
        if (!ParseCounter(fullMoves, v)) v = 1;
        if (v < 0) v = 0;
        if (v > MAX_FEN_COUNTER) v = MAX_FEN_COUNTER;
        p.GamePly = static_cast<int32_t>(2 * v + (us == BLACK ? 1 : 0));
    }

    if (CountPseudoLegal(WHITE) > MAX_POSITION_MOVES || CountPseudoLegal(BLACK) > MAX_POSITION_MOVES)
        return "Too many moves";

    for (uint64_t b = p.Occupied; b; b &= b - 1) {
        int sq = Lsb(b);
        int code = p.Board[sq];
        p.Key ^= PieceKeys[ColorOf(code)][TypeOf(code)][sq];
        if (TypeOf(code) == PAWN) p.PawnKey ^= PieceKeys[ColorOf(code)][PAWN][sq];
    }
    if (p.EpSquare != NO_SQUARE) p.Key ^= EpKeys[p.EpSquare];
    p.Key ^= CastlingKeys[p.Castling];
    if (us == BLACK) p.Key ^= SideKey;
    for (int c = 0; c < 2; ++c)
        for (int t = PAWN; t <= QUEEN; ++t) p.MaterialKey ^= MaterialKeys[c][t][PopCount(PiecesOf(c, t))];
    p.NonPawnMaterial[WHITE] = NonPawnMaterialOf(WHITE);
    p.NonPawnMaterial[BLACK] = NonPawnMaterialOf(BLACK);
    ComputePsqSums(p.PsqMg, p.PsqEg);
    p.PliesFromNull = p.Rule50;

    SearchStack[-1].PositionKey = 0;
    SearchStack[0].PositionKey = 0;
    SearchStack[1].PositionKey = p.Key;
    return std::string();
}

bool SetFen(const std::string& fen, bool verbose) {
    if (Trim(fen).empty()) return false;
    std::string message = ParseFen(fen);
    GameRecordCount = 0;
    if (message.empty()) return true;
    if (verbose) WriteLine("info setboard error " + message + " in FEN " + fen);
    ParseFen(StartFen);
    return false;
}

std::string GetFen() {
    const TPosition& p = Position;
    std::string text;
    for (int rank = 7; rank >= 0; --rank) {
        int blanks = 0;
        for (int file = 0; file < 8; ++file) {
            int code = p.Board[rank * 8 + file];
            if (code == 0) {
                ++blanks;
                continue;
            }
            if (blanks) text.push_back(static_cast<char>('0' + blanks));
            blanks = 0;
            text.push_back(PIECE_CHARS[code]);
        }
        if (blanks) text.push_back(static_cast<char>('0' + blanks));
        if (rank > 0) text.push_back('/');
    }
    text += p.SideToMove == WHITE ? " w " : " b ";
    if (p.Castling & 1) text.push_back('K');
    if (p.Castling & 2) text.push_back('Q');
    if (p.Castling & 4) text.push_back('k');
    if (p.Castling & 8) text.push_back('q');
    if (text.back() == ' ') text.push_back('-');
    text.push_back(' ');
    text += p.EpSquare == NO_SQUARE ? std::string("-") : SquareName(p.EpSquare);
    text.push_back(' ');
    text += std::to_string(p.Rule50);
    text += " 0";
    return text;
}

// ---- generators ----

int GenerateCaptures(int first, uint64_t target, TMoveList& list) {
    if (Position.SideToMove == WHITE) return CapturesOf<WHITE, false>(first, target, list, 0) - first;
    return CapturesOf<BLACK, false>(first, target, list, 0) - first;
}

int GenerateQuiets(int first, uint64_t target, TMoveList& list) {
    if (Position.SideToMove == WHITE) return QuietsOf<WHITE, false>(first, target, list, 0) - first;
    return QuietsOf<BLACK, false>(first, target, list, 0) - first;
}

int GenerateEvasions(int first, TMoveList& list) {
    if (Position.SideToMove == WHITE) return EvasionsOf<WHITE, false>(first, list, 0) - first;
    return EvasionsOf<BLACK, false>(first, list, 0) - first;
}

int GenerateQuietChecks(int first, uint64_t target, const TCheckInfo& ci, TMoveList& list) {
    if (Position.SideToMove == WHITE) return QuietChecksOf<WHITE>(first, target, ci, list) - first;
    return QuietChecksOf<BLACK>(first, target, ci, list) - first;
}

// The pseudo-legal generators with the legality test applied as each move is emitted: the same
// moves in the same order as filtering their output, without a second pass.
int GenerateLegal(int first, TMoveList& list) {
    const int us = Position.SideToMove;
    const uint64_t pinned = BlockersFor(Position.KingSq[us], us ^ 1, us);
    return AllMoves<true>(first, list, pinned) - first;
}

bool IsPseudoLegal(TMove move) {
    const TPosition& p = Position;
    if (move > 0xFFFF) return false;
    const int from = MoveFrom(move), to = MoveTo(move);
    if (from == to) return false;
    const int us = p.SideToMove, them = us ^ 1;
    const int piece = p.Board[from];
    const int type = TypeOf(piece);
    const bool capture = (move & MOVE_CAPTURE) != 0;

    if ((type == PAWN && capture && to == p.EpSquare && p.Board[to] == 0) ||
        (type == KING && (from - to == 2 || to - from == 2)) || MovePromotion(move) != 0) {
        TMoveList legal;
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

    if (!p.Checkers) return true;
    if (type == KING) return !(Attackers(to, p.Occupied ^ Bit(from)) & p.Colors[them]);
    if (p.Checkers & (p.Checkers - 1)) return false;
    const int checker = Lsb(p.Checkers);
    return to == checker || (BetweenBB[p.KingSq[us]][checker] & Bit(to));
}

// ---- make / unmake ----

void SaveState(TUndoInfo& undo) { CopyState(undo, Position); }

void MakeMove(TMove move, TUndoInfo& undo, bool givesCheck) {
    TPosition& p = Position;
    const int from = MoveFrom(move), to = MoveTo(move);
    const int us = p.SideToMove, them = us ^ 1;
    const int piece = p.Board[from], type = TypeOf(piece);
    int captured = p.Board[to];

    undo.WasCapture = (move & MOVE_CAPTURE) != 0;
    undo.WasEnPassant = undo.WasCapture && captured == 0;
    undo.WasCastling = type == KING && (from - to == 2 || to - from == 2);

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
        const int left = PopCount(p.Pieces[ct] & p.Colors[them]);
        p.MaterialKey ^= MaterialKeys[them][ct][left] ^ MaterialKeys[them][ct][left + 1];
        PsqSub(captured, c);
        k ^= PieceKeys[them][ct][c];
    }

    if (p.EpSquare != NO_SQUARE) {
        k ^= EpKeys[p.EpSquare];
        p.EpSquare = NO_SQUARE;
    }

    p.Castling &= CastlingMask[from] & CastlingMask[to];
    if (p.Castling != undo.Castling) k ^= CastlingKeys[undo.Castling] ^ CastlingKeys[p.Castling];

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

    if (undo.WasCastling) {
        const int rookFrom = to > from ? to + 1 : to - 2;
        const int rookTo = to > from ? from + 1 : from - 1;
        const int rook = p.Board[rookFrom];
        const uint64_t rookBits = Bit(rookFrom) | Bit(rookTo);
        p.Board[rookFrom] = 0;
        p.Board[rookTo] = rook;
        p.Colors[us] ^= rookBits;
        p.Occupied ^= rookBits;
        p.Pieces[ROOK] ^= rookBits;
        PsqSub(rook, rookFrom);
        PsqAdd(rook, rookTo);
        k ^= PieceKeys[us][ROOK][rookFrom] ^ PieceKeys[us][ROOK][rookTo];
    }

    if (type == PAWN) {
        p.Rule50 = 0;
        p.PawnKey ^= PieceKeys[us][PAWN][from] ^ PieceKeys[us][PAWN][to];
        if (to - from == 16 || from - to == 16) {
            p.EpSquare = from + PawnPush[us];
            k ^= EpKeys[p.EpSquare];
        } else if (const int promo = MovePromotion(move)) {
            const int promoted = promo + (us == BLACK ? 8 : 0);
            p.Board[to] = promoted;
            p.Pieces[PAWN] ^= Bit(to);
            p.Pieces[promo] ^= Bit(to);
            p.PawnKey ^= PieceKeys[us][PAWN][to];
            const int pawnsLeft = PopCount(p.Pieces[PAWN] & p.Colors[us]);
            p.MaterialKey ^= MaterialKeys[us][PAWN][pawnsLeft] ^ MaterialKeys[us][PAWN][pawnsLeft + 1];
            const int promotedNow = PopCount(p.Pieces[promo] & p.Colors[us]);
            p.MaterialKey ^= MaterialKeys[us][promo][promotedNow] ^ MaterialKeys[us][promo][promotedNow - 1];
            p.NonPawnMaterial[us] += NonPawnValue[promo];
            PsqSub(piece, to);
            PsqAdd(promoted, to);
            k ^= PieceKeys[us][PAWN][to] ^ PieceKeys[us][promo][to];
        }
    }

    p.Key = k;
    p.GamePly += 1;
    p.SideToMove = them;
    p.Captured = captured;
    p.PliesFromNull += 1;
    SearchPly += 1;
    if (SearchPly > SelDepth) SelDepth = SearchPly;
    p.Checkers = givesCheck ? Attackers(p.KingSq[them], p.Occupied) & p.Colors[us] : 0;
}

void UnmakeMove(TMove move, const TUndoInfo& undo) {
    TPosition& p = Position;
    p.SideToMove ^= 1;
    const int us = p.SideToMove, them = us ^ 1;
    const int from = MoveFrom(move), to = MoveTo(move);
    int piece = p.Board[to], type = TypeOf(piece);

    if (undo.WasCastling) {
        const int rookFrom = to > from ? to + 1 : to - 2;
        const int rookTo = to > from ? from + 1 : from - 1;
        const uint64_t rookBits = Bit(rookFrom) | Bit(rookTo);
        p.Board[rookFrom] = p.Board[rookTo];
        p.Board[rookTo] = 0;
        p.Colors[us] ^= rookBits;
        p.Occupied ^= rookBits;
        p.Pieces[ROOK] ^= rookBits;
    }
    if (MovePromotion(move)) {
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

    if (undo.WasCapture) {
        const int c = undo.WasEnPassant ? to - PawnPush[us] : to;
        const int captured = p.Captured;
        p.Board[c] = captured;
        p.Pieces[TypeOf(captured)] ^= Bit(c);
        p.Colors[them] ^= Bit(c);
        p.Occupied ^= Bit(c);
    }

    CopyState(p, undo);
    p.GamePly -= 1;
    SearchPly -= 1;
}

void MakeNullMove() {
    TPosition& p = Position;
    if (p.EpSquare != NO_SQUARE) {
        p.Key ^= EpKeys[p.EpSquare];
        p.EpSquare = NO_SQUARE;
    }
    p.Key ^= SideKey;
    p.PliesFromNull = 0;
    p.SideToMove ^= 1;
}

void UnmakeNullMove(const TUndoInfo& undo) {
    TPosition& p = Position;
    p.SideToMove ^= 1;
    p.EpSquare = undo.EpSquare;
    p.Key = undo.Key;
    p.PliesFromNull = undo.PliesFromNull;
}

// ---- legality, checks, exchanges ----

uint64_t PinnedPieces(int colour) { return BlockersFor(Position.KingSq[colour], colour ^ 1, colour); }

void InitCheckInfo(TCheckInfo& ci) {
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

bool IsLegal(TMove move, uint64_t pinned) {
    const int us = Position.SideToMove;
    return LegalTest(move, pinned, us, Position.KingSq[us]);
}

bool GivesCheck(TMove move, const TCheckInfo& ci) {
    const TPosition& p = Position;
    const int from = MoveFrom(move), to = MoveTo(move);
    const int us = p.SideToMove;
    const int ek = ci.EnemyKingSq;
    const int type = TypeOf(p.Board[from]);

    if (ci.CheckSquares[type] & Bit(to)) return true;
    if ((ci.DcCandidates & Bit(from)) && !(BetweenBB[from][ek] & Bit(to)) && !(BetweenBB[to][ek] & Bit(from)))
        return true;
    if (const int promo = MovePromotion(move)) {
        const uint64_t occ = p.Occupied ^ Bit(from);
        return (PieceAttacks(promo, to, occ) & Bit(ek)) != 0;
    }
    if (type == PAWN && (move & MOVE_CAPTURE) && p.Board[to] == 0) {
        const int capSq = to - PawnPush[us];
        const uint64_t occ = (p.Occupied ^ Bit(from) ^ Bit(capSq)) | Bit(to);
        return (BishopAttacks(ek, occ) & (p.Pieces[BISHOP] | p.Pieces[QUEEN]) & p.Colors[us]) ||
               (RookAttacks(ek, occ) & (p.Pieces[ROOK] | p.Pieces[QUEEN]) & p.Colors[us]);
    }
    if (type == KING && (from - to == 2 || to - from == 2)) {
        const int rookTo = to > from ? from + 1 : from - 1;
        const int rookFrom = to > from ? to + 1 : to - 2;
        if (!(PseudoAttacks[ROOK][rookTo] & Bit(ek))) return false;
        const uint64_t occ = (p.Occupied ^ Bit(from) ^ Bit(rookFrom)) | Bit(to) | Bit(rookTo);
        return (RookAttacks(rookTo, occ) & Bit(ek)) != 0;
    }
    return false;
}

int See(TMove move) {
    const TPosition& p = Position;
    const int from = MoveFrom(move), to = MoveTo(move);
    const int moverType = TypeOf(p.Board[from]);
    if (moverType == KING && (from - to == 2 || to - from == 2)) return 0;

    const int c = ColorOf(p.Board[from]);
    int gain[40];
    gain[0] = PieceValue[TypeOf(p.Board[to])];
    uint64_t occ = p.Occupied ^ Bit(from);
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

int SeeSign(TMove move) {
    const int from = MoveFrom(move), to = MoveTo(move);
    if (PieceValue[TypeOf(Position.Board[from])] <= PieceValue[TypeOf(Position.Board[to])]) return 10000;
    return See(move);
}
