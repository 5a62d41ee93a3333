#include "board/UnitMoves.h"

TPosition Position;

uint64_t AttackersTo(int, uint64_t) { return 0; }
std::string ParseFen(const std::string&) { return std::string(); }
bool SetFen(const std::string&, bool) { return true; }
std::string GetFen() { return StartFen; }
int NonPawnMaterialOf(int) { return 0; }
int GenerateCaptures(int, uint64_t, TMoveList&) { return 0; }
int GenerateQuiets(int, uint64_t, TMoveList&) { return 0; }
int GenerateEvasions(int, TMoveList&) { return 0; }
int GenerateQuietChecks(int, uint64_t, const TCheckInfo&, TMoveList&) { return 0; }
int GenerateLegal(int, TMoveList&) { return 0; }
bool IsPseudoLegal(TMove) { return false; }
void SaveState(TUndoInfo&) {}
void MakeMove(TMove, TUndoInfo&, bool) {}
void UnmakeMove(TMove, const TUndoInfo&) {}
void MakeNullMove() {}
void UnmakeNullMove(const TUndoInfo&) {}
void InitCheckInfo(TCheckInfo&) {}
uint64_t PinnedPieces(int) { return 0; }
bool IsLegal(TMove, uint64_t) { return true; }
bool GivesCheck(TMove, const TCheckInfo&) { return false; }
int See(TMove) { return 0; }
int SeeSign(TMove) { return 0; }
