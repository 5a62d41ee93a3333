#include "search/UnitSearch.h"

#include <algorithm>
#include <cmath>

#include "board/UnitMoves.h"
#include "eval/Nnue.h"
#include "eval/UnitEval.h"
#include "eval/Wdl.h"
#include "platform/Console.h"
#include "search/SearchLimits.h"
#include "search/SearchReport.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/Strength.h"
#include "search/Tablebase.h"
#include "search/UnitHash.h"
#include "search/UnitHistory.h"

std::atomic<bool> StopSearch = false;
TSilentReporter SilentReporter;

int32_t Reductions[65];
int32_t LmrReduction[2][MAX_DEPTH + 1][MAX_MOVES + 1];
int32_t RfpMargin[2][17];
int32_t QuietFutilityMargin[17];
int32_t LmpCount[2][17];

namespace {

#if defined(TORVEX_NO_SELECTIVE) && TORVEX_NO_SELECTIVE
constexpr bool SELECTIVE = false;
#else
constexpr bool SELECTIVE = true;
#endif

// ---- margins and factors of the search (scores in evaluation units, depths in plies) ----
constexpr int32_t NULL_MOVE_TEMPO = 33;       // after a null move the static score is this minus the parent's
constexpr int32_t QS_FUTILITY_MARGIN = 128;   // delta pruning: standing score plus this plus the capture
constexpr int RAZOR_DEPTH = 2;                // razoring below this depth
constexpr int32_t RAZOR_MARGIN = 380;         // razoring when the score is this far below alpha
constexpr int RFP_DEPTH = 7;                  // reverse futility below this depth
constexpr int32_t RFP_MARGIN = 118;           // reverse futility margin per ply
constexpr int32_t RFP_MARGIN_IMPROVING = 92;  // the same when the static score is improving
constexpr int32_t NMP_MARGIN = 185;           // null move: static score at least beta - NMP_DEPTH_MARGIN * depth + this
constexpr int32_t NMP_DEPTH_MARGIN = 29;      // the null-move margin's share per ply
constexpr int NMP_REDUCTION = 3;              // null-move reduction: this plus depth / NMP_DEPTH_DIVISOR plus ...
constexpr int NMP_DEPTH_DIVISOR = 4;          // ... one ply per this many plies of depth ...
constexpr int32_t NMP_EVAL_DIVISOR = 124;     // ... and one per this much of the score above beta ...
constexpr int NMP_EVAL_REDUCTION_MAX = 2;     // ... at most this many
constexpr int NMP_VERIFY_DEPTH = 12;          // null-move cut-offs from this depth on are verified
constexpr int PROBCUT_DEPTH = 5;              // ProbCut from this depth on
constexpr int32_t PROBCUT_MARGIN = 130;       // ProbCut beats beta by this
constexpr int32_t PROBCUT_MARGIN_IMPROVING = 110;  // the same when the static score is improving
constexpr int PROBCUT_REDUCTION = 4;               // ProbCut searches this much shallower
constexpr int PROBCUT_TRIES = 2;                   // captures ProbCut tries
constexpr int PROBCUT_TRIES_CUT_NODE = 4;          // the same at an expected cut node
constexpr int IID_DEPTH = 8;                       // internal iterative deepening from this depth on
constexpr int IID_REDUCTION = 7;                   // internal iterative deepening searches this much shallower
constexpr int SINGULAR_DEPTH = 8;                  // singular extension from this depth on
constexpr int SINGULAR_TT_DEPTH_MARGIN = 3;        // the hash entry may be this much shallower than the node
constexpr int32_t SINGULAR_MARGIN = 3;             // singular beta: the hash score minus this per ply
constexpr int LMP_DEPTH = 16;                      // late-move pruning below this depth (LmpCount's range)
constexpr int CONT_HIST_PRUNE_DEPTH = 3;           // continuation-history pruning below this reduced depth
constexpr int FUTILITY_DEPTH = 7;                  // quiet futility below this reduced depth
constexpr int32_t FUTILITY_MARGIN = 170;  // quiet futility: static score + this + FUTILITY_DEPTH_MARGIN * lmrDepth
constexpr int32_t FUTILITY_DEPTH_MARGIN = 120;     // the quiet-futility margin's share per ply
constexpr int32_t SEE_QUIET_MARGIN = -10;          // quiet moves losing more than this * lmrDepth^2 are pruned
constexpr int32_t SEE_NOISY_MARGIN = -206;         // captures and checks losing more than this * depth are pruned
constexpr int LMR_DEPTH = 3;                       // late-move reductions from this depth on
constexpr int32_t LMR_HISTORY_OFFSET = 4096;       // history score at which a quiet move's reduction is unchanged
constexpr int32_t LMR_HISTORY_DIVISOR = 16384;     // one ply less (more) per this much history above (below) it
constexpr int LMR_HISTORY_MAX = 2;                 // history changes the reduction by at most this many plies
constexpr double LMR_LOG_FACTOR = 22.0;            // Reductions[i] = LMR_LOG_FACTOR * ln(i + ln(i) / 4), truncated
constexpr int32_t LMR_OFFSET = 570;                // LmrReduction: (Reductions[d] * Reductions[n] + this) / 1024
constexpr int32_t LMR_NOT_IMPROVING_LIMIT = 1018;  // not improving: one ply more where that product exceeds this

// Endgame piece values by piece code, for the quiescence delta test.
constexpr int32_t PieceValueEg[16] = {0, 206, 854, 915, 1380, 2682, 0, 0, 0, 206, 854, 915, 1380, 2682, 0, 0};

// Quiet: no promotion and no capture (castling is quiet).
inline bool IsQuiet(TMove m) { return (m & 0xF000u) == 0; }

// The side to move has been mated at this ply.
inline int32_t MatedIn(int ply) { return ply - MATE_SCORE; }

}  // namespace

// Threefold-style detection: the same key two, four, ... plies back, no further than the last
// irreversible move or null move, down to the game positions before the root (plies -1 and 0).
bool TSearchWorker::IsRepetition(int ply) {
    const int limit = ply - std::min(Position.PliesFromNull, Position.Rule50);
    for (int i = ply - 2; i >= limit && i >= -1; i -= 2)
        if (SearchStack[i].PositionKey == Position.Key) return true;
    return false;
}

// The fifty-move rule draws unless the side to move is already checkmated.
bool TSearchWorker::IsFiftyMoveDraw() {
    if (Position.Rule50 < 100) return false;
    if (!InCheck()) return true;
    TMoveList list;
    return GenerateLegal(0, list) != 0;
}

namespace {

// The key under which a search that excludes a move stores its result.
inline _hash ExcludedKey(_hash key, TMove excludedMove) {
    return key ^ static_cast<_hash>(static_cast<int32_t>(excludedMove << 16));
}

}  // namespace

// Exchange value of moving the piece back where it came from, in the position after the move:
// below 0 means the piece has escaped from a threat.
inline bool TSearchWorker::ReverseMoveLoses(TMove m) {
    const int to = MoveTo(m);
    const int type = TypeOf(Position.Board[to]);
    if (type == PAWN || type == KING) return false;
    return See(MakeMoveCode(to, MoveFrom(m))) < 0;
}

