// One search thread's state: its board and evaluation caches (the TEvaluator it is), its stack,
// histories, killers, counter moves, null-move restriction, counters and root state, with the search
// functions that read and write them as members. The pool (SearchThreads) owns one worker per search
// thread; the main worker is made by the same code as the helpers. Two workers never share anything but
// the transposition table and StopSearch.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/ThreadTables.h"
#include "core/UTypes.h"
#include "eval/UnitEval.h"
#include "eval/Wdl.h"
#include "search/SearchLimits.h"
#include "search/SearchReport.h"
#include "search/UnitHash.h"
#include "search/UnitHistory.h"

// A principal variation: Moves[1..Length] are used, index 0 is unused.
constexpr int MAX_PV = MAX_PLY - 1;
struct TPv {
    int32_t Length;
    TMove Moves[MAX_PV + 1];
};

// One line of a multi-line search: its score and moves, kept beside the root move at the same index of
// RootMoves (line k belongs to RootMoves.Entries[k]).
struct TRootLine {
    int32_t Score;
    TPv Pv;
};

class TSearchWorker : public TEvaluator {
    // The continuation history's storage, made before the pointer into it.
    TThreadBlock<TContinuationOfPiece> OwnContinuationHistory;

  public:
    // index 0 is the main worker, 1, 2, ... the helpers.
    explicit TSearchWorker(int index);
    TSearchWorker(const TSearchWorker&) = delete;
    TSearchWorker& operator=(const TSearchWorker&) = delete;

    const int Index;
    bool IsMain() const { return Index == 0; }

    // ---- counters of the current search ----
    uint64_t NodeCount = 0;
    uint64_t TbHits = 0;  // tablebase probes that answered
    int32_t PollInterval = 16383;
    int32_t PollCountdown = 16383;
    // A helper's counts as last published for the main worker's sums (PublishCounters).
    std::atomic<uint64_t> PublishedNodes{0};
    std::atomic<uint64_t> PublishedTbHits{0};

    // ---- root state ----
    TMove BestMove = 0;  // best root move known, 0 if none
    int32_t BestScore = 0;
    TMoveList RootMoves{};
    int32_t RootMoveCount = 0;
    TPv RootPV{};
    int32_t IterationDepth = 0;
    int32_t CompletedDepth = 0;  // the last iteration searched to its end, 0 if none
    TRootLine RootLines[MAX_MOVES]{};

    // ---- the record of what was reported (the main worker's) ----
    // The last exact, mate or final line shown of the best line: its depth, first move and score.
    int32_t LastInfoDepth = 0;
    TMove LastInfoMove = 0;
    int32_t LastInfoScore = 0;
    // The last line shown for the best move, and the iteration it belongs to.
    TPv LastShownLine{};
    int32_t LastShownDepth = 0;
    // The shown lines of the last completed multi-line iteration, for the final report.
    TRootLine DoneLines[MAX_MOVES]{};
    int DoneLineCount = 0;
    int32_t DoneLineDepth = 0;
    // The tables' verdict on the root of the search in progress, NO_SCORE when they do not know it.
    int32_t RootTableVerdict = NO_SCORE;

    // ---- null-move restriction while a verification search runs ----
    int32_t NmpMinPly = 0;
    int32_t NmpColor = -1;

    // ---- stack and move-ordering statistics ----
    TSearchStack SearchStack{};
    int32_t History[16][64]{};
    TContinuationOfPiece* ContinuationHistory;  // [piece][to][piece][to], owned by the worker
    TMove CounterMoves[16][64]{};
    TMove Killers[MAX_STACK_PLY + 1][2]{};

    // The sub-table used by plies without a move (null move, before the root, fresh node).
    TContHistRow* NeutralContHist() { return ContinuationHistory[0][0]; }

    // ---- histories (UnitHistory) ----
    // Zeroes every history, the stack and the killers (a new game).
    void ClearHistory();
    // Everything ClearHistory clears but the continuation history.
    void ClearSmallHistories();
    void UpdateHistory(int piece, int to, int32_t bonus);
    void UpdateContinuation(int ply, int piece, int to, int32_t bonus);
    void UpdateContinuationHistories(int ply, int piece, int to, int32_t bonus);
    int32_t QuietHistoryScore(int ply, int piece, int to);
    // quiets[1..quietCount] are the quiet moves searched without becoming best.
    void UpdateQuietStats(TMove bestMove, TMove prevMove, int depth, int ply, int quietCount, const TMove* quiets,
                          int32_t excess);
    // Clears the keys of plies -1 and 0 and gives ply 1 the key of the new position.
    void ResetRootKeys(_hash rootKey);

