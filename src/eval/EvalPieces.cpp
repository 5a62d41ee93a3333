// Attack maps, mobility and the placement terms of knights, bishops, rooks and queens.
#include "eval/EvalTerms.h"

TEvalState EvalState;

void PrepareEvalState() { EvalState = TEvalState{}; }
TScorePair EvaluateKnights() { return {0, 0}; }
TScorePair EvaluateBishops() { return {0, 0}; }
TScorePair EvaluateRooks() { return {0, 0}; }
TScorePair EvaluateQueens() { return {0, 0}; }