// The node's static score: the table's, else the parent's negated after a null move, else this ply's
// cached score of the same position, else a fresh evaluation; remembered on the node either way.
inline int32_t TSearchWorker::NodeStaticEval(TPlyInfo& node, int ply, int32_t ttEval) {
    int32_t staticEval;
    if (ttEval != NO_SCORE) staticEval = ttEval;
    else if (SearchStack[ply - 1].CurrentMove == 0) staticEval = NULL_MOVE_TEMPO - SearchStack[ply - 1].StaticEval;
    else if (node.EvalKey == Position.Key) staticEval = node.StaticEval;
    else staticEval = Evaluate();
    node.StaticEval = staticEval;
    node.EvalKey = Position.Key;
    return staticEval;
}

namespace {

inline void CopyLine(TPv& pv, TMove m, const TPv& child) {
    pv.Moves[1] = m;
    int n = child.Length;
    if (n > MAX_PV - 1) n = MAX_PV - 1;
    for (int i = 1; i <= n; i++) pv.Moves[i + 1] = child.Moves[i];
    pv.Length = n + 1;
}

}  // namespace

namespace {

// Whether a report held back for delay milliseconds after the search start is due (a negative delay never
// holds one back).
bool DelayPassed(uint64_t elapsed, int32_t delay) { return delay < 0 || elapsed >= static_cast<uint64_t>(delay); }

}  // namespace

// Mate announcements stop iterating once nothing shorter can be found.
bool TSearchWorker::MateEndsSearch(int32_t score) {
    const int32_t x = (score + MATE_SCORE) / 2;
    const int32_t y = (MATE_SCORE - score) / 2;
    return x == 0 || x == 1 || y == 2 || (y == 1 && RootPV.Moves[1] == LastInfoMove);
}

namespace {

// `go mate N`: a mate in N moves or fewer for the side to move has been found.
bool MateLimitReached(const TSearchLimits& limits, int32_t score) {
    return limits.MateLimit > 0 && score > MATE_BOUND && (MATE_SCORE - score + 1) / 2 <= limits.MateLimit;
}

}  // namespace

// Keeps only the root moves that `go searchmoves` named; when none of them is there, all moves stay.
void TSearchWorker::RestrictRootMoves() {
    int kept = 0;
    for (int i = 0; i < RootMoveCount; i++) {
        const TMove m = EntryMove(RootMoves.Entries[i]);
        const TMove* first = Limits->SearchMoves;
        const TMove* end = first + Limits->SearchMoveCount;
        if (std::find(first, end, m) != end) RootMoves.Entries[kept++] = RootMoves.Entries[i];
    }
    if (kept > 0) RootMoveCount = kept;
}

// The legal move whose 16-bit code is `code` in the current position, or 0.
TMove TSearchWorker::LegalMoveWithCode(TMove code) {
    if (code == 0) return 0;
    TMoveList list;
    const int n = GenerateLegal(0, list);
    for (int i = 0; i < n; i++)
        if (EntryMove(list.Entries[i]) == (code & 0xFFFFu)) return EntryMove(list.Entries[i]);
    return 0;
}

// The reply the best move's line expects: its second move, else the table's move after the best move.
TMove TSearchWorker::PonderMove(TMove best) {
    TCheckInfo ci;
    InitCheckInfo(ci);
    TUndoInfo undo;
    SaveState(undo);
    MakeMove(best, undo, GivesCheck(best, ci));
    TMove reply = 0;
    if (RootPV.Length >= 2 && RootPV.Moves[1] == best) reply = LegalMoveWithCode(RootPV.Moves[2]);
    if (reply == 0) {
        THashEntry e;
        if (Table->Probe(Position.Key, e) >= 0) reply = LegalMoveWithCode(HashMove(e));
    }
    UnmakeMove(best, undo);
    return reply;
}

bool PonderOption = false;
int32_t MultiPV = 1;
bool ShowWdl = false;

// ---------------------------------------------------------------------------------------------------
// Tables

void InitSearchTables() {
    Reductions[0] = 0;
    for (int i = 1; i <= 64; i++) {
        Reductions[i] = static_cast<int32_t>(std::trunc(LMR_LOG_FACTOR * std::log(i + 0.25 * std::log(i))));
    }
    for (int imp = 0; imp <= 1; imp++)
        for (int d = 0; d <= MAX_DEPTH; d++)
            for (int mc = 0; mc <= MAX_MOVES; mc++) {
                const int32_t r = Reductions[std::min(d, 63)] * Reductions[std::min(mc, 63)];
                double v = (r + LMR_OFFSET) / 1024.0;
                if (imp == 0 && r > LMR_NOT_IMPROVING_LIMIT) v += 1.0;
                LmrReduction[imp][d][mc] = static_cast<int32_t>(std::nearbyint(v));
            }
    for (int d = 0; d <= 16; d++) {
        RfpMargin[0][d] = RFP_MARGIN * d;
        RfpMargin[1][d] = RFP_MARGIN_IMPROVING * d;
        QuietFutilityMargin[d] = FUTILITY_MARGIN + FUTILITY_DEPTH_MARGIN * d;
        LmpCount[0][d] = static_cast<int32_t>(std::nearbyint((d * d + 5) / 2.0));
        LmpCount[1][d] = d * d + 5;
    }
}

// ---------------------------------------------------------------------------------------------------
// Quiescence search

