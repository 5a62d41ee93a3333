// King safety, threats against enemy pieces and central space.
#include "board/UnitMoves.h"
#include "eval/EvalTerms.h"
#include "eval/UnitEval.h"
#include "eval/UnitPawns.h"

bool KingDangerAsymmetry = true;

namespace {

// Danger of a safe check by each piece type: [type][one square, several squares].
constexpr int SafeCheckPenalty[7][2] = {{0, 0}, {0, 0}, {792, 1283}, {645, 967}, {1084, 1897}, {772, 1119}, {0, 0}};

// Danger weights of the king-zone and check terms.
constexpr int WEAK_ZONE_SQUARE = 185;  // a king-zone square only the king or queen defends
constexpr int UNSAFE_CHECK = 148;      // a check square that is covered but still there
constexpr int NO_ENEMY_QUEEN = -873;   // attacks without a queen rarely mate
constexpr int DANGER_OFFSET = 37;
constexpr int KNIGHT_DEFENDER = -100;  // a White knight next to its king defends it
constexpr int PIN_BLOCKER = 98;        // each piece pinned against (or masking) the Black king
constexpr int DANGER_THRESHOLD = 100;  // below this the king is considered safe
// The quadratic midgame penalty is capped so that it, the shelter and the flank term together
// always fit the 16-bit half of a packed score (the cap lies far beyond any real attack: it is
// reached only above a danger of 9051, which takes a pile of promoted pieces).
constexpr int DANGER_MG_CAP = 20000;
// A king whose flank has no pawns at all is exposed in the endgame too.
constexpr TScoreParts PawnlessFlank = {-17, -95};
// Enemy attacks on the king's flank within our camp, per attacked square (double counts twice).
constexpr int FLANK_ATTACK = -8;

// The files of the king's flank, by king file.
constexpr uint64_t FA = FILE_A_BB;
constexpr uint64_t FlankMask[8] = {FA * 0x07, FA * 0x0F, FA * 0x0F, FA * 0x3C,
                                   FA * 0x3C, FA * 0xF0, FA * 0xF0, FA * 0xE0};
// Each colour's own five first ranks.
constexpr uint64_t Camp[2] = {0x000000FFFFFFFFFFULL, 0xFFFFFFFFFF000000ULL};

// Threats by minor pieces and by rooks, by type of the attacked piece.
constexpr TScoreParts MinorThreat[7] = {{0, 0}, {5, 32}, {57, 41}, {77, 56}, {88, 119}, {79, 161}, {0, 0}};
constexpr TScoreParts RookThreat[7] = {{0, 0}, {3, 46}, {37, 68}, {42, 60}, {0, 38}, {58, 41}, {0, 0}};
// The king attacks an undefended piece.
constexpr TScoreParts KingThreat = {24, 89};
// An undefended piece under attack.
constexpr TScoreParts Hanging = {69, 36};
// A weak piece the enemy queen is bound to.
constexpr TScoreParts WeakQueenProtection = {14, 0};
// Squares both sides contest where the enemy has no firm hold.
constexpr TScoreParts RestrictedPiece = {7, 7};
// A pawn that can attack a piece without being lost.
constexpr TScoreParts ThreatBySafePawn = {173, 94};

// Space counts only with plenty of pieces on the board.
constexpr int SPACE_MATERIAL = 11000;
// Files c..f of each colour's second, third and fourth ranks.
constexpr uint64_t SpaceZone[2] = {0x000000003C3C3C00ULL, 0x003C3C3C00000000ULL};

}  // namespace

