// Attack maps, mobility and the placement terms of knights, bishops, rooks and queens.
#include "board/UnitMoves.h"
#include "eval/EvalTerms.h"
#include "eval/UnitEval.h"
#include "eval/UnitPawns.h"

namespace {

// Weight of a piece bearing on the enemy king zone, by type (knight, bishop, rook, queen).
constexpr int ZoneWeight[7] = {0, 0, 81, 52, 44, 10, 0};

// Knights and bishops on these ranks can settle on squares no enemy pawn will ever attack.
constexpr uint64_t OutpostZone[2] = {0x0000FFFFFF000000ULL, 0x000000FFFFFF0000ULL};

constexpr uint64_t CENTER_SQUARES = 0x1818000000ULL;

// A rook on a file without own pawns: [0] half-open, [1] open.
constexpr TScoreParts RookFileBonus[2] = {{19, 7}, {48, 29}};

// Mobility: safe squares a piece attacks, by number of squares.
constexpr TScoreParts KnightMobility[9] = {{-62, -81}, {-53, -56}, {-12, -31}, {-4, -16}, {3, 5},
                                           {13, 11},   {22, 17},   {28, 20},   {33, 25}};
constexpr TScoreParts BishopMobility[14] = {{-48, -59}, {-20, -23}, {16, -3}, {26, 13}, {38, 24}, {51, 42}, {55, 54},
                                            {63, 57},   {63, 65},   {68, 73}, {81, 78}, {81, 86}, {91, 88}, {98, 97}};
constexpr TScoreParts RookMobility[15] = {{-60, -78}, {-20, -17}, {2, 23},   {3, 39},   {3, 70},
                                          {11, 99},   {22, 103},  {31, 121}, {40, 134}, {40, 139},
                                          {41, 158},  {48, 164},  {57, 168}, {57, 169}, {62, 172}};
// clang-format off
constexpr TScoreParts QueenMobility[28] = {
    {-30, -48}, {-12, -30}, {-8, -7},   {-9, 19},   {20, 40},   {23, 55},   {23, 59},
    {35, 75},   {38, 78},   {53, 96},   {64, 96},   {65, 100},  {65, 121},  {66, 127},
    {67, 131},  {67, 133},  {72, 136},  {72, 141},  {77, 147},  {79, 150},  {93, 151},
    {108, 168}, {108, 168}, {108, 171}, {110, 182}, {114, 182}, {114, 192}, {116, 219}};

// A knight outpost on the wing with nothing to attack and few targets on its flank.
constexpr TScoreParts KnightBadOutpost = {-7, 36};
// A knight on a square no enemy pawn can ever challenge.
constexpr TScoreParts KnightOutpost = {56, 36};
// A knight that can reach such a square.
constexpr TScoreParts KnightReachableOutpost = {31, 22};
// A minor piece shielded by a pawn directly in front of it.
constexpr TScoreParts MinorBehindPawn = {18, 3};
// Minor pieces far from their own king are less useful in its defence (per step).
constexpr TScoreParts KnightKingDistance = {-8, -9};
constexpr TScoreParts BishopKingDistance = {-6, -9};
// A bishop aiming at the enemy king zone through pieces, blocked only by pawns.
constexpr TScoreParts BishopKingRing = {24, 0};
// A bishop on an outpost square.
constexpr TScoreParts BishopOutpost = {30, 23};
// Own pawns on the bishop's square colour hem it in, more so with a blocked centre.
constexpr TScoreParts BishopPawns = {-3, -7};
// Enemy pawns on the bishop's diagonals.
constexpr TScoreParts BishopXrayPawns = {-4, -5};
// A bishop that sweeps the centre along a long diagonal.
constexpr TScoreParts BishopLongDiagonal = {45, 0};
// A rook whose file runs into the enemy king zone.
constexpr TScoreParts RookKingFile = {16, 0};
// A rook on the same file as a queen.
constexpr TScoreParts RookOnQueenFile = {6, 11};
// A rook shut in by its own king, twice as bad when castling can no longer free it.
constexpr TScoreParts TrappedRook = {-55, -13};
// A queen that can be pinned or hit by a discovered attack from an enemy slider.
constexpr TScoreParts WeakQueen = {-56, -15};
// A queen deep in the enemy camp where no pawn can chase her.
constexpr TScoreParts QueenInfiltration = {-2, 14};

}  // namespace