int32_t TSearchWorker::QSearch(bool pvNode, int32_t alpha, int32_t beta, int32_t depth, int32_t ply, TPv& pv) {
    NodeCount++;
    PollCountdown--;
    SearchStack[ply].PositionKey = Position.Key;
    SearchStack[ply].CurrentMove = 0;

    TPv child;
    child.Length = 0;
    int32_t oldAlpha = alpha;
    if (pvNode) pv.Length = 0;

    const bool inCheck = InCheck();
    if (ply >= MAX_PLY || IsFiftyMoveDraw() || IsRepetition(ply)) return (ply >= MAX_PLY && !inCheck) ? Evaluate() : 0;

    const int ttDepth = (inCheck || depth >= 0) ? 0 : -1;

    TMove ttMove = 0;
    int32_t ttValue = NO_SCORE, ttEval = NO_SCORE;
    int bound = 0;
    THashEntry e;
    const int64_t idx = Table->Probe(Position.Key, e);
    if (idx >= 0) {
        ttMove = HashMove(e);
        ttValue = ValueFromHash(e.value, ply);
        bound = HashBound(e);
        ttEval = e.eval;
        if (!pvNode && e.depth >= ttDepth && ttValue != NO_SCORE &&
            (((bound & BOUND_LOWER) && ttValue >= beta) || ((bound & BOUND_UPPER) && ttValue <= alpha)))
            return ttValue;
    }

    int32_t bestValue, staticEval, futilityBase;
    TPlyInfo& node = SearchStack[ply];
    if (inCheck) {
        bestValue = staticEval = futilityBase = NO_SCORE;
        node.StaticEval = NO_SCORE;
        node.EvalKey = Position.Key;
    } else {
        staticEval = NodeStaticEval(node, ply, ttEval);

        bestValue = staticEval;
        if (idx >= 0 && ttValue != NO_SCORE) {
            if ((bound & BOUND_UPPER) && ttValue < bestValue) bestValue = ttValue;
            if ((bound & BOUND_LOWER) && ttValue > bestValue) bestValue = ttValue;
        }
        if (bestValue > alpha) {
            if (bestValue >= beta) return bestValue;
            alpha = bestValue;
        }
        futilityBase = bestValue + QS_FUTILITY_MARGIN;
    }

    TMove bestMove = 0;
    TCheckInfo ci;
    InitCheckInfo(ci);
    node.Stage = 0;
    const int us = Position.SideToMove;
    const TMove recapture = SearchStack[ply - 1].CurrentMove;
    TMoveList list;
    TUndoInfo undo;

    while (TMove m = NextQuiescenceMove(list, ci, ttMove, ply, depth, recapture)) {
        const bool givesCheck = GivesCheck(m, ci);
        const int from = MoveFrom(m), to = MoveTo(m);

        // Delta pruning: even winning the captured piece cannot lift the score to alpha.
        if (!inCheck && !givesCheck && futilityBase > -MATE_BOUND &&
            !(TypeOf(Position.Board[from]) == PAWN && RelativeRank(us, to) >= 4) && Position.NonPawnMaterial[us] > 0) {
            int32_t futilityValue = futilityBase + PieceValueEg[Position.Board[to]];
            if (Position.Board[to] == 0 && IsCaptureMove(m)) futilityValue += PieceValueEg[PAWN];  // en passant
            if (futilityValue <= alpha) {
                bestValue = std::max(bestValue, futilityValue);
                continue;
            }
            if (futilityBase <= alpha && See(m) <= 0) {
                bestValue = std::max(bestValue, futilityBase);
                continue;
            }
        }
        if (!inCheck && SeeSign(m) < 0) continue;
        if (!IsLegal(m, ci.Pinned)) continue;

        SaveState(undo);
        MakeSearchMove(m, undo, givesCheck);
        node.CurrentMove = m;
        const int32_t value = -QSearch(pvNode, -beta, -alpha, depth - 1, ply + 1, child);
        UnmakeMove(m, undo);

        if (value > bestValue) {
            bestValue = value;
            if (value > alpha) {
                if (pvNode) CopyLine(pv, m, child);
                if (pvNode && value < beta) {
                    bestMove = m;
                    alpha = value;
                } else {
                    Table->Store(Position.Key, ValueToHash(value, ply), ttDepth, BOUND_LOWER, m, staticEval);
                    return value;
                }
            }
        }
    }

    if (inCheck && bestValue == NO_SCORE) return MatedIn(ply);

    const int storeBound = bestValue >= beta                  ? BOUND_LOWER
                           : (pvNode && bestValue > oldAlpha) ? BOUND_EXACT
                                                              : BOUND_UPPER;
    Table->Store(Position.Key, ValueToHash(bestValue, ply), ttDepth, storeBound, bestMove, staticEval);
    return bestValue;
}

// ---------------------------------------------------------------------------------------------------
// Alpha-beta

