// The static evaluation: the driver, the lazy test and the final blend.
#pragma once

#include <cstdint>

#include "core/Global_Functions.h"

// The packed-score helpers (ScoreAdd, ScoreSub, ScoreNeg, ScoreMul) and TScorePair live with the
// term functions in EvalTerms.h.
#include "eval/EvalTerms.h"

// Gives the calling search thread (not the main thread) its own empty pawn and material tables.
void AttachThreadEvalTables();

// Static score of the global position, from the side to move's point of view.
int Evaluate();
// Every term summed, White's point of view, before the blend; leaves the material and pawn entries current.
TScore EvaluateTerms();
// True when half the blended size of score is beyond margin plus a share of the non-pawn material.
bool LazyCutoff(TScore score, int margin);
// The halves after the passed-pawn shrink, with the phase and the strong side's scale factor.
struct TBlendParts {
    int Mg;
    int Eg;
    int Phase;
    int ScaleFactor;
};
TBlendParts BlendParts(TScore score);
// Scales the endgame half for the strong side and blends by phase; White's point of view.
int ScaleAndBlend(TScore score);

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

// Evaluates the global position with the hand-made terms whatever UseNnue says, recording every step.
void TraceEvaluation(TEvalTrace& trace);

constexpr int TEMPO_BONUS = 28;
constexpr int LAZY_MARGIN_PIECES = 1300;
constexpr int LAZY_MARGIN_THREATS = 1150;
