// The evaluation driver: piece-square sums and material imbalance as the base, then pawn structure,
// pieces, king safety, passed pawns, threats and space, with two lazy exits, and the final blend.
#include "eval/UnitEval.h"

#include <algorithm>

#include "board/UnitMoves.h"
#include "eval/EvalTerms.h"
#include "eval/Nnue.h"
#include "eval/PsqTables.h"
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

}  // namespace

// Drift towards a draw as the fifty-move count grows; a count outside 0..100 (possible from a FEN,
// or beyond 100 inside the search) must neither flip nor amplify the score.
int TEvaluator::FiftyMoveDrift(int v) const {
    const int rule50 = std::clamp(Position.Rule50, 0, 100);
    return v * (100 - rule50) / 100;
}

bool TEvaluator::LazyCutoff(TScore score, int margin) const {
    const int s = ScoreMg(score) + ScoreEg(score);
    const int a = (s < 0 ? -s : s) / 2;
    return a > margin + (Position.NonPawnMaterial[WHITE] + Position.NonPawnMaterial[BLACK]) / 64;
}

TBlendParts TEvaluator::BlendParts(TScore score) {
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

int TEvaluator::ScaleAndBlend(TScore score) {
    const TBlendParts p = BlendParts(score);
    const int e = p.Eg * (128 - p.Phase) * p.ScaleFactor / 64;
    return (p.Mg * p.Phase + e) / 128;
}

// The terms summed in the driver's order; with Traced, each is also written to the trace as it is added.
template <bool Traced>
TScore TEvaluator::SumTerms([[maybe_unused]] TEvalTrace* trace) {
    auto note = [&]([[maybe_unused]] int term, [[maybe_unused]] TScore white, [[maybe_unused]] TScore black) {
        if constexpr (Traced) {
            trace->Side[term][WHITE] = {ScoreMg(white), ScoreEg(white)};
            trace->Side[term][BLACK] = {ScoreMg(black), ScoreEg(black)};
            trace->Skipped[term] = false;
        }
    };
    auto notePair = [&note](int term, const TScorePair& p) {
        note(term, p.White, p.Black);
        return p;
    };

    ProbeMaterial();
    const int imbalance = CurrentMaterialEntry->Imbalance;
    TRunningScore score{Position.PsqMg + imbalance, Position.PsqEg + imbalance};
    note(TERM_IMBALANCE, MakeScore(imbalance, imbalance), 0);

    ProbePawns();
    score.AddPair(notePair(TERM_PAWNS, {CurrentPawnEntry->PawnScore[WHITE], CurrentPawnEntry->PawnScore[BLACK]}));

    // Far outside the margin the piece terms cannot change the verdict.
    if (!LazyCutoff(score.Packed(), LAZY_MARGIN_PIECES)) {
        PrepareEvalState();
        score.AddPair(notePair(TERM_KNIGHTS, EvaluateKnights()));
        score.AddPair(notePair(TERM_BISHOPS, EvaluateBishops()));
        score.AddPair(notePair(TERM_ROOKS, EvaluateRooks()));
        score.AddPair(notePair(TERM_QUEENS, EvaluateQueens()));
        score.AddPair(notePair(TERM_MOBILITY, {EvalState.MobilityScore[WHITE], EvalState.MobilityScore[BLACK]}));
        score.AddPair(notePair(TERM_KING_SAFETY, {KingSafety(WHITE), KingSafety(BLACK)}));
        score.AddPair(notePair(TERM_PASSED, EvaluatePassedPawns()));
        if (!LazyCutoff(score.Packed(), LAZY_MARGIN_THREATS)) {
            score.AddPair(notePair(TERM_THREATS, EvaluateThreats()));
            score.AddPair(notePair(TERM_SPACE, EvaluateSpace()));
        }
    }

    return score.Packed();
}

// The side to move's score from the blended value (White's view): rounded, tempo, fifty-move drift.
int TEvaluator::FinishHandMade(int blended) const {
    int v = std::clamp(blended, -EVAL_LIMIT, EVAL_LIMIT);
    v = v / 16 * 16;
    v = Position.SideToMove == WHITE ? v + TEMPO_BONUS : TEMPO_BONUS - v;
    return FiftyMoveDrift(v);
}

// Each colour's piece-square sum from its own side, split into material (the average of each piece's
// table over the squares it may stand on) and placement (the rest).
void TEvaluator::TracePieceSquares(TEvalTrace& trace) const {
    int mean[7][2] = {};
    for (int t = PAWN; t < KING; ++t) {
        const int first = t == PAWN ? 8 : 0, last = t == PAWN ? 56 : 64;
        int mg = 0, eg = 0;
        for (int sq = first; sq < last; ++sq) {
            mg += ScoreMg(PsqTables[t][sq]);
            eg += ScoreEg(PsqTables[t][sq]);
        }
        mean[t][0] = mg / (last - first);
        mean[t][1] = eg / (last - first);
    }
    for (int c = WHITE; c <= BLACK; ++c) {
        TScoreParts material{0, 0}, psq{0, 0};
        for (uint64_t b = Position.Colors[c]; b; b &= b - 1) {
            const int sq = Lsb(b), code = Position.Board[sq], sign = c == WHITE ? 1 : -1;
            AddParts(psq, {ScoreMg(PsqTables[code][sq]), ScoreEg(PsqTables[code][sq])}, sign);
            AddParts(material, {mean[TypeOf(code)][0], mean[TypeOf(code)][1]});
        }
        trace.Side[TERM_MATERIAL][c] = material;
        trace.Side[TERM_PLACEMENT][c] = {psq.Mg - material.Mg, psq.Eg - material.Eg};
    }
    trace.Skipped[TERM_MATERIAL] = trace.Skipped[TERM_PLACEMENT] = false;
}

TScore TEvaluator::EvaluateTerms() { return SumTerms<false>(nullptr); }

void TEvaluator::TraceEvaluation(TEvalTrace& trace) {
    trace = {};
    for (bool& skipped : trace.Skipped) skipped = true;
    TracePieceSquares(trace);
    trace.Terms = SumTerms<true>(&trace);
    trace.Blend = BlendParts(trace.Terms);
    trace.Blended = ScaleAndBlend(trace.Terms);
    trace.Final = FinishHandMade(trace.Blended);
}

// Both tables are zeroed blocks, committed as the search touches them; slot 0 of each starts with key 1 (a
// key that cannot belong to it), so that a pawnless position (pawn key 0) or a material key of 0 never
// meets an entry that was never computed.
TEvaluator::TEvaluator()
    : PawnTable(AllocateThreadTable(OwnPawnTable, PAWN_TABLE_SIZE, "a pawn table")),
      CurrentPawnEntry(PawnTable),
      MaterialTable(AllocateThreadTable(OwnMaterialTable, MATERIAL_TABLE_SIZE, "a material table")),
      CurrentMaterialEntry(MaterialTable) {
    PawnTable[0].Key = 1;
    MaterialTable[0].Key = 1;
}

int TEvaluator::Evaluate() {
    // The network's score replaces the hand-made terms, lazy exits and endgame scaling alike.
    if (UseNnue) return FiftyMoveDrift(std::clamp(NnueEvaluate(), -EVAL_LIMIT, EVAL_LIMIT));
    return FinishHandMade(ScaleAndBlend(EvaluateTerms()));
}
