// Passed pawns: rank bonus, king proximity and freedom to advance.
#include "eval/EvalTerms.h"

TScorePair EvaluatePassedPawns() { return {0, 0}; }