// Work shared by all four piece types: pin restriction, attack maps, king-zone contact, mobility.
// Returns the final attack set and stores the mobility count in m.
inline uint64_t TEvaluator::RecordAttacks(int c, int type, int sq, uint64_t b, int& m) {
    TEvalState& st = EvalState;
    const int e = c ^ 1;
    if (st.PinBlockers[c] & SquareBB(sq)) b &= LineBB[Position.KingSq[c]][sq];
    st.DoubleAttacks[c] |= st.AttackMap[c][ATTACK_ALL] & b;
    st.AttackMap[c][type] |= b;
    st.AttackMap[c][ATTACK_ALL] |= b;
    if (b & st.KingZone[e]) {
        st.ZoneAttackers[c] += 1;
        st.ZoneAttackWeight[c] += ZoneWeight[type];
    }
    // clang-format on
    m = PopCount(b & st.MobilityZone[c]);
    return b;
}

// Mobility is accumulated as plain sums and packed once; 16-bit wrap-around makes this the same
// as adding every entry half by half.
inline void TEvaluator::AddMobility(const TScoreParts mob[2]) {
    for (int c = 0; c < 2; c++) EvalState.MobilityScore[c] = ScoreAdd(EvalState.MobilityScore[c], PackParts(mob[c]));
}

inline uint64_t TEvaluator::OutpostSquares(int c) const {
    return OutpostZone[c] & EvalState.AttackMap[c][PAWN] & ~CurrentPawnEntry->AttackSpan[c ^ 1];
}

inline bool TEvaluator::PawnInFront(int c, int sq) const {
    return (ShiftDown(c, Position.Pieces[PAWN]) & SquareBB(sq)) != 0;
}

void TEvaluator::PrepareEvalState() {
    TEvalState& st = EvalState;
    const TPawnEntry& pe = *CurrentPawnEntry;
    const uint64_t occ = Position.Occupied;

    // Pin blockers: the single piece between a king and an enemy slider on its line.
    for (int c = 0; c < 2; c++) {
        const int k = Position.KingSq[c];
        const uint64_t snipers = ((PseudoAttacks[ROOK][k] & (Position.Pieces[ROOK] | Position.Pieces[QUEEN])) |
                                  (PseudoAttacks[BISHOP][k] & (Position.Pieces[BISHOP] | Position.Pieces[QUEEN]))) &
                                 Position.Colors[c ^ 1];
        const uint64_t o = occ & ~snipers;
        uint64_t blockers = 0;
        for (uint64_t s = snipers; s; s &= s - 1) {
            const uint64_t b = BetweenBB[k][Lsb(s)] & o;
            if (b && !(b & (b - 1))) blockers |= b;
        }
        st.PinBlockers[c] = blockers;
    }

    st.PawnSet[WHITE] = PiecesOf(WHITE, PAWN);
    st.PawnSet[BLACK] = PiecesOf(BLACK, PAWN);
    st.AllPawns = Position.Pieces[PAWN];

    for (int c = 0; c < 2; c++) {
        const int e = c ^ 1;
        const int k = Position.KingSq[c];
        const uint64_t pawns = st.PawnSet[c];
        const uint64_t d = PawnDoubleAttacksOf(c, pawns);
        // Own pawns on their second or third rank, or with anything right in front of them.
        const uint64_t lowRanks = c == WHITE ? RANK_2_BB | RANK_3_BB : RANK_7_BB | RANK_6_BB;
        const uint64_t lowPawns = pawns & (lowRanks | ShiftDown(c, occ));
        // Pieces do not count squares blocked by their own immobile pawns, their king or queen,
        // pinned pieces, or squares covered by enemy pawns.
        st.MobilityZone[c] = ~(lowPawns | SquareBB(k) | PiecesOf(c, QUEEN) | st.PinBlockers[c] | pe.PawnAttackSet[e]);

        const uint64_t kingAttacks = PseudoAttacks[KING][k];
        for (int t = 0; t < 7; t++) st.AttackMap[c][t] = 0;
        st.AttackMap[c][KING] = kingAttacks;
        st.AttackMap[c][PAWN] = pe.PawnAttackSet[c];
        st.AttackMap[c][ATTACK_ALL] = kingAttacks | pe.PawnAttackSet[c];
        st.DoubleAttacks[c] = d | (kingAttacks & pe.PawnAttackSet[c]);

        // The king zone is always a full 3x3 block, shifted inwards from the edges.
        int zf = FileOf(k), zr = RankOf(k);
        zf = zf < 1 ? 1 : (zf > 6 ? 6 : zf);
        zr = zr < 1 ? 1 : (zr > 6 ? 6 : zr);
        const int z = zr * 8 + zf;
        st.KingZone[c] = SquareBB(z) | PseudoAttacks[KING][z];
        st.ZoneAttackers[e] = PopCount(st.KingZone[c] & pe.PawnAttackSet[e]);
        st.ZoneAttackWeight[e] = 0;
        // Squares doubly held by own pawns need no counting.
        st.KingZone[c] &= ~d;
        st.MobilityScore[c] = 0;
    }
}