    // ---- move pickers (MovePicker) ----
    TMove NextMove(TMoveList& list, TMove& ttMove, TMove& killer1, TMove& killer2, TMove& counterMove, int ply,
                   int depth, bool skipQuiets);
    TMove NextQuiescenceMove(TMoveList& list, const TCheckInfo& checkInfo, TMove& ttMove, int ply, int depth,
                             TMove recaptureMove);
    TMove NextProbCutMove(TMoveList& list, TMove& ttMove, int ply, int32_t threshold);

    // ---- the search (UnitSearch) ----
    // Makes a move of the tree (or the null move) and asks the processor for the new position's hash
    // bucket, so that the probe at the next node finds it in the cache.
    void MakeSearchMove(TMove move, TUndoInfo& undo, bool givesCheck) {
        MakeMove(move, undo, givesCheck);
        Table->Prefetch(Position.Key);
    }
    void MakeSearchNullMove() {
        MakeNullMove();
        Table->Prefetch(Position.Key);
    }
    void IterativeDeepening();
    // Searches RootMoves[first..n-1]: the first of them with the full window, the others with null windows.
    int32_t RootSearch(int32_t alpha, int32_t beta, int32_t depth, int32_t n, TPv& pv, TMove& bestMove, int first = 0);
    // Moves the entry holding move to index first; the entries it passes keep their order behind it.
    void SortRootMoves(TMove move, int first = 0);
    int32_t AlphaBeta(bool pvNode, int32_t alpha, int32_t beta, int32_t depth, int32_t ply, TPv& pv, bool skipPruning,
                      TMove excludedMove, bool cutNode);
    int32_t QSearch(bool pvNode, int32_t alpha, int32_t beta, int32_t depth, int32_t ply, TPv& pv);
    // Searches the root with the limits in SearchLimits: the helpers beside it, then the answer.
    void SearchAndAnswer();

    // Hands an info line to the reporter if it counts as shown (after the reporter's delay, not a repeat of
    // the last one) and keeps the last line shown; multiPv: 0 for a search of one line (no multipv field),
    // else the line's number from 1. Only the main worker reports.
    void PrintInfo(int32_t score, const TPv& line, int kind, int multiPv = 0);

    // Where the reports go: the reporter the front end installs, else nobody (SilentReporter).
    TSearchReporter* Reporter;

    // ---- what the search reads beside the worker ----
    // The pool's workers share the globals; a standalone worker (a tool's independent search on a thread
    // of its own) points them at its own and keeps its own clock and node count.
    TSearchLimits* Limits = &SearchLimits;
    std::atomic<bool>* Stop = &StopSearch;
    THashTable* Table = &SharedHash;
    bool Standalone = false;
    uint64_t ClockStartMs = 0;  // a standalone worker's search start
    // Milliseconds since the search started, and its nodes (over all threads for the pool's searches).
    uint64_t SearchElapsedMs() const;
    uint64_t SearchNodes() const;

  private:
    void GenerateScoredCaptures(TMoveList& list, TPlyInfo& p) const;
    void GenerateScoredEvasions(TMoveList& list, TPlyInfo& p) const;
    bool UsableQuiet(TMove m) const;

    bool IsRepetition(int ply);
    bool IsFiftyMoveDraw();
    bool ReverseMoveLoses(TMove m);
    TMove LegalMoveWithCode(TMove code);
    TMove TableMove() const;
    int32_t NodeStaticEval(TPlyInfo& node, int ply, int32_t ttEval);
    bool MateEndsSearch(int32_t score);
    void RestrictRootMoves();
    TMove PonderMove(TMove best);
    int32_t SearchLine(int first, int32_t score, TPv& line, TMove& rootBest, bool report, int lineNumber);
    void SortLines(int lines);
    int LineCount();
    bool SearchLines(int lines);
    TPv ShownLine(const TPv& line, int32_t score);
    void ReportLine(int32_t score, const TPv& searched, int kind, int multiPv);
    int32_t ShownScore(int32_t score) const;
    TWdl ShownWdl(int32_t score, int material) const;
    void ChooseWeakerMove();
    void ReportFinalLines();
};
