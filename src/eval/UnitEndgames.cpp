#include "eval/UnitEndgames.h"

int SelectScaleFactor(int) { return NORMAL_SCALE; }
int ScaleLoneRookPawnsWhite() { return NO_SCALE_ANSWER; }
int ScaleLoneRookPawnsBlack() { return NO_SCALE_ANSWER; }
TEndgameEvaluator RecognisedEndgame(const int[2][6]) { return nullptr; }
int EvaluateKXK() { return 0; }
int EvaluateKBNK() { return 0; }
int EvaluateKNNK() { return 0; }
int EvaluateKPK() { return 0; }
int EvaluateKRKP() { return 0; }
int EvaluateKRKB() { return 0; }
int EvaluateKRKN() { return 0; }
int EvaluateKQKP() { return 0; }
int EvaluateKQKR() { return 0; }
int EvaluateKNNKP() { return 0; }
