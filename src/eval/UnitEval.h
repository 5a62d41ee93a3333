// The static evaluation: packed-score arithmetic, the driver, the lazy test and the final blend.
#pragma once

#include <cstdint>

#include "core/Global_Functions.h"

// Packed scores are added, subtracted, negated and scaled half by half: each 16-bit half wraps on
// its own and nothing carries from the midgame half into the endgame half.
inline TScore ScoreAdd(TScore a, TScore b) { return MakeScore(ScoreMg(a) + ScoreMg(b), ScoreEg(a) + ScoreEg(b)); }
inline TScore ScoreSub(TScore a, TScore b) { return MakeScore(ScoreMg(a) - ScoreMg(b), ScoreEg(a) - ScoreEg(b)); }
inline TScore ScoreNeg(TScore a) { return MakeScore(-ScoreMg(a), -ScoreEg(a)); }
inline TScore ScoreMul(TScore a, int n) { return MakeScore(ScoreMg(a) * n, ScoreEg(a) * n); }

// What a term group returns: White's score and Black's score, each from its own side.
struct TScorePair {
    TScore Score[2];
};

// Static score of the global position, from the side to move's point of view.
int Evaluate();
// True when half the blended size of score is beyond margin plus a share of the non-pawn material.
bool LazyCutoff(TScore score, int margin);
// Scales the endgame half for the strong side and blends by phase; White's point of view.
int ScaleAndBlend(TScore score);

constexpr int TEMPO_BONUS = 28;
constexpr int LAZY_MARGIN_PIECES = 1300;
constexpr int LAZY_MARGIN_THREATS = 1150;
