#include "eval/UnitPawns.h"

TPawnEntry PawnTable[PAWN_TABLE_SIZE];
TPawnEntry* CurrentPawnEntry = &PawnTable[0];
uint64_t PawnEntriesComputed = 0;
uint64_t SheltersComputed = 0;

void ProbePawns() { CurrentPawnEntry = &PawnTable[0]; }
TScorePair EvaluatePawns(TPawnEntry&) { return {0, 0}; }
TScore KingShelter(int) { return 0; }
TScore CachedKingShelter(int) { return 0; }
