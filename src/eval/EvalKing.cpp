// King safety, threats against enemy pieces and central space.
#include "eval/EvalTerms.h"

bool KingDangerAsymmetry = true;

TScore KingDangerPenalty(int danger) {
    if (danger <= 100) return 0;
    return MakeScore(-(danger * danger / 4096), -(danger / 16));
}
TScore KingSafety(int) { return 0; }
bool KingDangerAsymmetryActive() { return false; }
TScorePair EvaluateThreats() { return {0, 0}; }
TScorePair EvaluateSpace() { return {0, 0}; }