TScorePair TEvaluator::EvaluateKnights() {
    TEvalState& st = EvalState;
    TScoreParts acc[2] = {}, mob[2] = {};
    st.AttackMap[WHITE][KNIGHT] = st.AttackMap[BLACK][KNIGHT] = 0;
    for (uint64_t pcs = Position.Pieces[KNIGHT]; pcs; pcs &= pcs - 1) {
        const int s = Lsb(pcs);
        const int c = ColorOf(Position.Board[s]);
        const int e = c ^ 1;
        int m;
        const uint64_t b = RecordAttacks(c, KNIGHT, s, PseudoAttacks[KNIGHT][s], m);
        AddParts(mob[c], KnightMobility[m]);

        const uint64_t outposts = OutpostSquares(c);
        const uint64_t enemies = Position.Colors[e] & ~Position.Pieces[PAWN];
        const uint64_t flank = (FileOf(s) < 4) ? QUEEN_SIDE : KING_SIDE;
        const bool onOutpost = (outposts & SquareBB(s)) != 0;
        const int file = FileOf(s);
        if (onOutpost && (file <= 1 || file >= 6) && !(b & enemies) && PopCount(enemies & flank) <= 1)
            AddParts(acc[c], KnightBadOutpost);
        else if (onOutpost) AddParts(acc[c], KnightOutpost);
        else if (b & outposts & ~Position.Colors[c]) AddParts(acc[c], KnightReachableOutpost);

        if (PawnInFront(c, s)) AddParts(acc[c], MinorBehindPawn);
        AddParts(acc[c], KnightKingDistance, Distance[Position.KingSq[c]][s]);
    }
    AddMobility(mob);
    return PackPair(acc);
}

TScorePair TEvaluator::EvaluateBishops() {
    TEvalState& st = EvalState;
    TScoreParts acc[2] = {}, mob[2] = {};
    st.AttackMap[WHITE][BISHOP] = st.AttackMap[BLACK][BISHOP] = 0;
    // Bishops see through queens of both colours.
    const uint64_t occ = Position.Occupied & ~Position.Pieces[QUEEN];
    for (uint64_t pcs = Position.Pieces[BISHOP]; pcs; pcs &= pcs - 1) {
        const int s = Lsb(pcs);
        const int c = ColorOf(Position.Board[s]);
        const int e = c ^ 1;
        int m;
        const uint64_t b = RecordAttacks(c, BISHOP, s, BishopAttacks(s, occ), m);
        AddParts(mob[c], BishopMobility[m]);

        const uint64_t pawnLines = BishopAttacks(s, st.AllPawns);
        if (!(b & st.KingZone[e]) && (pawnLines & st.KingZone[e])) AddParts(acc[c], BishopKingRing);
        if (OutpostSquares(c) & SquareBB(s)) AddParts(acc[c], BishopOutpost);
        if (PawnInFront(c, s)) AddParts(acc[c], MinorBehindPawn);
        AddParts(acc[c], BishopKingDistance, Distance[Position.KingSq[c]][s]);

        const uint64_t ownPawns = st.PawnSet[c];
        const int p = PopCount(ownPawns & ((DARK_SQUARES & SquareBB(s)) ? DARK_SQUARES : LIGHT_SQUARES));
        const int f = PopCount(ownPawns & CENTER_FILES & ShiftDown(c, Position.Occupied)) +
                      ((st.AttackMap[c][PAWN] & SquareBB(s)) ? 0 : 1);
        AddParts(acc[c], BishopPawns, p * f);

        AddParts(acc[c], BishopXrayPawns, PopCount(st.PawnSet[e] & PseudoAttacks[BISHOP][s]));
        if (PopCount(pawnLines & CENTER_SQUARES) >= 2) AddParts(acc[c], BishopLongDiagonal);
    }
    AddMobility(mob);
    return PackPair(acc);
}

