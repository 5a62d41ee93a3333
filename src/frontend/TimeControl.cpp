#include "frontend/TimeControl.h"

#include <algorithm>
#include <cmath>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "frontend/Poll.h"

int32_t MOVE_OVERHEAD = 1;

namespace {

constexpr int32_t MAX_MOVES_TO_GO = 50;

// Rounds to nearest (halves to even) and keeps the result inside the 32-bit range.
int32_t RoundToInt32(double v) {
    double r = std::nearbyint(v);
    if (!(r >= static_cast<double>(INT32_MIN))) return INT32_MIN;  // also catches NaN
    if (r > static_cast<double>(INT32_MAX)) return INT32_MAX;
    return static_cast<int32_t>(r);
}

}  // namespace

int32_t AllotTime(int32_t time, int32_t inc, int32_t movesToGo) {
    if (movesToGo < 0) movesToGo = 0;  // a negative count is nonsense: treat it as absent
    int32_t mtg = movesToGo == 0 ? MAX_MOVES_TO_GO : std::min(movesToGo, MAX_MOVES_TO_GO);
    // The clock's total over the horizon, less one overhead per move plus a reserve of two. Worked in
    // 64 bits and capped, so that huge clock values cannot overflow.
    int64_t total = static_cast<int64_t>(time) + static_cast<int64_t>(inc) * (mtg - 1) -
                    static_cast<int64_t>(MOVE_OVERHEAD) * (mtg + 2);
    int32_t timeLeft = static_cast<int32_t>(std::clamp<int64_t>(total, 1, INT32_MAX));
    int ply = Game().Position.GamePly;

    double optScale, maxScale;
    if (movesToGo == 0) {
        optScale = std::min(0.008 + std::sqrt(ply + 3.0) / 250.0, 0.2 * time / timeLeft);
        maxScale = std::min(7.0, 4.0 + ply / 12.0);
    } else {
        optScale = std::min((0.8 + ply / 128.0) / mtg, 0.8 * time / timeLeft);
        maxScale = std::min(6.3, 1.5 + 0.11 * mtg);
    }
    SearchLimits.TimeLimit = RoundToInt32(optScale * timeLeft);
    SearchLimits.ExtendedTimeLimit =
        RoundToInt32(std::min(0.8 * time - MOVE_OVERHEAD, maxScale * SearchLimits.TimeLimit));
    return SearchLimits.ExtendedTimeLimit;
}

void SetClockLimits(int32_t time, int32_t inc, int32_t movesToGo, int32_t moveTime) {
    SearchLimits.ClockTime = time;
    if (moveTime != 0) {
        SearchLimits.ClockTime = moveTime;
        SearchLimits.TimeLimit = moveTime;
        SearchLimits.ExtendedTimeLimit = moveTime;
    } else {
        AllotTime(time, inc, movesToGo);
    }
    // Too little time to say anything useful: the search stops at its first poll and still answers.
    if (SearchLimits.TimeLimit < MOVE_OVERHEAD) SearchLimits.TimeLimit = 0;
    SearchLimits.ExtendedTimeLimit = std::min(SearchLimits.TimeLimit, SearchLimits.ExtendedTimeLimit);
    SearchLimits.NormalTimeLimit = SearchLimits.TimeLimit;
}
