// Evaluation terms read from attack maps: piece placement and mobility, king safety, threats,
// space and passed pawns. The driver (UnitEval) calls them in this order after the pawn probe:
// PrepareEvalState, EvaluateKnights, EvaluateBishops, EvaluateRooks, EvaluateQueens, then adds
// MobilityScore, then KingSafety(WHITE) - KingSafety(BLACK), EvaluatePassedPawns, and after the
// second lazy test EvaluateThreats and EvaluateSpace. All of them (TEvaluator members) read the board and
// the current pawn entry; none allocates.
#pragma once

#include <cstdint>

#include "core/Global_Functions.h"
#include "core/UTypes.h"

// Attack kinds of TEvalState::AttackMap: 0 all pieces, then by piece type pawn..king.
constexpr int ATTACK_ALL = 0;

// Scratch record of one full evaluation (colour index 0 White, 1 Black).
struct TEvalState {
    uint64_t PinBlockers[2];  // only piece between this colour's king and an aligned enemy slider
    uint64_t PawnSet[2];
    uint64_t AllPawns;
    uint64_t MobilityZone[2];   // squares on which this colour's pieces count mobility
    uint64_t AttackMap[2][7];   // [colour][0 all, 1..6 pawn..king]
    uint64_t DoubleAttacks[2];  // squares attacked at least twice
    uint64_t KingZone[2];       // squares around the king where enemy attackers are counted
    int32_t ZoneAttackers[2];   // this colour's pieces (and pawn-attacked squares) on the enemy king zone
    int32_t ZoneAttackWeight[2];
    TScore MobilityScore[2];
};

// Per-colour result of a term group: the driver adds White's and subtracts Black's.
struct TScorePair {
    TScore White;
    TScore Black;
};

// Packed-score arithmetic, half by half: no carry ever passes between midgame and endgame.
inline TScore ScoreAdd(TScore a, TScore b) { return MakeScore(ScoreMg(a) + ScoreMg(b), ScoreEg(a) + ScoreEg(b)); }
inline TScore ScoreSub(TScore a, TScore b) { return MakeScore(ScoreMg(a) - ScoreMg(b), ScoreEg(a) - ScoreEg(b)); }
inline TScore ScoreNeg(TScore a) { return MakeScore(-ScoreMg(a), -ScoreEg(a)); }
inline TScore ScoreMul(TScore a, int n) { return MakeScore(ScoreMg(a) * n, ScoreEg(a) * n); }

// An unpacked midgame/endgame pair for the term tables and their running sums; packed with
// MakeScore once at the end, which wraps each half exactly as adding packed scores would.
struct TScoreParts {
    int Mg;
    int Eg;
};
inline void AddParts(TScoreParts& acc, TScoreParts t, int n = 1) {
    acc.Mg += t.Mg * n;
    acc.Eg += t.Eg * n;
}
inline TScore PackParts(TScoreParts p) { return MakeScore(p.Mg, p.Eg); }

inline TScorePair PackPair(const TScoreParts acc[2]) { return {PackParts(acc[0]), PackParts(acc[1])}; }

// The term functions are members of TEvaluator (UnitEval.h).

// Quadratic king-danger penalty: nothing up to 100, then (-(d*d/4096), -(d/16)), the midgame
// half capped at 20000 so that king safety never wraps a 16-bit half.
TScore KingDangerPenalty(int danger);

// The king-danger sums are deliberately not colour mirrors: White's sum is lowered by 100 when a
// White knight covers a square next to the White king, Black's is raised by 98 per pin blocker of
// the Black king. KingDangerAsymmetry (default true) switches both parts off together so a test
// can check exact colour symmetry; KingDangerAsymmetryActive tells, after PrepareEvalState and the
// piece functions, whether either part could apply to this position or to its colour mirror.
extern bool KingDangerAsymmetry;
