// Material configurations: game phase, imbalance, scale factors and recognised endgames.
#pragma once

#include <cstdint>

#include "core/Global_Functions.h"

class TBoard;

// A scaling function reads the board and answers 0..64, or 255 for "no opinion".
using TScalingFunction = int (*)(const TBoard&);
// An evaluator of a recognised endgame (recorded as a marker; the driver does not call it).
using TEndgameEvaluator = int (*)();

constexpr int NO_SCALE_ANSWER = 255;
constexpr int NORMAL_SCALE = 64;

struct TMaterialEntry {
    _hash Key;
    int16_t Imbalance;              // White minus Black, added to both halves of the score
    uint8_t Phase;                  // 0..128, 128 = full midgame
    TEndgameEvaluator Evaluator;    // set only for a recognised endgame
    TScalingFunction ScalingFn[2];  // consulted when that colour is the strong side
    uint8_t ScaleFactor[2];         // 0..64, used when ScalingFn gives no answer
};

constexpr int MATERIAL_TABLE_SIZE = 8192;
constexpr int MATERIAL_TABLE_MASK = MATERIAL_TABLE_SIZE - 1;

// Bound on |Imbalance| kept by the entry. Material a FEN may set up (at most the promotions the
// missing pawns allow) stays within 3048, so the clamp only guards the 16-bit field.
constexpr int MAX_IMBALANCE = 4000;

constexpr int PHASE_ENDGAME_LIMIT = 3915;
constexpr int PHASE_MIDGAME_LIMIT = 15258;

// The table, the current entry and ProbeMaterial are the evaluator's (UnitEval.h).

// Phase 0..128 for a total non-pawn material of both colours.
int PhaseOf(int nonPawnMaterial);
// counts[colour][i]: 0 bishop pair (0/1), 1..5 pawns, knights, bishops, rooks, queens.
int ImbalanceOf(const int counts[2][6], int colour);
