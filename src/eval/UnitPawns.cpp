// Pawn structure and the pawn hash: everything that depends only on where the pawns stand,
// plus the king shelter, cached per colour with the king square and castling rights it was made for.
#include "eval/UnitPawns.h"

#include <algorithm>

#include "board/UnitMoves.h"
#include "eval/UnitEval.h"

namespace {

// Chain bonus by relative rank for a pawn that is supported or stands in a phalanx.
constexpr int PawnChainBonus[7] = {0, 7, 8, 12, 29, 48, 86};
// A pawn blocked by an enemy pawn on its fifth, sixth or seventh rank.
constexpr TScore BlockedPawnBonus[3] = {MakeScore(-11, -4), MakeScore(-3, 4), MakeScore(0, 0)};
constexpr int SupportBonus = 21;
constexpr TScore DoubledIsolatedPenalty = MakeScore(-11, -56);
constexpr TScore IsolatedPenalty = MakeScore(-5, -15);
constexpr TScore BackwardPenalty = MakeScore(-9, -24);
constexpr TScore UnopposedWeakPenalty = MakeScore(-13, -27);
constexpr TScore DoubledPenalty = MakeScore(-11, -56);
constexpr TScore DoubleLeverPenalty = MakeScore(0, -56);

// King shelter by distance of the file from the edge and relative rank of the own pawn (midgame).
// clang-format off
constexpr int ShelterTable[4][7] = {
    {-6, 81, 93, 58, 39, 18, 25},
    {-43, 61, 35, -49, -29, -11, -63},
    {-10, 75, 23, -2, 32, 3, -45},
    {-39, -13, -29, -52, -48, -67, -166}};
// Enemy pawns storming the king, by file distance from the edge and their rank (midgame; a dangerous
// storm is negative).
constexpr int StormTable[4][7] = {
    {-85, 289, 166, -97, -50, -45, -50},
    {-46, 25, -122, -45, -37, 10, -20},
    {6, -51, -168, -34, 2, 22, 14},
    {15, 11, -101, -4, -11, 15, 29}};
// An enemy storm pawn that stands right in front of an own shelter pawn.
constexpr TScore BlockedStormTable[7] = {
    MakeScore(0, 0), MakeScore(0, 0), MakeScore(-76, -78), MakeScore(10, -15),
    MakeScore(7, -10), MakeScore(4, -6), MakeScore(1, -2)};
constexpr TScore ShelterBase = MakeScore(5, 5);
constexpr int KingPawnDistanceWeight = -16;

}  // namespace

inline int TEvaluator::CastlingRightsOf(int colour) const { return Position.Castling & CastlingMaskOf(colour); }

TScore TEvaluator::EvaluatePawnsOf(TPawnEntry& e, int us) {
    const int them = us ^ 1;
    const int up = PawnPush[us];
    const uint64_t ourPawns = PiecesOf(us, PAWN);
    const uint64_t theirPawns = PiecesOf(them, PAWN);
    const uint64_t dt = PawnDoubleAttacksOf(them, theirPawns);

    e.Passed[us] = 0;
    e.ShelterKingSq[us] = -1;
    e.PawnAttackSet[us] = e.AttackSpan[us] = PawnAttacksOf(us, ourPawns);
    e.BlockedCount += PopCount(ShiftUp(us, ourPawns) & (theirPawns | dt));

    int mg = 0, eg = 0;
    auto add = [&](TScore s) { mg += ScoreMg(s); eg += ScoreEg(s); };

    for (uint64_t b = ourPawns; b; b &= b - 1) {
        const int s = Lsb(b);
        const int r = RelativeRank(us, s);
        const uint64_t ahead = RanksAhead(us, s);
        const uint64_t adjacent = AdjacentFilesBB(s);

        const uint64_t opposed = theirPawns & FileBB(s) & ahead;
        const uint64_t blocked = theirPawns & SquareBB(s + up);
        const uint64_t stoppers = theirPawns & (FileBB(s) | adjacent) & ahead;
        const uint64_t lever = theirPawns & PawnAttacks[us][s];
        const uint64_t leverPush = theirPawns & PawnAttacks[us][s + up];
        const bool doubled = (ourPawns & SquareBB(s - up)) != 0;
        const uint64_t neighbours = ourPawns & adjacent;
        const uint64_t phalanx = neighbours & RankBB(s);
        const uint64_t support = neighbours & RankBB(s - up);

        // Backward: no friendly pawn beside or behind it, and it cannot advance safely.
        const bool backward = (neighbours & ~ahead) == 0 && (leverPush | blocked) != 0;

        if (!backward && !blocked)
            e.AttackSpan[us] |= adjacent & ahead;

        // Passed: only levers stand in its way, or enough phalanx help, or a supporter can break through.
        const bool candidate =
            stoppers == lever ||
            (stoppers == leverPush && PopCount(phalanx) >= PopCount(leverPush)) ||
            (stoppers == blocked && r >= 4 && (ShiftUp(us, support) & ~(theirPawns | dt)) != 0);
        if (candidate && (ourPawns & FileBB(s) & ahead) == 0)
            e.Passed[us] |= SquareBB(s);

        if (support | phalanx) {
            // Connected pawns: more when side by side, less when opposed, plus each supporter.
            const int v = PawnChainBonus[r] * (2 + (phalanx ? 1 : 0) - (opposed ? 1 : 0)) +
                          SupportBonus * PopCount(support);
            mg += v;
            eg += v * (r - 2) / 4;
        } else if (!neighbours) {
            // clang-format on
            // Isolated; a doubled isolated pawn facing an unsupported enemy pawn is worse still.
            if (opposed && (ourPawns & FileBB(s) & ~ahead & ~SquareBB(s)) && !(theirPawns & adjacent))
                add(DoubledIsolatedPenalty);
            else {
                add(IsolatedPenalty);
                if (!opposed) add(UnopposedWeakPenalty);
            }
        } else if (backward) {
            add(BackwardPenalty);
            if (!opposed) add(UnopposedWeakPenalty);
        }

        if (!support) {
            if (doubled) add(DoubledPenalty);
            if (PopCount(lever) >= 2) add(DoubleLeverPenalty);
        }

        if (blocked && r >= 4) add(BlockedPawnBonus[r - 4]);
    }
    return MakeScore(mg, eg);
}

