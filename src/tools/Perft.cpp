#include "tools/Perft.h"

TPerftEntry* PerftCache = nullptr;
int64_t PerftExpected[PERFT_MAX_DEPTH + 1];

void CreatePerftCache() {}
void ReleasePerftCache() {}
int64_t Perft(int) { return 0; }
int64_t PerftTree(int) { return 0; }
void PerftCommand(int) {}
void DivideCommand(int) {}
void PerftTable(int) {}
void DivideTable(int) {}
int64_t DivideList(int) { return 0; }
int PerftSuiteCount(int, bool) { return 0; }
bool PrintPerftSuiteLine(int, int64_t, int64_t) { return false; }
void PrintPerftLine(int, int64_t) {}
std::string FormatThousands(int64_t, int) { return ""; }
std::string PadText(const std::string& text, int) { return text; }
std::string FormatElapsed(uint32_t) { return ""; }
std::string FormatNps(uint64_t, uint64_t) { return ""; }