int32_t TSearchWorker::AlphaBeta(bool pvNode, int32_t alpha, int32_t beta, int32_t depth, int32_t ply, TPv& pv,
                                 bool skipPruning, TMove excludedMove, bool cutNode) {
    if (depth < 1) return QSearch(pvNode, alpha, beta, 0, ply, pv);

    NodeCount++;
    PollCountdown--;

    TPlyInfo& node = SearchStack[ply];
    node.CurrentMove = 0;
    node.ContHist = NeutralContHist();
    node.MoveNumber = 0;
    node.PositionKey = Position.Key;
    Killers[ply + 2][0] = Killers[ply + 2][1] = 0;

    if (PollCountdown < 1) {
        PollCountdown = PollInterval;
        PollInput(*this);
    }

    const bool inCheck = InCheck();
    if (*Stop || ply >= MAX_PLY || IsFiftyMoveDraw() || IsRepetition(ply))
        return (ply >= MAX_PLY && !inCheck) ? Evaluate() : 0;

    // Mate distance: no line from here can beat being mated right now.
    alpha = std::max(alpha, MatedIn(ply));
    if (alpha >= beta) return alpha;

    const TMove prevMove = SearchStack[ply - 1].CurrentMove;
    const int us = Position.SideToMove;

    _hash posKey = Position.Key;
    if (excludedMove != 0) posKey = ExcludedKey(posKey, excludedMove);
    TMove ttMove = 0;
    int32_t ttValue = NO_SCORE, ttEval = NO_SCORE;
    int bound = 0, ttDepth = -128;
    bool ttHit = false;
    {
        THashEntry e;
        if (Table->Probe(posKey, e) >= 0) {
            ttHit = true;
            ttMove = HashMove(e);
            ttValue = ValueFromHash(e.value, ply);
            bound = HashBound(e);
            ttDepth = e.depth;
            ttEval = e.eval;
        }
    }

    if (!pvNode && ttDepth >= depth && ttValue != NO_SCORE &&
        (((bound & BOUND_LOWER) && ttValue >= beta) || ((bound & BOUND_UPPER) && ttValue <= alpha))) {
        if (ttMove != 0) {
            if (ttValue >= beta) {
                if (IsQuiet(ttMove)) UpdateQuietStats(ttMove, prevMove, depth, ply, 0, nullptr, 0);
                if (SearchStack[ply - 1].MoveNumber < 3 && prevMove != 0 && IsQuiet(prevMove)) {
                    const int sq = MoveTo(prevMove);
                    UpdateContinuationHistories(ply - 1, Position.Board[sq], sq, -HistoryBonus(depth + 1));
                }
            } else if (IsQuiet(ttMove)) {
                const int32_t b = HistoryBonus(depth);
                const int piece = Position.Board[MoveFrom(ttMove)];
                UpdateHistory(piece, MoveTo(ttMove), -b);
                UpdateContinuation(ply, piece, MoveTo(ttMove), -b);
            }
        }
        return ttValue;
    }

    // Tablebases: a position just reached by a capture or pawn move may be in the tables. A bound that does
    // not cut still limits what a PV node can return.
    int32_t tbFloor = NO_SCORE, tbCeiling = INFINITE_SCORE;
    if (excludedMove == 0 && TbProbeWanted(Position, depth)) {
        int32_t tbValue;
        int tbBound;
        if (ProbeWdl(Position, ply, tbValue, tbBound)) {
            TbHits++;
            if (tbBound == BOUND_EXACT || (tbBound == BOUND_LOWER ? tbValue >= beta : tbValue <= alpha)) {
                Table->Store(posKey, ValueToHash(tbValue, ply), std::min(depth + 6, MAX_HASH_DEPTH), tbBound, 0,
                             NO_SCORE);
                return tbValue;
            }
            if (pvNode && tbBound == BOUND_LOWER) {
                tbFloor = tbValue;
                alpha = std::max(alpha, tbValue);
            } else if (pvNode) {
                tbCeiling = tbValue;
            }
        }
    }

    TCheckInfo ci;
    InitCheckInfo(ci);
    TUndoInfo undo;
    SaveState(undo);
    TMoveList list;
    TPv child;
    child.Length = 0;

    int32_t staticEval, eval;
    bool improving;
    if (inCheck) {
        staticEval = eval = NO_SCORE;
        improving = false;
        node.StaticEval = NO_SCORE;
        node.EvalKey = Position.Key;
    } else {
        staticEval = NodeStaticEval(node, ply, ttEval);

        eval = staticEval;
        if (ttHit && ttValue != NO_SCORE &&
            (((bound & BOUND_UPPER) && ttValue < eval) || ((bound & BOUND_LOWER) && ttValue > eval)))
            eval = ttValue;
        improving = node.StaticEval >= SearchStack[ply - 2].StaticEval || node.StaticEval == NO_SCORE ||
                    SearchStack[ply - 2].StaticEval == NO_SCORE;

        // ---- node pruning ----
        if (SELECTIVE && !skipPruning && Position.NonPawnMaterial[us] > 0) {
            // Razoring: far below alpha at the last ply, only captures can help.
            if (depth < RAZOR_DEPTH && eval <= alpha - RAZOR_MARGIN)
                return QSearch(beta - alpha > 1, alpha, beta, 0, ply, pv);

            // Reverse futility: the static score beats beta by a depth-scaled margin.
            if (!pvNode && depth < RFP_DEPTH && eval - RfpMargin[improving][depth] >= beta) return eval;

            // Null move: giving the opponent a free move still fails high.
            if (!pvNode && excludedMove == 0 && eval >= beta && eval >= staticEval &&
                staticEval >= beta - NMP_DEPTH_MARGIN * depth + NMP_MARGIN && (ply >= NmpMinPly || us != NmpColor)) {
                const int R = depth / NMP_DEPTH_DIVISOR + NMP_REDUCTION +
                              std::min((eval - beta) / NMP_EVAL_DIVISOR, NMP_EVAL_REDUCTION_MAX);
                MakeSearchNullMove();
                node.ContHist = NeutralContHist();
                node.CurrentMove = 0;
                node.MoveNumber = 0;
                const int nullDepth = depth - R;
                int32_t nullValue = nullDepth > 0
                                        ? -AlphaBeta(false, -beta, -alpha, nullDepth, ply + 1, child, true, 0, !cutNode)
                                        : -QSearch(false, -beta, -alpha, 0, ply + 1, child);
                UnmakeNullMove(undo);
                if (nullValue >= beta) {
                    // A mate found after passing is not a proven mate.
                    if (nullValue > MATE_BOUND) nullValue = beta;
                    if (depth < NMP_VERIFY_DEPTH || NmpMinPly != 0) return nullValue;
                    // Deep cut-offs are verified without null moves for this side near the top.
                    NmpMinPly = ply + 3 * nullDepth / 4;
                    NmpColor = us;
                    const int32_t v = nullDepth < 1
                                          ? QSearch(false, alpha, beta, 0, ply, child)
                                          : AlphaBeta(false, alpha, beta, nullDepth, ply, child, true, 0, false);
                    NmpMinPly = 0;
                    NmpColor = -1;
                    if (v >= beta) return nullValue;
                }
            }

            // ProbCut: a good capture that beats beta by a margin in a shallow search.
            if (!pvNode && depth >= PROBCUT_DEPTH && std::abs(beta) < MATE_BOUND) {
                const int32_t probCutBeta =
                    std::min(beta + (improving ? PROBCUT_MARGIN_IMPROVING : PROBCUT_MARGIN), MATE_SCORE);
                const int32_t threshold = probCutBeta - staticEval;
                const int probDepth = depth - PROBCUT_REDUCTION;
                const int allowed = cutNode ? PROBCUT_TRIES_CUT_NODE : PROBCUT_TRIES;
                int tries = 0;
                node.Stage = 0;
                TMove pcTtMove = ttMove;
                TMove m;
                while (tries < allowed && (m = NextProbCutMove(list, pcTtMove, ply, threshold)) != 0) {
                    if (m == excludedMove || !IsLegal(m, ci.Pinned)) continue;
                    tries++;
                    const bool gc = GivesCheck(m, ci);
                    MakeSearchMove(m, undo, gc);
                    node.CurrentMove = m;
                    node.ContHist = ContinuationHistory[Position.Board[MoveTo(m)]][MoveTo(m)];
                    node.MoveNumber = 0;
                    int32_t value = -QSearch(false, -probCutBeta, -probCutBeta + 1, 0, ply + 1, child);
                    if (value >= probCutBeta)
                        value = -AlphaBeta(false, -probCutBeta, -probCutBeta + 1, probDepth, ply + 1, child, false, 0,
                                           !cutNode);
                    UnmakeMove(m, undo);
                    if (value >= probCutBeta) return value;
                }
            }

            // Internal iterative deepening: find a move to try first with a shallower search.
            if (depth >= IID_DEPTH && ttMove == 0) {
                const int32_t v =
                    AlphaBeta(pvNode, alpha, beta, depth - IID_REDUCTION, ply, pv, true, excludedMove, cutNode);
                if (v != NO_SCORE) {
                    THashEntry e;
                    ttHit = Table->Probe(posKey, e) >= 0;
                    if (ttHit) {
                        ttMove = HashMove(e);
                        ttValue = ValueFromHash(e.value, ply);
                        bound = HashBound(e);
                        ttDepth = e.depth;
                    }
                }
            }
        }
    }

    // ---- move loop ----
    pv.Length = 0;
    child.Length = 0;
    node.Stage = 0;
    TMove bestMove = 0;
    int moveCount = 0, quietCount = 0;
    int32_t bestValue = tbFloor;
    TMove killer1 = Killers[ply][0], killer2 = Killers[ply][1];
    TMove counterMove = 0;
    if (prevMove != 0) {
        const int sq = MoveTo(prevMove);
        counterMove = CounterMoves[Position.Board[sq]][sq];
    }
    bool skipQuiets = false;
    TMove quiets[MAX_MOVES + 1];

    const bool singularCandidate = SELECTIVE && depth >= SINGULAR_DEPTH && ttMove != 0 &&
                                   std::abs(ttValue) < MATE_BOUND && excludedMove == 0 && (bound & BOUND_LOWER) &&
                                   ttDepth >= depth - SINGULAR_TT_DEPTH_MARGIN;
    const bool ttCapture = !IsQuiet(ttMove);
    const bool ttPv = (ttHit && bound == BOUND_EXACT) || pvNode;
    const bool formerPv = ttPv && !pvNode;
    bool moveCountPruning = false;
    bool singularQuietLmr = false;

    while (TMove m = NextMove(list, ttMove, killer1, killer2, counterMove, ply, depth, skipQuiets)) {
        if (m == excludedMove || !IsLegal(m, ci.Pinned)) continue;
        moveCount++;
        const bool givesCheck = GivesCheck(m, ci);
        const bool quiet = IsQuiet(m);
        int extension = 0;
        int newDepth = depth - 1;

        // ---- move pruning ----
        if (SELECTIVE && bestValue > -MATE_BOUND && Position.NonPawnMaterial[us] > 0) {
            moveCountPruning = depth < LMP_DEPTH && moveCount >= LmpCount[improving][depth];
            if (!givesCheck && quiet) {
                // Late-move pruning: enough quiet moves have been tried at this depth.
                if (moveCountPruning) {
                    skipQuiets = true;
                    continue;
                }
                const int lmrDepth = std::max(0, newDepth - LmrReduction[improving][depth][moveCount]);
                const int piece = Position.Board[MoveFrom(m)], to = MoveTo(m);
                // Continuation history: the move has done badly after both recent moves.
                if (lmrDepth < CONT_HIST_PRUNE_DEPTH && SearchStack[ply - 1].ContHist[piece][to] < 0 &&
                    SearchStack[ply - 2].ContHist[piece][to] < 0)
                    continue;
                // Futility: a quiet move cannot lift a hopeless static score to alpha.
                if (lmrDepth < FUTILITY_DEPTH && !inCheck && staticEval + QuietFutilityMargin[lmrDepth] <= alpha)
                    continue;
                // The moved piece is lost on its new square.
                if (SeeSign(m) < SEE_QUIET_MARGIN * lmrDepth * lmrDepth) continue;
            } else if (SeeSign(m) < SEE_NOISY_MARGIN * depth) {
                continue;
            }
        }

        // ---- extensions ----
        if (SELECTIVE) {
            if (singularCandidate && m == ttMove) {
                // Singular extension: every other move falls well short of the hash move's score.
                const int32_t singularBeta = ttValue - SINGULAR_MARGIN * depth;
                const int singularDepth = depth / 2;
                const int32_t savedStage = node.Stage;
                const int32_t v =
                    AlphaBeta(false, singularBeta - 1, singularBeta, singularDepth, ply, child, true, m, cutNode);
                node.Stage = savedStage;
                if (v < singularBeta) {
                    extension = 1;
                    singularQuietLmr = !ttCapture;
                } else if (singularBeta >= beta) {
                    // Multi-cut: several moves beat beta even without the hash move.
                    return singularBeta;
                }
            } else if (givesCheck && ((ci.DcCandidates & SquareBB(MoveFrom(m))) || SeeSign(m) >= 0)) {
                extension = 1;
            }
        }
        newDepth = depth + extension - 1;

        MakeSearchMove(m, undo, givesCheck);
        const int to = MoveTo(m);
        node.CurrentMove = m;
        node.ContHist = ContinuationHistory[Position.Board[to]][to];
        node.MoveNumber = moveCount;

        int32_t value;
        if (pvNode && moveCount == 1) {
            value = -AlphaBeta(true, -beta, -alpha, newDepth, ply + 1, child, false, 0, false);
        } else {
            bool doFullDepthSearch = true;
            // Late-move reductions: later moves are searched shallower first.
            if (SELECTIVE && depth >= LMR_DEPTH && moveCount > 1 && (quiet || moveCountPruning)) {
                int r;
                if (!quiet) {
                    r = givesCheck ? 0 : 1;
                } else {
                    r = LmrReduction[improving][depth][moveCount];
                    if (ttPv) r -= 2;
                    if (singularQuietLmr) r -= 1;
                    if (SearchStack[ply - 1].MoveNumber > 15) r -= 1;
                    if (ttCapture) r += 1;
                    if (moveCountPruning && !formerPv) r += 1;
                    if (cutNode) r += 2;
                    else if (ReverseMoveLoses(m)) r -= 2;
                    r -= std::clamp(
                        (QuietHistoryScore(ply, Position.Board[to], to) - LMR_HISTORY_OFFSET) / LMR_HISTORY_DIVISOR,
                        -LMR_HISTORY_MAX, LMR_HISTORY_MAX);
                }
                if (r > 0) {
                    value = -AlphaBeta(false, -alpha - 1, -alpha, std::max(newDepth - r, 1), ply + 1, child, false, 0,
                                       true);
                    doFullDepthSearch = value > alpha;
                }
            }
            if (doFullDepthSearch)
                value = -AlphaBeta(false, -alpha - 1, -alpha, newDepth, ply + 1, child, false, 0, !cutNode);
            if (pvNode && value > alpha && value < beta)
                value = -AlphaBeta(true, -beta, -alpha, newDepth, ply + 1, child, false, 0, false);
        }

        UnmakeMove(m, undo);
        if (*Stop) return 0;

        if (value > bestValue) {
            bestValue = value;
            if (value > alpha) {
                bestMove = m;
                if (pvNode) CopyLine(pv, m, child);
                if (pvNode && value < beta) alpha = value;
                else break;
            }
        }
        if (quiet && m != bestMove) quiets[++quietCount] = m;
    }

    if (moveCount == 0) {
        bestValue = excludedMove != 0 ? alpha : inCheck ? MatedIn(ply) : 0;
    } else if (bestMove != 0) {
        if (IsQuiet(bestMove)) UpdateQuietStats(bestMove, prevMove, depth, ply, quietCount, quiets, bestValue - beta);
        if (SearchStack[ply - 1].MoveNumber == 1 && IsQuiet(prevMove)) {
            const int sq = MoveTo(prevMove);
            UpdateContinuationHistories(ply - 1, Position.Board[sq], sq, -HistoryBonus(depth + 1));
        }
    } else if ((depth >= 3 || pvNode) && prevMove != 0 && IsQuiet(prevMove)) {
        // The previous move left us nothing better: it was a good move.
        const int sq = MoveTo(prevMove);
        UpdateContinuationHistories(ply - 1, Position.Board[sq], sq, HistoryBonus(depth));
    }

    bestValue = std::min(bestValue, tbCeiling);
    if (excludedMove == 0) {
        const int storeBound = bestValue >= beta ? BOUND_LOWER : (pvNode && bestMove != 0) ? BOUND_EXACT : BOUND_UPPER;
        Table->Store(posKey, ValueToHash(bestValue, ply), depth, storeBound, bestMove, staticEval);
    }
    return bestValue;
}