// Shelter of Us's own pawns and storm of the enemy pawns in front of a king on square q.
TScore TEvaluator::ShelterAt(int us, int q) {
    const int them = us ^ 1;
    const TPawnEntry& e = *CurrentPawnEntry;
    const uint64_t b = Position.Pieces[PAWN] & (RanksAhead(us, q) | RankBB(q));
    const uint64_t ours = b & Position.Colors[us] & ~e.PawnAttackSet[them];
    const uint64_t theirs = b & Position.Colors[them];

    int mg = ScoreMg(ShelterBase), eg = ScoreEg(ShelterBase);
    const int centre = std::clamp(FileOf(q), 1, 6);
    for (int f = centre - 1; f <= centre + 1; ++f) {
        const uint64_t file = FILE_A_BB << f;
        const uint64_t o = ours & file, t = theirs & file;
        // The pawn nearest to Us's first rank on each file.
        const int ro = o ? RelativeRank(us, us == WHITE ? Lsb(o) : Msb(o)) : 0;
        const int rt = t ? RelativeRank(us, us == WHITE ? Lsb(t) : Msb(t)) : 0;
        const int d = FileEdgeDistance(f);
        mg += ShelterTable[d][ro];
        if (ro != 0 && ro == rt - 1) {
            mg += ScoreMg(BlockedStormTable[rt]);
            eg += ScoreEg(BlockedStormTable[rt]);
        } else mg += StormTable[d][rt];
    }
    return MakeScore(mg, eg);
}

void TEvaluator::ProbePawns() {
    TPawnEntry& e = PawnTable[Position.PawnKey & PAWN_TABLE_MASK];
    CurrentPawnEntry = &e;
    if (e.Key == Position.PawnKey) return;
    ++PawnEntriesComputed;
    e.Key = Position.PawnKey;
    e.BlockedCount = 0;
    const TScorePair p = EvaluatePawns(e);
    e.PawnScore[WHITE] = p.White;
    e.PawnScore[BLACK] = p.Black;
}

TScorePair TEvaluator::EvaluatePawns(TPawnEntry& entry) {
    const TScore white = EvaluatePawnsOf(entry, WHITE);
    const TScore black = EvaluatePawnsOf(entry, BLACK);
    return {white, black};
}

TScore TEvaluator::KingShelter(int us) {
    TPawnEntry& e = *CurrentPawnEntry;
    const int k = Position.KingSq[us];
    ++SheltersComputed;
    e.ShelterKingSq[us] = k;
    e.ShelterCastling[us] = CastlingRightsOf(us);

    // A king that may still castle is as safe as the better of its square and its castled square.
    TScore best = ShelterAt(us, k);
    if (Position.Castling & (us == WHITE ? 1 : 4)) {
        const TScore t = ShelterAt(us, us == WHITE ? 6 : 62);
        if (ScoreMg(t) > ScoreMg(best)) best = t;
    }
    if (Position.Castling & (us == WHITE ? 2 : 8)) {
        const TScore t = ShelterAt(us, us == WHITE ? 2 : 58);
        if (ScoreMg(t) > ScoreMg(best)) best = t;
    }

    // The king should stay near its own pawns.
    const uint64_t ourPawns = PiecesOf(us, PAWN);
    int m = 6;
    if (PseudoAttacks[KING][k] & ourPawns) m = 1;
    else
        for (uint64_t b = ourPawns; b; b &= b - 1) m = std::min<int>(m, Distance[k][Lsb(b)]);
    best = ScoreAdd(best, MakeScore(0, KingPawnDistanceWeight * m));

    e.Shelter[us] = best;
    return best;
}

TScore TEvaluator::CachedKingShelter(int us) {
    const TPawnEntry& e = *CurrentPawnEntry;
    if (e.ShelterKingSq[us] == Position.KingSq[us] && e.ShelterCastling[us] == CastlingRightsOf(us))
        return e.Shelter[us];
    return KingShelter(us);
}
