#include "eval/UnitEval.h"

int Evaluate() { return TEMPO_BONUS; }
bool LazyCutoff(TScore, int) { return false; }
int ScaleAndBlend(TScore) { return 0; }