TScorePair TEvaluator::EvaluateRooks() {
    TEvalState& st = EvalState;
    TScoreParts acc[2] = {}, mob[2] = {};
    st.AttackMap[WHITE][ROOK] = st.AttackMap[BLACK][ROOK] = 0;
    for (uint64_t pcs = Position.Pieces[ROOK]; pcs; pcs &= pcs - 1) {
        const int s = Lsb(pcs);
        const int c = ColorOf(Position.Board[s]);
        const int e = c ^ 1;
        // Rooks see through queens and through their own rooks.
        const uint64_t occ = Position.Occupied & ~(Position.Pieces[QUEEN] | PiecesOf(c, ROOK));
        int m;
        const uint64_t b = RecordAttacks(c, ROOK, s, RookAttacks(s, occ), m);
        AddParts(mob[c], RookMobility[m]);

        const uint64_t file = FileBB(s);
        if (!(b & st.KingZone[e]) && (file & st.KingZone[e])) AddParts(acc[c], RookKingFile);
        if (Position.Pieces[QUEEN] & file) AddParts(acc[c], RookOnQueenFile);
        if (!(st.PawnSet[c] & file)) {
            AddParts(acc[c], RookFileBonus[(st.PawnSet[e] & file) ? 0 : 1]);
        } else if (m <= 3) {
            const int kf = FileOf(Position.KingSq[c]);
            const int rf = FileOf(s);
            if ((kf < 4) == (rf < kf)) {
                const int rights = Position.Castling & CastlingMaskOf(c);
                AddParts(acc[c], TrappedRook, rights ? 1 : 2);
            }
        }
    }
    AddMobility(mob);
    return PackPair(acc);
}

TScorePair TEvaluator::EvaluateQueens() {
    TEvalState& st = EvalState;
    TScoreParts acc[2] = {}, mob[2] = {};
    st.AttackMap[WHITE][QUEEN] = st.AttackMap[BLACK][QUEEN] = 0;
    const TPawnEntry& pe = *CurrentPawnEntry;
    for (uint64_t pcs = Position.Pieces[QUEEN]; pcs; pcs &= pcs - 1) {
        const int s = Lsb(pcs);
        const int c = ColorOf(Position.Board[s]);
        const int e = c ^ 1;
        int m;
        RecordAttacks(c, QUEEN, s, BishopAttacks(s, Position.Occupied) | RookAttacks(s, Position.Occupied), m);
        AddParts(mob[c], QueenMobility[m]);

        const uint64_t snipers =
            (PseudoAttacks[ROOK][s] & PiecesOf(e, ROOK)) | (PseudoAttacks[BISHOP][s] & PiecesOf(e, BISHOP));
        const uint64_t o = Position.Occupied & ~snipers;
        for (uint64_t sn = snipers; sn; sn &= sn - 1) {
            const uint64_t between = BetweenBB[s][Lsb(sn)] & o;
            if (between && !(between & (between - 1))) {
                AddParts(acc[c], WeakQueen);
                break;
            }
        }
        if (RelativeRank(c, s) >= 4 && !(pe.AttackSpan[e] & SquareBB(s))) AddParts(acc[c], QueenInfiltration);
    }
    AddMobility(mob);
    return PackPair(acc);
}
