// Playing strength for people: a node budget per move and a choice among the best few lines with an
// error that grows as the strength falls, so that a weaker setting misjudges close moves instead of
// blundering at random.
#pragma once

#include <cstdint>

constexpr int32_t MIN_STRENGTH_ELO = 1350;
constexpr int32_t MAX_STRENGTH_ELO = 2850;
// Lines searched at a limited strength with an error, among which the move is chosen.
constexpr int32_t STRENGTH_LINES = 4;

// UCI options UCI_LimitStrength and UCI_Elo.
extern bool LimitStrength;
extern int32_t StrengthElo;

// The nodes a move may take at the given rating (beyond any real limit at the top of the scale).
uint64_t StrengthNodeBudget(int32_t elo);
// The largest misjudgement in centipawns (internal units) at the given rating.
int32_t StrengthError(int32_t elo);
// Index of the line to play among scores[0..count-1]: each score plus a random share of the error, the
// largest wins (a line more than the error below the best is never chosen; ties go to the earlier line).
int ChooseStrengthLine(const int32_t* scores, int count, int32_t elo);
