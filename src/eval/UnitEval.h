// The static evaluation: the driver, the lazy test and the final blend.
#pragma once

#include <cstdint>

#include "board/UnitMoves.h"
#include "core/Global_Functions.h"
#include "core/ThreadTables.h"
#include "eval/Nnue.h"
#include "eval/UnitMaterial.h"
#include "eval/UnitPawns.h"

// The packed-score helpers (ScoreAdd, ScoreSub, ScoreNeg, ScoreMul) and TScorePair live with the
// term functions in EvalTerms.h.
#include "eval/EvalTerms.h"

// The halves after the passed-pawn shrink, with the phase and the strong side's scale factor.
struct TBlendParts {
    int Mg;
    int Eg;
    int Phase;
    int ScaleFactor;
};

// ---- the evaluation taken apart, for the eval command ----
// The rows of the trace: material (each piece's average piece-square value) and placement (the rest of
// the piece-square sums) come from the same tables; the imbalance has no per-colour share.
enum TEvalTerm : int {
    TERM_MATERIAL,
    TERM_IMBALANCE,
    TERM_PLACEMENT,
    TERM_PAWNS,
    TERM_KNIGHTS,
    TERM_BISHOPS,
    TERM_ROOKS,
    TERM_QUEENS,
    TERM_MOBILITY,
    TERM_KING_SAFETY,
    TERM_PASSED,
    TERM_THREATS,
    TERM_SPACE,
    TERM_COUNT
};

struct TEvalTrace {
    TScoreParts Side[TERM_COUNT][2];  // each colour's share from its own side; the imbalance's is in White's
    bool Skipped[TERM_COUNT];         // left out by a lazy exit
    TScore Terms;                     // what EvaluateTerms returns: White minus Black over the rows
    TBlendParts Blend;
    int Blended;  // ScaleAndBlend, White's point of view
    int Final;    // the hand-made Evaluate, side to move's point of view
};

constexpr int TEMPO_BONUS = 28;
constexpr int LAZY_MARGIN_PIECES = 1300;
constexpr int LAZY_MARGIN_THREATS = 1150;

// A board with its evaluation: the pawn and material tables, the term state and the network's
// accumulators, and the evaluation functions that read and fill them. Every search worker is one, so
// each thread evaluates with its own caches; both tables are made empty by the constructor.
class TEvaluator : public TBoard {
    // The storage of the two tables, made before the pointers into it.
    TThreadBlock<TPawnEntry> OwnPawnTable;
    TThreadBlock<TMaterialEntry> OwnMaterialTable;

  public:
    TEvaluator();

    // ---- caches ----
    TPawnEntry* PawnTable;         // PAWN_TABLE_SIZE entries
    TPawnEntry* CurrentPawnEntry;  // the entry of the position last probed, valid for that evaluation
    // Pawn entries and shelters computed (probe misses), for tests and statistics.
    uint64_t PawnEntriesComputed = 0;
    uint64_t SheltersComputed = 0;
    TMaterialEntry* MaterialTable;  // MATERIAL_TABLE_SIZE entries
    TMaterialEntry* CurrentMaterialEntry;
    uint64_t MaterialEntriesComputed = 0;
    TEvalState EvalState{};
    // One network accumulator per depth of the recorded changes, and one for fresh evaluations.
    TNnueAccumulator Accumulators[CHANGE_STACK_SIZE]{};
    TNnueAccumulator Scratch{};
    uint64_t AccumulatorGeneration = 0;  // the NetworkGeneration the accumulators were made with

    // ---- the driver ----
    // Static score of the position, from the side to move's point of view.
    int Evaluate();
    // Every term summed, White's point of view, before the blend; leaves the material and pawn entries current.
    TScore EvaluateTerms();
    // True when half the blended size of score is beyond margin plus a share of the non-pawn material.
    bool LazyCutoff(TScore score, int margin) const;
    TBlendParts BlendParts(TScore score);
    // Scales the endgame half for the strong side and blends by phase; White's point of view.
    int ScaleAndBlend(TScore score);
    // Evaluates the position with the hand-made terms whatever UseNnue says, recording every step.
    void TraceEvaluation(TEvalTrace& trace);

    // ---- the terms (EvalPieces, EvalKing, EvalPassed) ----
    // Attack maps, mobility zones, king zones and pin blockers; zeroes the zone weights and mobility.
    void PrepareEvalState();
    TScorePair EvaluateKnights();
    TScorePair EvaluateBishops();
    TScorePair EvaluateRooks();
    TScorePair EvaluateQueens();
    // Shelter, king danger and flank pressure of colour us's king, seen from us's side.
    TScore KingSafety(int us);
    TScorePair EvaluatePassedPawns();
    TScorePair EvaluateThreats();
    TScorePair EvaluateSpace();
    // King-danger sum of colour us's king, before the quadratic penalty (for tests and displays).
    int KingDanger(int us);
    // See KingDangerAsymmetry (EvalTerms.h).
    bool KingDangerAsymmetryActive() const;

    // ---- pawns (UnitPawns) ----
    void ProbePawns();
    TScorePair EvaluatePawns(TPawnEntry& entry);
    TScore KingShelter(int colour);
    TScore CachedKingShelter(int colour);

    // ---- material (UnitMaterial, UnitEndgames) ----
    void ProbeMaterial();
    int MaterialImbalance() const;
    // Scale factor 0..70 for the endgame half when strong is ahead there; 64 means no scaling.
    int SelectScaleFactor(int strong);

    // ---- the network (Nnue) ----
    // At the start of every search: the root becomes depth 0 of the recorded changes, which the board
    // records while the network is in use; the fresh stamps retire every accumulator kept from before (one
    // made with a network since replaced, too).
    void NnueStartSearch();
    // The network's score from the side to move's view, from the accumulators kept incrementally.
    int NnueEvaluate();
    // The same computed from nothing (checks and tools).
    int NnueEvaluateFresh();

  private:
    int FiftyMoveDrift(int v) const;
    template <bool Traced>
    TScore SumTerms(TEvalTrace* trace);
    int FinishHandMade(int blended) const;
    void TracePieceSquares(TEvalTrace& trace) const;
    uint64_t RecordAttacks(int c, int type, int sq, uint64_t b, int& m);
    void AddMobility(const TScoreParts mob[2]);
    uint64_t OutpostSquares(int c) const;
    bool PawnInFront(int c, int sq) const;
    int KingDangerSum(int us, int& flank);
    int CastlingRightsOf(int colour) const;
    TScore EvaluatePawnsOf(TPawnEntry& e, int us);
    TScore ShelterAt(int us, int q);
    void CountMaterial(int counts[2][6]) const;
    void NnueRefresh(TNnueAccumulator& acc) const;
    void NnueRefreshSide(TNnueAccumulator& acc, int perspective) const;
    int NnueOutput(const TNnueAccumulator& acc) const;
};
