// Passed pawns: rank bonus, king proximity and freedom to advance.
#include "board/UnitMoves.h"
#include "eval/EvalTerms.h"
#include "eval/UnitEval.h"
#include "eval/UnitPawns.h"

namespace {

// A passed pawn is worth more the further it has come, by relative rank.
constexpr TScoreParts PassedBonusByRank[7] = {{0, 0}, {10, 28}, {17, 33}, {15, 41}, {62, 72}, {168, 177}, {276, 260}};
// The enemy king near the stop square holds the pawn; scaled by 19/4 against our king's 2.
constexpr int THEIR_KING_PROXIMITY_X4 = 19;
constexpr int OUR_KING_PROXIMITY = 2;
// Kings further than this from the pawn's path count as this far.
constexpr int MAX_KING_DISTANCE = 5;
// Freedom to advance: nothing attacks the path at all, nor the pawn's file, nor its next square.
constexpr int FREE_PATH = 35;
constexpr int SAFE_FILE = 20;
constexpr int SAFE_STOP = 9;
// The stop square is supported, or a rook or queen pushes from behind.
constexpr int SUPPORTED_STOP = 5;
// Edge pawns are easier to stop, per file from the centre.
constexpr TScoreParts PassedFile = {-11, -8};

inline int MinDistance(int a, int b) {
    const int d = Distance[a][b];
    return d < MAX_KING_DISTANCE ? d : MAX_KING_DISTANCE;
}

}  // namespace

TScorePair TEvaluator::EvaluatePassedPawns() {
    const TEvalState& st = EvalState;
    TScoreParts acc[2] = {};
    for (int us = 0; us < 2; us++) {
        const int them = us ^ 1;
        const int up = PawnPush[us];
        uint64_t b = CurrentPawnEntry->Passed[us];
        const uint64_t theirPawns = st.PawnSet[them];
        // Passers with an enemy pawn right in front of them.
        const uint64_t blockedPassers = b & ShiftDown(us, theirPawns);
        if (blockedPassers) {
            // A blocked passer lives on only if a neighbour pawn can step up beside it safely.
            const uint64_t escort = ShiftUp(us, st.PawnSet[us]) & ~Position.Colors[them] &
                                    (~st.DoubleAttacks[them] | st.AttackMap[us][ATTACK_ALL]);
            b = (b & ~blockedPassers) | (blockedPassers & ShiftSideways(escort));
        }

        for (; b; b &= b - 1) {
            const int s = Lsb(b);
            const int r = RelativeRank(us, s);
            TScoreParts bonus = PassedBonusByRank[r];
            if (r >= 3) {
                const int w = 5 * r - 13;
                const int q = s + up;
                const int dt = MinDistance(Position.KingSq[them], q);
                const int du = MinDistance(Position.KingSq[us], q);
                bonus.Eg += w * ((THEIR_KING_PROXIMITY_X4 * dt) / 4 - OUR_KING_PROXIMITY * du);
                // Our king should also be near the square after next (none for a pawn on the seventh).
                if (r != 6) bonus.Eg -= w * MinDistance(Position.KingSq[us], q + up);

                if (Position.Board[q] == 0) {
                    const uint64_t file = FileBB(s);
                    const uint64_t ahead = RanksAhead(us, s);
                    const uint64_t behind = RanksAhead(them, s);
                    const uint64_t path = file & ahead;
                    uint64_t span = (file | ShiftSideways(file)) & ahead;
                    const uint64_t rear = (Position.Pieces[ROOK] | Position.Pieces[QUEEN]) & file & behind;
                    // An enemy rook or queen behind the pawn covers its whole path.
                    if (!(rear & Position.Colors[them])) span &= st.AttackMap[them][ATTACK_ALL];
                    const uint64_t stop = SquareBB(q);
                    int k = !span ? FREE_PATH : !(span & path) ? SAFE_FILE : !(span & stop) ? SAFE_STOP : 0;
                    if ((rear & Position.Colors[us]) || (st.AttackMap[us][ATTACK_ALL] & stop)) k += SUPPORTED_STOP;
                    bonus.Mg += k * w;
                    bonus.Eg += k * w;
                }
            }
            AddParts(bonus, PassedFile, FileEdgeDistance(FileOf(s)));
            AddParts(acc[us], bonus);
        }
    }
    return PackPair(acc);
}