// ---------------------------------------------------------------------------------------------------
// Root search and iterative deepening

void TSearchWorker::SortRootMoves(TMove move, int first) {
    // The move goes to index first; the moves it passes keep their order behind it.
    int at = first;
    while (at < RootMoveCount && EntryMove(RootMoves.Entries[at]) != move) at++;
    if (at == RootMoveCount) return;
    std::rotate(RootMoves.Entries + first, RootMoves.Entries + at, RootMoves.Entries + at + 1);
}

int32_t TSearchWorker::RootSearch(int32_t alpha, int32_t beta, int32_t depth, int32_t n, TPv& pv, TMove& bestMove,
                                  int first) {
    // The line is only replaced once the first move has been searched: a search stopped before that keeps
    // the previous iteration's line, which belongs to the best move it still reports.
    TPv child;
    child.Length = 0;
    int quietCount = 0;
    TMove quiets[MAX_MOVES + 1];

    SearchStack[1].PositionKey = Position.Key;
    NmpMinPly = 0;
    NmpColor = -1;
    TCheckInfo ci;
    InitCheckInfo(ci);
    TUndoInfo undo;
    SaveState(undo);

    int32_t bestValue = NO_SCORE;
    bestMove = 0;
    SearchStack[-1].StaticEval = NO_SCORE;
    SearchStack[0].StaticEval = NO_SCORE;
    SearchStack[1].StaticEval = InCheck() ? NO_SCORE : Evaluate();

    const bool firstIsCapture = !IsQuiet(EntryMove(RootMoves.Entries[first]));

    for (int j = first; j < n; j++) {
        const TMove m = EntryMove(RootMoves.Entries[j]);
        const int moveNumber = j - first + 1;  // among the moves this search tries
        SearchPly = 0;
        if (IsMain() && DelayPassed(SearchElapsedMs(), Reporter->CurrentMoveDelayMs()))
            Reporter->CurrentMove(IterationDepth, j + 1, m);

        const bool givesCheck = GivesCheck(m, ci);
        const int extension = (givesCheck && ((ci.DcCandidates & SquareBB(MoveFrom(m))) || SeeSign(m) >= 0)) ? 1 : 0;
        const int newDepth = depth + extension - 1;
        const int piece = Position.Board[MoveFrom(m)];

        MakeSearchMove(m, undo, givesCheck);
        SearchStack[1].CurrentMove = m;
        SearchStack[1].MoveNumber = moveNumber;
        SearchStack[1].ContHist = ContinuationHistory[piece][MoveTo(m)];

        int32_t value;
        if (moveNumber == 1) {
            value = -AlphaBeta(true, -beta, -alpha, newDepth, 2, child, false, 0, false);
        } else {
            bool doFull = true;
            if (SELECTIVE && depth >= LMR_DEPTH && moveNumber >= 4 && IsQuiet(m)) {
                int r = LmrReduction[1][depth][moveNumber] - 2;
                if (firstIsCapture) r += 1;
                if (ReverseMoveLoses(m)) r -= 2;
                if (r > 0) {
                    value = -AlphaBeta(false, -alpha - 1, -alpha, std::max(newDepth - r, 1), 2, child, false, 0, true);
                    doFull = value > alpha;
                }
            }
            if (doFull) value = -AlphaBeta(false, -alpha - 1, -alpha, newDepth, 2, child, false, 0, true);
            if (value > alpha) {
                if (IsMain()) Limits->TimeLimit = Limits->ExtendedTimeLimit;
                value = -AlphaBeta(true, -beta, -alpha, newDepth, 2, child, false, 0, false);
            }
        }
        UnmakeMove(m, undo);
        if (*Stop) break;

        // The best line's globals hold its last completed candidate; the other lines only their own pv.
        if (moveNumber == 1 || value > alpha) {
            if (first == 0) {
                BestScore = value;
                BestMove = m;
            }
            pv.Moves[1] = m;
            pv.Length = 1;
        }
        if (value > bestValue) {
            bestValue = value;
            if (value > alpha) {
                bestMove = m;
                CopyLine(pv, m, child);
                if (value >= beta) break;
                alpha = value;
            }
        }
        if (IsQuiet(m) && m != bestMove) quiets[++quietCount] = m;
    }

    if (*Stop) return 0;
    if (bestMove != 0 && IsQuiet(bestMove))
        UpdateQuietStats(bestMove, 0, depth, 1, quietCount, quiets, bestValue - beta);
    return bestValue;
}