// Danger sum and flank pressure of colour us's king (see KingSafety).
int TEvaluator::KingDangerSum(int us, int& flank) {
    const TEvalState& st = EvalState;
    const int them = us ^ 1;
    const int k = Position.KingSq[us];

    // Squares Them attacks that we defend at most once, by nothing but king or queen.
    const uint64_t weak = st.AttackMap[them][ATTACK_ALL] & ~st.DoubleAttacks[us] &
                          (~st.AttackMap[us][ATTACK_ALL] | st.AttackMap[us][KING] | st.AttackMap[us][QUEEN]);
    // Squares from which Them could check without losing the checking piece.
    const uint64_t safe = ~Position.Colors[them] & (~st.AttackMap[us][ATTACK_ALL] | (weak & st.DoubleAttacks[them]));

    const uint64_t occ = Position.Occupied & ~PiecesOf(us, QUEEN);
    const uint64_t rookLines = RookAttacks(k, occ);
    const uint64_t bishopLines = BishopAttacks(k, occ);

    int danger = 0;
    uint64_t unsafe = 0;
    const uint64_t rookSquares = rookLines & st.AttackMap[them][ROOK];
    const uint64_t rc = rookSquares & safe;
    if (rc) danger += SafeCheckPenalty[ROOK][PopCount(rc) >= 2];
    else unsafe |= rookSquares;

    const uint64_t qc = (rookLines | bishopLines) & st.AttackMap[them][QUEEN] & safe & ~st.AttackMap[us][QUEEN] & ~rc;
    if (qc) danger += SafeCheckPenalty[QUEEN][PopCount(qc) >= 2];

    const uint64_t bishopSquares = bishopLines & st.AttackMap[them][BISHOP];
    const uint64_t bc = bishopSquares & safe & ~qc;
    if (bc) danger += SafeCheckPenalty[BISHOP][PopCount(bc) >= 2];
    else unsafe |= bishopSquares;

    const uint64_t kn = PseudoAttacks[KNIGHT][k] & st.AttackMap[them][KNIGHT];
    if (kn & safe) danger += SafeCheckPenalty[KNIGHT][PopCount(kn & safe) >= 2];
    else unsafe |= kn;

    const uint64_t flankAttacks = st.AttackMap[them][ATTACK_ALL] & FlankMask[FileOf(k)] & Camp[us];
    flank = PopCount(flankAttacks) + PopCount(flankAttacks & st.DoubleAttacks[them]);

    danger += st.ZoneAttackers[them] * st.ZoneAttackWeight[them] + WEAK_ZONE_SQUARE * PopCount(st.KingZone[us] & weak) +
              UNSAFE_CHECK * PopCount(unsafe) + NO_ENEMY_QUEEN * (PiecesOf(them, QUEEN) ? 0 : 1) + DANGER_OFFSET;

    // The two sums are not mirrors of each other: a knight guarding the White king eases it,
    // pieces masking the Black king add to its danger.
    if (KingDangerAsymmetry) {
        if (us == WHITE) {
            if (st.AttackMap[WHITE][KNIGHT] & st.AttackMap[WHITE][KING]) danger += KNIGHT_DEFENDER;
        } else {
            danger += PIN_BLOCKER * PopCount(st.PinBlockers[BLACK]);
        }
    }
    return danger;
}

TScore KingDangerPenalty(int danger) {
    if (danger <= DANGER_THRESHOLD) return 0;
    const int64_t mg = static_cast<int64_t>(danger) * danger / 4096;
    return MakeScore(-static_cast<int>(mg < DANGER_MG_CAP ? mg : DANGER_MG_CAP), -(danger / 16));
}

int TEvaluator::KingDanger(int us) {
    int flank;
    return KingDangerSum(us, flank);
}

TScore TEvaluator::KingSafety(int us) {
    TScore score = CachedKingShelter(us);
    int flank;
    const int danger = KingDangerSum(us, flank);
    if (danger > DANGER_THRESHOLD) score = ScoreAdd(score, KingDangerPenalty(danger));
    if (!(FlankMask[FileOf(Position.KingSq[us])] & EvalState.AllPawns))
        score = ScoreAdd(score, PackParts(PawnlessFlank));
    return ScoreAdd(score, MakeScore(FLANK_ATTACK * flank, 0));
}

