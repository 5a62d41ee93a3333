// Endgame scale factors, scaling functions and the recognised endgames.
#pragma once

#include "core/Global_Functions.h"
#include "eval/UnitMaterial.h"

// Only kings and pawns, one side without pawns: a rook pawn the bare king can stop is a draw.
int ScaleLoneRookPawnsWhite(const TBoard& board);
int ScaleLoneRookPawnsBlack(const TBoard& board);

// The evaluator recorded for the material of the position if it is a recognised endgame, else none.
TEndgameEvaluator RecognisedEndgame(const int counts[2][6]);

int EvaluateKXK();
int EvaluateKBNK();
int EvaluateKNNK();
int EvaluateKPK();
int EvaluateKRKP();
int EvaluateKRKB();
int EvaluateKRKN();
int EvaluateKQKP();
int EvaluateKQKR();
int EvaluateKNNKP();