// One aspiration loop at IterationDepth for the line whose move is to stand at RootMoves[first], around the
// line's score of the last iteration, widened until the score falls inside the window. Bound lines are
// printed when report is set, as line lineNumber (0: no multipv field). Returns the score; rootBest is the
// last attempt's best move (0 if it failed low).
int32_t TSearchWorker::SearchLine(int first, int32_t score, TPv& line, TMove& rootBest, bool report, int lineNumber) {
    int32_t alpha = -INFINITE_SCORE, beta = INFINITE_SCORE, delta = 21;
    if (IterationDepth >= 5) {
        alpha = std::max(score - 21, -INFINITE_SCORE);
        beta = std::min(score + 21, INFINITE_SCORE);
    }
    int failHighCount = 0;
    bool reportFailLow = false;
    for (;;) {
        const int d = std::max(IterationDepth - failHighCount, 1);
        if (reportFailLow) {
            if (report) PrintInfo(score, line, INFO_UPPER, lineNumber);
            reportFailLow = false;
        }
        score = RootSearch(alpha, beta, d, RootMoveCount, line, rootBest, first);
        if (*Stop) return score;
        if (rootBest != 0) {
            if (first == 0) {
                BestMove = rootBest;
                BestScore = score;
            }
            SortRootMoves(rootBest, first);
        }
        if (score <= alpha) {
            failHighCount = 0;
            reportFailLow = true;
            beta = (alpha + beta) / 2;
            alpha = std::max(score - delta, -INFINITE_SCORE);
            // The deadline is the main thread's: a failing iteration gets the extended one.
            if (IsMain()) Limits->TimeLimit = Limits->ExtendedTimeLimit;
        } else if (score >= beta) {
            failHighCount++;
            if (report) PrintInfo(score, line, INFO_LOWER, lineNumber);
            beta = std::min(score + delta, INFINITE_SCORE);
            if (IsMain()) Limits->TimeLimit = Limits->ExtendedTimeLimit;
        } else {
            return score;
        }
        delta += delta / 4 + 10;
    }
}

// Puts the lines of one iteration in order of score, best first (equal scores keep their order), with
// their root moves at the same indices.
void TSearchWorker::SortLines(int lines) {
    for (int i = 1; i < lines; i++)
        for (int j = i; j > 0 && RootLines[j].Score > RootLines[j - 1].Score; j--) {
            std::swap(RootLines[j], RootLines[j - 1]);
            std::swap(RootMoves.Entries[j], RootMoves.Entries[j - 1]);
        }
}

// Lines searched: MultiPV, or more when a limited strength chooses among them, never more than the root moves.
int TSearchWorker::LineCount() {
    const bool choosing = LimitStrength && StrengthError(StrengthElo) > 0;
    const int wanted = choosing ? std::max(MultiPV, STRENGTH_LINES) : MultiPV;
    return std::clamp(wanted, 1, std::max(RootMoveCount, 1));
}

// All lines of a multi-line iteration, each after the ones before it, each searching only the root moves
// that no earlier line took; the first MultiPV of them are printed. Returns false when stopped.
bool TSearchWorker::SearchLines(int lines) {
    for (int k = 0; k < lines; k++) {
        TRootLine& line = RootLines[k];
        // The best line is RootPV itself, so that a stop in its middle leaves its candidate for the answer.
        TPv& pv = k == 0 ? RootPV : line.Pv;
        TMove lineBest = 0;
        line.Score = SearchLine(k, line.Score, pv, lineBest, false, k + 1);
        if (*Stop) return false;
        if (k == 0) line.Pv = RootPV;
    }
    SortLines(lines);
    RootPV = RootLines[0].Pv;
    BestMove = RootPV.Moves[1];
    BestScore = RootLines[0].Score;
    for (int k = 0; k < std::min(lines, MultiPV); k++)
        PrintInfo(RootLines[k].Score, RootLines[k].Pv, INFO_EXACT, MultiPV > 1 ? k + 1 : 0);
    if (IsMain()) {
        DoneLineCount = std::min(lines, MultiPV);
        DoneLineDepth = IterationDepth;
        std::copy(RootLines, RootLines + DoneLineCount, DoneLines);
    }
    return true;
}