bool TEvaluator::KingDangerAsymmetryActive() const {
    const TEvalState& st = EvalState;
    return (st.AttackMap[WHITE][KNIGHT] & st.AttackMap[WHITE][KING]) ||
           (st.AttackMap[BLACK][KNIGHT] & st.AttackMap[BLACK][KING]) || st.PinBlockers[WHITE] || st.PinBlockers[BLACK];
}

TScorePair TEvaluator::EvaluateThreats() {
    const TEvalState& st = EvalState;
    TScoreParts acc[2] = {};
    for (int us = 0; us < 2; us++) {
        const int them = us ^ 1;
        const uint64_t nonPawn = Position.Colors[them] & ~Position.Pieces[PAWN];
        // Squares Them holds firmly: pawn-covered, or covered twice when we do not cover them twice.
        const uint64_t guarded = st.AttackMap[them][PAWN] | (st.DoubleAttacks[them] & ~st.DoubleAttacks[us]);
        const uint64_t defended = nonPawn & guarded;
        const uint64_t weak = Position.Colors[them] & ~guarded & st.AttackMap[us][ATTACK_ALL];

        if (defended | weak) {
            // Minor pieces attack anything not defended by a pawn, and pawn-defended pieces too.
            for (uint64_t b = (defended | weak) & (st.AttackMap[us][KNIGHT] | st.AttackMap[us][BISHOP]); b; b &= b - 1)
                AddParts(acc[us], MinorThreat[Position.Board[Lsb(b)] & 7]);
            // Rooks only threaten what is not firmly defended.
            for (uint64_t b = weak & st.AttackMap[us][ROOK]; b; b &= b - 1)
                AddParts(acc[us], RookThreat[Position.Board[Lsb(b)] & 7]);
            if (weak & st.AttackMap[us][KING]) AddParts(acc[us], KingThreat);
            AddParts(acc[us], Hanging,
                     PopCount(weak & (~st.AttackMap[them][ATTACK_ALL] | (nonPawn & st.DoubleAttacks[us]))));
            AddParts(acc[us], WeakQueenProtection, PopCount(weak & st.AttackMap[them][QUEEN]));
        }

        AddParts(acc[us], RestrictedPiece,
                 PopCount(st.AttackMap[them][ATTACK_ALL] & st.AttackMap[us][ATTACK_ALL] & ~guarded));

        const uint64_t safePawns = st.PawnSet[us] & (~st.AttackMap[them][ATTACK_ALL] | st.AttackMap[us][ATTACK_ALL]);
        AddParts(acc[us], ThreatBySafePawn, PopCount(PawnAttacksOf(us, safePawns) & nonPawn));
    }
    return PackPair(acc);
}

TScorePair TEvaluator::EvaluateSpace() {
    if (Position.NonPawnMaterial[WHITE] + Position.NonPawnMaterial[BLACK] < SPACE_MATERIAL) return {0, 0};
    const TEvalState& st = EvalState;
    const int blocked = CurrentPawnEntry->BlockedCount < 9 ? CurrentPawnEntry->BlockedCount : 9;
    TScore result[2];
    for (int us = 0; us < 2; us++) {
        const int them = us ^ 1;
        // Central squares behind our pawn front that enemy pawns do not cover.
        const uint64_t safe = SpaceZone[us] & ~st.PawnSet[us] & ~st.AttackMap[them][PAWN];
        uint64_t behind = st.PawnSet[us];
        behind |= ShiftDown(us, behind);
        behind |= ShiftDown(us, ShiftDown(us, behind));
        const int bonus = PopCount(safe) + PopCount(behind & safe & ~st.AttackMap[them][ATTACK_ALL]);
        const int weight = PopCount(Position.Colors[us]) - 3 + blocked;
        result[us] = MakeScore(bonus * weight * weight / 16, 0);
    }
    return {result[WHITE], result[BLACK]};
}
