#include "search/UnitSearch.h"

int32_t SearchPly = 0;
int32_t SelDepth = 0;
bool StopSearch = false;
TMove BestMove = 0;
int32_t BestScore = 0;
TMoveList RootMoves;
int32_t RootMoveCount = 0;
TPv RootPV;
int32_t IterationDepth = 0;

int32_t LastInfoDepth = 0;
TMove LastInfoMove = 0;
int32_t LastInfoScore = 0;

int32_t NmpMinPly = 0;
int32_t NmpColor = -1;

int32_t Reductions[65];
int32_t LmrReduction[2][129][257];
int32_t RfpMargin[2][17];
int32_t QuietFutilityMargin[17];
int32_t LmpCount[2][17];

void InitSearchTables() {}
void RunSearch() {}
void IterativeDeepening() {}
int32_t RootSearch(int32_t, int32_t, int32_t, int32_t, TPv& pv, TMove& bestMove) {
    pv.Length = 0;
    bestMove = 0;
    return 0;
}
void SortRootMoves(TMove) {}
int32_t AlphaBeta(bool, int32_t, int32_t, int32_t, int32_t, TPv& pv, bool, TMove, bool) {
    pv.Length = 0;
    return 0;
}
int32_t QSearch(bool, int32_t, int32_t, int32_t, int32_t, TPv& pv) {
    pv.Length = 0;
    return 0;
}
void PrintInfo(int32_t, const TPv&, int) {}
int32_t DisplayScore(int32_t score) { return score; }
std::string PvToText(const TPv&) { return std::string(); }
std::string ProtocolMove(TMove) { return std::string(); }