uint64_t TSearchWorker::SearchElapsedMs() const { return Standalone ? MonotonicMs() - ClockStartMs : ElapsedMs(); }

uint64_t TSearchWorker::SearchNodes() const { return Standalone ? NodeCount : TotalNodes(); }

void TSearchWorker::IterativeDeepening() {
    // The root is depth 0 of the recorded changes, however long the game before it.
    NnueStartSearch();
    BestMove = 0;
    BestScore = NO_SCORE;
    IterationDepth = 0;
    CompletedDepth = 0;
    SelDepth = 0;
    const int lines = LineCount();
    if (IsMain()) DoneLineCount = 0;
    for (int k = 0; k < lines; k++) {
        RootLines[k].Score = NO_SCORE;
        RootLines[k].Pv.Length = 0;
    }
    int32_t score = NO_SCORE;
    TMove previousBest = 0, rootBest = 0;

    while (IterationDepth < Limits->DepthLimit) {
        IterationDepth++;
        // Helpers spread over the depths: one that half of the threads already search is left to them.
        if (!IsMain() && IterationDepth < Limits->DepthLimit && HelperSkipsDepth(IterationDepth)) continue;
        const TIterationClaim claim(IterationDepth);
        if (lines == 1) {
            // With MultiPV above 1 even a single line says that it is line 1.
            const int lineNumber = MultiPV > 1 ? 1 : 0;
            score = SearchLine(0, score, RootPV, rootBest, true, lineNumber);
            if (*Stop) return;
            PrintInfo(score, RootPV, INFO_EXACT, lineNumber);
        } else {
            if (!SearchLines(lines)) return;
            score = RootLines[0].Score;
            rootBest = RootPV.Moves[1];
        }
        BestScore = score;
        CompletedDepth = IterationDepth;
        // The clock and the end of the search are the main thread's; helpers search on until it stops them.
        if (!IsMain()) continue;

        Limits->TimeLimit = rootBest == previousBest ? Limits->NormalTimeLimit : Limits->ExtendedTimeLimit;
        previousBest = rootBest;
        if (Limits->TimeLimit != Limits->ExtendedTimeLimit &&
            static_cast<double>(SearchElapsedMs()) > 0.7 * Limits->TimeLimit)
            return;
        if (MateEndsSearch(score) || MateLimitReached(*Limits, score)) return;
        if (Limits->SoftNodeLimit != 0 && SearchNodes() >= Limits->SoftNodeLimit) return;
    }
}

// ---------------------------------------------------------------------------------------------------
// Output

namespace {

// The shown score is the internal one divided by this: more material left, smaller pawns on the screen.
double DisplayDivisor(const TPosition& position) {
    const int n = position.NonPawnMaterial[WHITE] + position.NonPawnMaterial[BLACK];
    return n / 3615.0 + 0.5;
}

}  // namespace

int32_t DisplayScore(const TPosition& position, int32_t score) {
    const double x = score / DisplayDivisor(position);
    return static_cast<int32_t>(std::nearbyint(score > 0 ? x * 1.13 : x / 1.3));
}

int32_t InternalScore(const TPosition& position, int32_t centipawns) {
    const double x = centipawns * DisplayDivisor(position);
    return static_cast<int32_t>(std::nearbyint(centipawns > 0 ? x / 1.13 : x * 1.3));
}

// The table's move for the current position, read without touching the entry (the search must not see
// that a line was shown); 0 when there is none.
TMove TSearchWorker::TableMove() const {
    if (Table->Slots == nullptr) return 0;
    const _hash key = Position.Key;
    const int64_t first = static_cast<int64_t>((static_cast<uint64_t>(key) & Table->Mask) * 4);
    for (int64_t i = first; i < first + 4; i++) {
        const THashEntry e = Table->Load(i);
        if (e.key == key) return HashMove(e);
    }
    return 0;
}

// The line as it is shown, for the output only: where the search's line stops before the mate it reports
// or before the iteration's depth (a hash hit cut it), it goes on with the table's moves, each checked
// legal, up to a position the line has met before.
TPv TSearchWorker::ShownLine(const TPv& line, int32_t score) {
    int32_t wanted = IterationDepth;
    if (score > MATE_BOUND) wanted = MATE_SCORE - score + 1;
    if (score < -MATE_BOUND) wanted = MATE_SCORE + score + 1;
    wanted = std::min(wanted, MAX_PV);
    TPv shown = {0, {}};
    TUndoInfo undos[MAX_PV + 1];
    _hash keys[MAX_PV + 1];
    auto play = [&](TMove stored) {
        const TMove m = stored == 0 ? 0 : LegalMoveWithCode(stored);
        if (m == 0) return false;
        TCheckInfo ci;
        InitCheckInfo(ci);
        keys[shown.Length] = Position.Key;
        SaveState(undos[shown.Length]);
        MakeMove(m, undos[shown.Length], GivesCheck(m, ci));
        shown.Moves[++shown.Length] = m;
        return true;
    };
    for (int i = 1; i <= std::min(line.Length, MAX_PV) && play(line.Moves[i]); i++) {}
    while (shown.Length < wanted) {
        bool repeated = false;
        for (int k = 0; k < shown.Length && !repeated; k++) repeated = keys[k] == Position.Key;
        if (repeated || !play(TableMove())) break;
    }
    for (int k = shown.Length; k >= 1; k--) UnmakeMove(shown.Moves[k], undos[k - 1]);
    return shown;
}

// The score shown for a line: at a root in the tables their verdict (a mate the search found for the side
// it favours stays), else the search's.
int32_t TSearchWorker::ShownScore(int32_t score) const {
    if (RootTableVerdict == NO_SCORE) return score;
    if ((RootTableVerdict > 0 && score > MATE_BOUND) || (RootTableVerdict < 0 && score < -MATE_BOUND)) return score;
    return RootTableVerdict;
}

// The win/draw/loss estimate for a shown score of the root with this material (side to move, per mille):
// certain for a mate and for the tables' verdict at a root they know, else the model of the evaluation in use.
TWdl TSearchWorker::ShownWdl(int32_t score, int material) const {
    if (score > MATE_BOUND) return {1000, 0, 0};
    if (score < -MATE_BOUND) return {0, 0, 1000};
    if (RootTableVerdict != NO_SCORE && score == RootTableVerdict)
        return score > 0 ? TWdl{1000, 0, 0} : score < 0 ? TWdl{0, 0, 1000} : TWdl{0, 1000, 0};
    return WdlFromScore(score, material, UseNnue);
}

