// Helpers for the tests of the evaluation terms: set up a position and build its attack maps.
#pragma once

#include <string>
#include <utility>

#include "EvalTestHelpers.h"
#include "board/UnitMoves.h"
#include "eval/EvalTerms.h"
#include "eval/UnitPawns.h"
#include "frontend/GameRecord.h"

// A packed score as a comparable (midgame, endgame) pair.
inline std::pair<int, int> Halves(TScore s) { return {ScoreMg(s), ScoreEg(s)}; }

// The per-colour results of the four piece functions, as the driver sees them.
struct TPieceTerms {
    TScorePair Knights, Bishops, Rooks, Queens;
};

// Sets up fen, probes the pawn entry and runs the attack-map and piece functions in driver order.
inline TPieceTerms PrepareTerms(const std::string& fen) {
    SetTestPosition(fen);
    Game().ProbePawns();
    Game().PrepareEvalState();
    TPieceTerms t;
    t.Knights = Game().EvaluateKnights();
    t.Bishops = Game().EvaluateBishops();
    t.Rooks = Game().EvaluateRooks();
    t.Queens = Game().EvaluateQueens();
    return t;
}
