// Material configurations and the material hash: phase, quadratic imbalance and scale factors.
#include "eval/UnitMaterial.h"

#include <algorithm>

#include "board/UnitMoves.h"
#include "eval/UnitEndgames.h"
#include "eval/UnitEval.h"

namespace {

// Piece groups of the imbalance: 0 bishop pair, 1 pawn, 2 knight, 3 bishop, 4 rook, 5 queen.
// How a group's value changes with the own pieces of each group (lower triangle, j <= i).
constexpr int ImbalanceOwn[6][6] = {
    {1431}, {45, 35}, {36, 260, -59}, {6, 98, 4, -24}, {-25, 2, 54, 124, -211}, {-185, 21, 124, 137, -126, -16}};
// ... and with the opponent's pieces of each group (j < i).
constexpr int ImbalanceOpp[6][6] = {{}, {35}, {7, 60}, {62, 62, 42}, {42, 40, 22, -20}, {98, 102, -44, 136, 269}};

// Without pawns, an advantage of at most a bishop is hard to convert.
constexpr int PawnlessEdgeLimit = 825;   // non-pawn advantage up to a minor piece
constexpr int PawnlessScaleNoRook = 0;   // less than a rook: cannot mate
constexpr int PawnlessScaleVsMinor = 4;  // at least a rook, against at most a minor
constexpr int PawnlessScaleOther = 14;

}  // namespace

void TEvaluator::CountMaterial(int counts[2][6]) const {
    for (int c = WHITE; c <= BLACK; ++c) {
        counts[c][0] = PopCount(PiecesOf(c, BISHOP)) >= 2 ? 1 : 0;
        for (int t = PAWN; t <= QUEEN; ++t) counts[c][t] = PopCount(PiecesOf(c, t));
    }
}

// The entry stores 16 bits; the clamp only matters for material no game can reach.
static int ImbalanceFromCounts(const int counts[2][6]) {
    const int v = (ImbalanceOf(counts, WHITE) - ImbalanceOf(counts, BLACK)) / 16;
    return std::clamp(v, -MAX_IMBALANCE, MAX_IMBALANCE);
}

int PhaseOf(int nonPawnMaterial) {
    const int n = std::clamp(nonPawnMaterial, PHASE_ENDGAME_LIMIT, PHASE_MIDGAME_LIMIT);
    return (n - PHASE_ENDGAME_LIMIT) * 128 / (PHASE_MIDGAME_LIMIT - PHASE_ENDGAME_LIMIT);
}

int ImbalanceOf(const int counts[2][6], int us) {
    const int them = us ^ 1;
    int sum = 0;
    for (int i = 0; i < 6; ++i) {
        if (!counts[us][i]) continue;
        int v = ImbalanceOwn[i][i] * counts[us][i];
        for (int j = 0; j < i; ++j) v += ImbalanceOwn[i][j] * counts[us][j] + ImbalanceOpp[i][j] * counts[them][j];
        sum += counts[us][i] * v;
    }
    return sum;
}

int TEvaluator::MaterialImbalance() const {
    int counts[2][6];
    CountMaterial(counts);
    return ImbalanceFromCounts(counts);
}

void TEvaluator::ProbeMaterial() {
    TMaterialEntry& e = MaterialTable[Position.MaterialKey & MATERIAL_TABLE_MASK];
    CurrentMaterialEntry = &e;
    if (e.Key == Position.MaterialKey) return;
    ++MaterialEntriesComputed;

    e.Key = Position.MaterialKey;
    e.ScaleFactor[WHITE] = e.ScaleFactor[BLACK] = NORMAL_SCALE;
    e.ScalingFn[WHITE] = e.ScalingFn[BLACK] = nullptr;
    const int npm[2] = {Position.NonPawnMaterial[WHITE], Position.NonPawnMaterial[BLACK]};
    const int n = npm[WHITE] + npm[BLACK];
    e.Phase = static_cast<uint8_t>(PhaseOf(n));

    int counts[2][6];
    CountMaterial(counts);
    // A recognised endgame is marked with its evaluator but otherwise scored like any material.
    e.Evaluator = RecognisedEndgame(counts);

    // Kings and pawns only, one side without pawns: rook pawns may be unwinnable.
    if (n == 0) {
        if (counts[BLACK][PAWN] == 0) e.ScalingFn[WHITE] = ScaleLoneRookPawnsWhite;
        else if (counts[WHITE][PAWN] == 0) e.ScalingFn[BLACK] = ScaleLoneRookPawnsBlack;
    }
    // Without pawns a small material edge rarely wins.
    for (int us = WHITE; us <= BLACK; ++us) {
        const int them = us ^ 1;
        if (counts[us][PAWN] == 0 && npm[us] - npm[them] <= PawnlessEdgeLimit)
            e.ScaleFactor[us] = static_cast<uint8_t>(npm[us] < NonPawnValue[ROOK]        ? PawnlessScaleNoRook
                                                     : npm[them] <= NonPawnValue[BISHOP] ? PawnlessScaleVsMinor
                                                                                         : PawnlessScaleOther);
    }
    e.Imbalance = static_cast<int16_t>(ImbalanceFromCounts(counts));
}