// One info line to the reporter; multiPv 0 leaves the multipv field out.
void TSearchWorker::ReportLine(int32_t score, const TPv& searched, int kind, int multiPv) {
    // The tables' verdict is exact: a bound of the search does not apply to it.
    if (ShownScore(score) != score && (kind == INFO_LOWER || kind == INFO_UPPER)) kind = INFO_EXACT;
    score = ShownScore(score);
    TPv line = ShownLine(searched, score);
    if (multiPv <= 1) {
        // A shorter line of the same first move (after a fail-low or fail-high) keeps the last full one.
        if (IterationDepth < LastShownDepth) LastShownLine.Length = 0;
        if (line.Length < LastShownLine.Length && line.Length > 0 && line.Moves[1] == LastShownLine.Moves[1])
            line = LastShownLine;
        LastShownLine = line;
        LastShownDepth = IterationDepth;
    }
    const TWdl wdl = ShowWdl ? ShownWdl(score, WdlMaterial(Position)) : TWdl{0, 0, 0};
    const bool final = kind == INFO_FINAL;
    Reporter->Info({.Root = *this,
                    .Line = line,
                    .Depth = IterationDepth,
                    .SelDepth = SelDepth,
                    .MultiPv = multiPv,
                    .Score = score,
                    .LowerBound = kind == INFO_LOWER,
                    .UpperBound = kind == INFO_UPPER,
                    .Final = final,
                    .HasWdl = ShowWdl,
                    .Win = wdl.Win,
                    .Draw = wdl.Draw,
                    .Loss = wdl.Loss,
                    .TimeMs = SearchElapsedMs(),
                    .Nodes = SearchNodes(),
                    .HasTbHits = TbLargest > 0,
                    .TbHits = TbLargest > 0 ? (Standalone ? TbHits : TotalTbHits()) : 0,
                    .HashFull = final ? Table->Full() : 0});
}

void TSearchWorker::PrintInfo(int32_t score, const TPv& line, int kind, int multiPv) {
    if (!IsMain()) return;
    // The final report always stands before bestmove, even when it repeats the line before it, so that an
    // interface has a score for every move.
    const bool final = kind == INFO_FINAL;
    if (score > MATE_BOUND || score < -MATE_BOUND) kind = INFO_MATE;
    if (kind <= INFO_UPPER && !DelayPassed(SearchElapsedMs(), Reporter->InfoDelayMs())) return;
    // The lines after the best one have no repeat check and no record as the last line.
    if (multiPv > 1) {
        ReportLine(score, line, kind, multiPv);
        return;
    }
    if (IterationDepth == LastInfoDepth && line.Moves[1] == LastInfoMove && score == LastInfoScore && !final) return;
    if (kind != INFO_LOWER && kind != INFO_UPPER) {
        LastInfoDepth = IterationDepth;
        LastInfoMove = line.Moves[1];
        LastInfoScore = score;
    }
    ReportLine(score, line, kind, multiPv);
}

// At a limited strength the move played is chosen among the lines found: the best line's candidate (the
// globals) and every other completed line with a move of its own.
void TSearchWorker::ChooseWeakerMove() {
    const int lines = LineCount();
    int32_t scores[MAX_MOVES];
    const TPv* moves[MAX_MOVES];
    int count = 0;
    scores[count] = BestScore;
    moves[count++] = &RootPV;
    for (int k = 1; k < lines; k++) {
        const TRootLine& line = RootLines[k];
        if (line.Pv.Length < 1 || line.Score == NO_SCORE || line.Pv.Moves[1] == BestMove) continue;
        scores[count] = line.Score;
        moves[count++] = &line.Pv;
    }
    const int chosen = ChooseStrengthLine(scores, count, StrengthElo);
    if (chosen == 0) return;
    BestScore = scores[chosen];
    RootPV = *moves[chosen];
    BestMove = RootPV.Moves[1];
}

// The final report: the best line as the search leaves it, then every other shown line as its last
// completed iteration left it (the best move's earlier line, if it changed, left out).
void TSearchWorker::ReportFinalLines() {
    PrintInfo(BestScore, RootPV, INFO_FINAL, MultiPV > 1 ? 1 : 0);
    const int32_t depth = IterationDepth;
    IterationDepth = DoneLineDepth;
    int shown = 1;
    for (int k = 0; k < DoneLineCount && shown < MultiPV; k++)
        if (DoneLines[k].Pv.Moves[1] != BestMove) PrintInfo(DoneLines[k].Score, DoneLines[k].Pv, INFO_FINAL, ++shown);
    IterationDepth = depth;
}

void TSearchWorker::SearchAndAnswer() {
    PrepareSearch(*this);
    RootMoveCount = GenerateLegal(0, RootMoves);
    IterationDepth = 0;
    if (RootMoveCount == 0) {
        BestMove = 0;
        WaitForStop();
        Reporter->NoLegalMove(InCheck(), ShowWdl);
        return;
    }
    if (SearchLimits.SearchMoveCount > 0) RestrictRootMoves();
    RootTableVerdict = NO_SCORE;
    if (RankRootMoves(Position, RootMoves, RootMoveCount, GameHasRepeated)) {
        TbHits += RootMoveCount;
        RootTableVerdict = RootTableScore(Position);
    }
    if (RootMoveCount == 1) {
        SearchLimits.TimeLimit = 0;
        SearchLimits.ExtendedTimeLimit = 0;
        SearchLimits.NormalTimeLimit = 0;
        SearchLimits.PonderTimeLimit = SearchLimits.PonderExtendedTimeLimit = SearchLimits.PonderNormalTimeLimit = 0;
    }
    StartHelpers();
    IterativeDeepening();
    StopHelpers();
    WaitForStop();
    AdoptBestThreadResult();
    if (LimitStrength && BestMove != 0) ChooseWeakerMove();
    // A search stopped before any root move was completed has no line to report.
    if (BestMove != 0) ReportFinalLines();
    if (BestMove == 0) BestMove = EntryMove(RootMoves.Entries[0]);
    Reporter->BestMove(BestMove, PonderOption ? PonderMove(BestMove) : 0);
}

void RunSearch() {
    TSearchWorker& worker = MainWorker();
    // A limited strength is a node budget for each move, within the search's own limit.
    const uint64_t nodeLimit = SearchLimits.NodeLimit;
    if (LimitStrength) SearchLimits.NodeLimit = std::min(nodeLimit, StrengthNodeBudget(StrengthElo));
    worker.SearchAndAnswer();
    SearchLimits.NodeLimit = nodeLimit;
    // The arguments of one `go` do not carry over to the next search.
    SearchLimits.Infinite = SearchLimits.Pondering = false;
    SearchLimits.MateLimit = 0;
    SearchLimits.SearchMoveCount = 0;
}

void MakeGameMove(TMove move, TUndoInfo& undo) { MakeGameMove(MainWorker(), move, undo); }

void MakeGameMove(TSearchWorker& game, TMove move, TUndoInfo& undo) {
    const _hash keyBefore = game.Position.Key;
    game.SaveState(undo);
    game.MakeMove(move, undo, true);
    // The root of a search is ply 1: ply 0 holds the position before this move, for repetitions.
    game.SearchStack[0].PositionKey = keyBefore;
    game.SearchStack[-1].PositionKey = 0;
}
