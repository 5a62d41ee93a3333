#include "search/UnitHistory.h"

#include <cstdlib>
#include <cstring>

#include "board/UnitMoves.h"
#include "core/Global_Functions.h"
#include "core/ThreadTables.h"
#include "search/SearchReport.h"
#include "search/SearchWorker.h"

int32_t HistoryBonusTable[128];
int32_t MvvLva[16][16];

namespace {

// Each history entry stays within about +-its gravity (see Gravity).
constexpr int32_t HISTORY_GRAVITY = 16384;
constexpr int32_t CONTINUATION_GRAVITY = 49152;
// A cut-off that beats beta by more than this earns the bonus of one ply deeper.
constexpr int32_t DEEPER_BONUS_EXCESS = 80;
// A quiet move is judged by how it fared after the moves one, two and four plies back.
constexpr int CONT_HIST_PLIES[3] = {1, 2, 4};

// The entry drifts back towards zero in proportion to the bonus, so it stays within about +-divisor.
inline void Gravity(int32_t& h, int32_t bonus, int32_t divisor) {
    int32_t magnitude = bonus < 0 ? -bonus : bonus;
    h = h - static_cast<int32_t>(static_cast<int64_t>(h) * magnitude / divisor) + bonus;
}

}  // namespace

void InitOrderingTables() {
    for (int d = 0; d < 128; d++) {
        int c = d < 20 ? d : 20;
        HistoryBonusTable[d] = 32 * c * c;
    }
    for (int victim = 0; victim < 16; victim++)
        for (int attacker = 0; attacker < 16; attacker++)
            MvvLva[victim][attacker] = 16 * PieceValue[TypeOf(victim) % 7] - PieceValue[TypeOf(attacker) % 7];
}

// The continuation history (4 MB) is a zeroed block, as empty as a cleared one, that commits no memory
// until the search uses it; the stack never holds a null continuation pointer.
TSearchWorker::TSearchWorker(int index)
    : Index(index),
      ContinuationHistory(AllocateThreadTable(OwnContinuationHistory, 16, "a search thread's histories")),
      Reporter(&SilentReporter) {
    for (TPlyInfo& p : SearchStack.Plies) p.ContHist = NeutralContHist();
}

void TSearchWorker::ResetRootKeys(_hash rootKey) {
    SearchStack[-1].PositionKey = 0;
    SearchStack[0].PositionKey = 0;
    SearchStack[1].PositionKey = rootKey;
}

void TSearchWorker::ClearHistory() {
    std::memset(static_cast<void*>(ContinuationHistory), 0, sizeof(TContinuationOfPiece) * 16);
    ClearSmallHistories();
}

void TSearchWorker::ClearSmallHistories() {
    std::memset(History, 0, sizeof(History));
    std::memset(CounterMoves, 0, sizeof(CounterMoves));
    std::memset(Killers, 0, sizeof(Killers));
    std::memset(static_cast<void*>(SearchStack.Plies), 0, sizeof(SearchStack.Plies));
    for (TPlyInfo& p : SearchStack.Plies) p.ContHist = NeutralContHist();
}

void TSearchWorker::UpdateHistory(int piece, int to, int32_t bonus) {
    Gravity(History[piece & 15][to & 63], bonus, HISTORY_GRAVITY);
}

void TSearchWorker::UpdateContinuation(int ply, int piece, int to, int32_t bonus) {
    Gravity(SearchStack[ply].ContHist[piece & 15][to & 63], bonus, CONTINUATION_GRAVITY);
}

void TSearchWorker::UpdateContinuationHistories(int ply, int piece, int to, int32_t bonus) {
    for (int back : CONT_HIST_PLIES) {
        const TPlyInfo& p = SearchStack[ply - back];
        if (p.CurrentMove != 0) Gravity(p.ContHist[piece & 15][to & 63], bonus, CONTINUATION_GRAVITY);
    }
}

int32_t TSearchWorker::QuietHistoryScore(int ply, int piece, int to) {
    piece &= 15;
    to &= 63;
    return History[piece][to] + SearchStack[ply - 1].ContHist[piece][to] + SearchStack[ply - 2].ContHist[piece][to] +
           SearchStack[ply - 4].ContHist[piece][to];
}

void TSearchWorker::UpdateQuietStats(TMove bestMove, TMove prevMove, int depth, int ply, int quietCount,
                                     const TMove* quiets, int32_t excess) {
    if (Killers[ply][0] != bestMove) {
        Killers[ply][1] = Killers[ply][0];
        Killers[ply][0] = bestMove;
    }
    // A cut-off by a wide margin counts as if found one ply deeper.
    int32_t bonus = excess <= DEEPER_BONUS_EXCESS ? HistoryBonus(depth) : HistoryBonus(depth + 1);

    int piece = Position.Board[MoveFrom(bestMove)];
    UpdateHistory(piece, MoveTo(bestMove), bonus);
    UpdateContinuationHistories(ply, piece, MoveTo(bestMove), bonus);
    // The quiet moves tried before it did not cut: they lose what it gains.
    for (int i = 1; i <= quietCount; i++) {
        TMove m = quiets[i];
        if (m == bestMove) continue;
        int p = Position.Board[MoveFrom(m)];
        UpdateHistory(p, MoveTo(m), -bonus);
        UpdateContinuationHistories(ply, p, MoveTo(m), -bonus);
    }
    if (prevMove != 0) CounterMoves[Position.Board[MoveTo(prevMove)] & 15][MoveTo(prevMove)] = bestMove;
}
