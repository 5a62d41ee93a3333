// The evaluation driver: piece-square sums and material imbalance as the base, then pawn structure,
// pieces, king safety, passed pawns, threats and space, with two lazy exits, and the final blend.
#include "eval/UnitEval.h"

#include <algorithm>

#include "board/UnitMoves.h"
#include "eval/EvalTerms.h"
#include "eval/Nnue.h"
#include "eval/UnitEndgames.h"
#include "eval/UnitMaterial.h"
#include "eval/UnitPawns.h"

namespace {

// Many passed pawns make both halves count for more; few shrink them towards zero.
constexpr int PassedCountWeight = 9;
constexpr int MidgameShrinkBase = 30;
constexpr int EndgameShrinkBase = 80;
// The blended value is kept well inside the range the search reserves for mate scores.
constexpr int EVAL_LIMIT = 32000;

inline int Sign(int v) { return (v > 0) - (v < 0); }

// The running score keeps each half as a 32-bit sum so that no position, however extreme its
// material, can wrap a 16-bit half; it is packed, saturated, only where a TScore is read.
struct TRunningScore {
    int Mg;
    int Eg;
    void Add(TScore s) {
        Mg += ScoreMg(s);
        Eg += ScoreEg(s);
    }
    void Sub(TScore s) {
        Mg -= ScoreMg(s);
        Eg -= ScoreEg(s);
    }
    void AddPair(const TScorePair& p) {
        Add(p.White);
        Sub(p.Black);
    }
    TScore Packed() const { return MakeScore(std::clamp(Mg, -32767, 32767), std::clamp(Eg, -32767, 32767)); }
};

// Drift towards a draw as the fifty-move count grows; a count outside 0..100 (possible from a FEN,
// or beyond 100 inside the search) must neither flip nor amplify the score.
int FiftyMoveDrift(int v) {
    const int rule50 = std::clamp(Position.Rule50, 0, 100);
    return v * (100 - rule50) / 100;
}

}  // namespace

bool LazyCutoff(TScore score, int margin) {
    const int s = ScoreMg(score) + ScoreEg(score);
    const int a = (s < 0 ? -s : s) / 2;
    return a > margin + (Position.NonPawnMaterial[WHITE] + Position.NonPawnMaterial[BLACK]) / 64;
}

TBlendParts BlendParts(TScore score) {
    int mg = ScoreMg(score), eg = ScoreEg(score);
    const TPawnEntry& pe = *CurrentPawnEntry;
    const int n = PopCount(pe.Passed[WHITE] | pe.Passed[BLACK]);

    // Shrink both halves towards zero, less so with many passed pawns; never past zero.
    const int c = std::min(PassedCountWeight * n - MidgameShrinkBase, 0);
    mg += Sign(mg) * std::max(c, -std::abs(mg));
    const int d = PassedCountWeight * n - EndgameShrinkBase;
    eg += Sign(eg) * std::max(d, -std::abs(eg));

    const int strong = eg > 0 ? WHITE : BLACK;
    return {mg, eg, CurrentMaterialEntry->Phase, SelectScaleFactor(strong)};
}

int ScaleAndBlend(TScore score) {
    const TBlendParts p = BlendParts(score);
    const int e = p.Eg * (128 - p.Phase) * p.ScaleFactor / 64;
    return (p.Mg * p.Phase + e) / 128;
}

TScore EvaluateTerms() {
    ProbeMaterial();
    const int imbalance = CurrentMaterialEntry->Imbalance;
    TRunningScore score{Position.PsqMg + imbalance, Position.PsqEg + imbalance};

    ProbePawns();
    score.Add(CurrentPawnEntry->PawnScore[WHITE]);
    score.Sub(CurrentPawnEntry->PawnScore[BLACK]);

    // Far outside the margin the piece terms cannot change the verdict.
    if (!LazyCutoff(score.Packed(), LAZY_MARGIN_PIECES)) {
        PrepareEvalState();
        score.AddPair(EvaluateKnights());
        score.AddPair(EvaluateBishops());
        score.AddPair(EvaluateRooks());
        score.AddPair(EvaluateQueens());
        score.Add(EvalState.MobilityScore[WHITE]);
        score.Sub(EvalState.MobilityScore[BLACK]);
        score.Add(KingSafety(WHITE));
        score.Sub(KingSafety(BLACK));
        score.AddPair(EvaluatePassedPawns());
        if (!LazyCutoff(score.Packed(), LAZY_MARGIN_THREATS)) {
            score.AddPair(EvaluateThreats());
            score.AddPair(EvaluateSpace());
        }
    }

    return score.Packed();
}

void AttachThreadEvalTables() {
    AttachThreadPawnTable();
    AttachThreadMaterialTable();
}

int Evaluate() {
    // The network's score replaces the hand-made terms, lazy exits and endgame scaling alike.
    if (UseNnue) return FiftyMoveDrift(std::clamp(NnueEvaluate(), -EVAL_LIMIT, EVAL_LIMIT));
    int v = std::clamp(ScaleAndBlend(EvaluateTerms()), -EVAL_LIMIT, EVAL_LIMIT);
    v = v / 16 * 16;
    v = Position.SideToMove == WHITE ? v + TEMPO_BONUS : TEMPO_BONUS - v;
    return FiftyMoveDrift(v);
}
