// What a search reports and to whom: the search decides which lines it reports and fills them in; a
// reporter (the front end's UCI text, a silent one for the benchmark and data generation, a recording one
// for tests) turns them into output. Reporters are called at the root only (per iteration, per root move),
// never inside the tree.
#pragma once

#include <cstdint>

#include "core/UTypes.h"

class TBoard;
struct TPv;

// A delay that never runs out: the lines it holds back are never shown.
constexpr int32_t NEVER_SHOWN = INT32_MAX;

// One info line: the root's board (left as it is found) for the moves and the shown score, the line itself
// and the counts. Score is in the engine's units as shown (the tables' verdict at a root they know); a
// mate score makes the line a mate line, which has no bound.
struct TInfoReport {
    TBoard& Root;
    const TPv& Line;  // legal moves from the root
    int32_t Depth;
    int32_t SelDepth;
    int MultiPv;  // 0: a search of one line (no multipv field), else the line's number from 1
    int32_t Score;
    bool LowerBound;
    bool UpperBound;
    bool Final;  // the report before bestmove, with the table's fill
    bool HasWdl;
    int32_t Win, Draw, Loss;  // per mille, side to move, when HasWdl
    uint64_t TimeMs;
    uint64_t Nodes;
    bool HasTbHits;
    uint64_t TbHits;
    int32_t HashFull;  // per mille, in the final report
};

class TSearchReporter {
  public:
    virtual ~TSearchReporter() = default;
    // Milliseconds after the search start before bound and exact lines count as shown (mate and final lines
    // always do); NEVER_SHOWN for never. The search's own record of the last line shown follows this.
    virtual int32_t InfoDelayMs() const = 0;
    // The same for the current-move lines.
    virtual int32_t CurrentMoveDelayMs() const = 0;
    virtual void Info(const TInfoReport& info) = 0;
    // The root move number (from 1) about to be searched at depth.
    virtual void CurrentMove(int32_t depth, int number, TMove move) = 0;
    // The answer; ponder is 0 when there is no reply to name.
    virtual void BestMove(TMove move, TMove ponder) = 0;
    // The root has no legal move: mated when inCheck, else stalemate; wdl only if the lines carry it.
    virtual void NoLegalMove(bool inCheck, bool wdl) = 0;
};

// Reports nothing: what the benchmark and data generation pass. It shows only what must be shown (mate
// and final lines), and those to nobody.
class TSilentReporter final : public TSearchReporter {
  public:
    int32_t InfoDelayMs() const override { return NEVER_SHOWN; }
    int32_t CurrentMoveDelayMs() const override { return NEVER_SHOWN; }
    void Info(const TInfoReport&) override {}
    void CurrentMove(int32_t, int, TMove) override {}
    void BestMove(TMove, TMove) override {}
    void NoLegalMove(bool, bool) override {}
};
extern TSilentReporter SilentReporter;
