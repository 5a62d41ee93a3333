#include "frontend/Notation.h"

std::string MoveToCoordinate(TMove) { return ""; }
std::string MoveToUci(TMove) { return ""; }
void MovesToSan(const TMoveList&, int, std::string[]) {}
bool ReadMove(const std::string&) { return false; }
