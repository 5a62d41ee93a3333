// The three staged move pickers: main search, quiescence and ProbCut.
#include "search/UnitHistory.h"

#include <cassert>

#include "board/UnitMoves.h"
#include "core/Global_Functions.h"
#include "search/SearchWorker.h"

namespace {

// Picker stages, shared by the three pickers; the numbers are the values kept in TPlyInfo::Stage.
enum : int32_t {
    STAGE_HASH_MOVE = 0,
    STAGE_GEN_CAPTURES = 1,
    STAGE_GOOD_CAPTURES = 2,
    STAGE_KILLER1 = 3,
    STAGE_KILLER2 = 4,
    STAGE_COUNTER_MOVE = 5,
    STAGE_GEN_QUIETS = 6,
    STAGE_QUIETS = 7,
    STAGE_REMAINING_QUIETS = 8,
    STAGE_BAD_CAPTURES = 9,
    STAGE_GEN_EVASIONS = 10,
    STAGE_EVASIONS = 11,
};
// Quiescence reuses 3 and 4 for its quiet checks, 5 for the end.
enum : int32_t { QS_GEN_CHECKS = 3, QS_CHECKS = 4, QS_DONE = 5 };

// Evasion scores: winning or neutral captures first, then quiet moves by history, losing moves last.
constexpr int32_t EVASION_CAPTURE_BONUS = 1048576;
// Quiet moves are handed out sorted while their history score stays above this per ply of depth.
constexpr int32_t QUIET_SORT_LIMIT = -4000;
// Quiescence tries every capture above this depth, only recaptures on the last move's square below.
constexpr int QS_ALL_CAPTURES_DEPTH = -5;

inline void SetScore(TMoveList& list, int i, int32_t score) {
    list.Entries[i] = MakeEntry(EntryMove(list.Entries[i]), score);
}

// Best remaining entry (lowest index on ties) is swapped to PickIndex and handed out.
inline TMove SelectBest(TMoveList& list, TPlyInfo& p) {
    int best = p.PickIndex;
    // A lone candidate is handed out unread: a single evasion carries no score.
    int32_t bestScore = p.PickIndex + 1 < p.MoveCount ? EntryScore(list.Entries[best]) : 0;
    for (int i = p.PickIndex + 1; i < p.MoveCount; i++) {
        int32_t score = EntryScore(list.Entries[i]);
        if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    uint64_t chosen = list.Entries[best];
    list.Entries[best] = list.Entries[p.PickIndex];
    list.Entries[p.PickIndex] = chosen;
    p.PickIndex++;
    return EntryMove(chosen);
}

}  // namespace

void TSearchWorker::GenerateScoredCaptures(TMoveList& list, TPlyInfo& p) const {
    p.MoveCount = GenerateCaptures(0, Position.Colors[Position.SideToMove ^ 1], list);
    for (int i = 0; i < p.MoveCount; i++) {
        TMove m = EntryMove(list.Entries[i]);
        SetScore(list, i, MvvLva[PieceAt(MoveTo(m))][PieceAt(MoveFrom(m))]);
    }
    p.PickIndex = 0;
}

void TSearchWorker::GenerateScoredEvasions(TMoveList& list, TPlyInfo& p) const {
    p.MoveCount = GenerateEvasions(0, list);
    // A single evasion needs no score.
    if (p.MoveCount > 1) {
        for (int i = 0; i < p.MoveCount; i++) {
            TMove m = EntryMove(list.Entries[i]);
            int32_t s = SeeSign(m);
            int32_t score;
            if (s < 0) score = s - EVASION_CAPTURE_BONUS;
            else if (IsCaptureMove(m)) score = MvvLva[PieceAt(MoveTo(m))][PieceAt(MoveFrom(m))] + EVASION_CAPTURE_BONUS;
            else score = History[PieceAt(MoveFrom(m))][MoveTo(m)];
            SetScore(list, i, score);
        }
    }
    p.PickIndex = 0;
}

namespace {

TMove NextEvasion(TMoveList& list, TPlyInfo& p, TMove ttMove) {
    while (p.PickIndex < p.MoveCount) {
        TMove m = SelectBest(list, p);
        if (m != ttMove) return m;
    }
    return NO_MOVE;
}

}  // namespace

// Killer and counter moves are quiet moves from other positions: usable only onto an empty square.
// They never carry capture or promotion bits (the search records only quiet moves), so a code that
// does (an en-passant capture, a promotion the capture stage hands out) is refused rather than repeated.
inline bool TSearchWorker::UsableQuiet(TMove m) const {
    return m != 0 && (m & 0xF000) == 0 && PieceAt(MoveTo(m)) == 0 && IsPseudoLegal(m);
}

TMove TSearchWorker::NextMove(TMoveList& list, TMove& ttMove, TMove& killer1, TMove& killer2, TMove& counterMove,
                              int ply, int depth, bool skipQuiets) {
    TPlyInfo& p = SearchStack[ply];
    for (;;) {
        switch (p.Stage) {
            case STAGE_HASH_MOVE:
                p.Stage = Position.Checkers != 0 ? STAGE_GEN_EVASIONS : STAGE_GEN_CAPTURES;
                if (ttMove != 0 && IsPseudoLegal(ttMove)) return ttMove;
                ttMove = 0;
                break;
            case STAGE_GEN_CAPTURES:
                p.Stage = STAGE_GOOD_CAPTURES;
                GenerateScoredCaptures(list, p);
                p.BadCaptureCount = 0;
                break;
            case STAGE_GOOD_CAPTURES:
                while (p.PickIndex < p.MoveCount) {
                    TMove m = SelectBest(list, p);
                    if (m == ttMove) continue;
                    if (SeeSign(m) >= 0) return m;
                    // Losing captures wait at the top end of the list until the quiet moves are done.
                    p.BadCaptureCount++;
                    list.Entries[MAX_MOVES - p.BadCaptureCount] = MakeEntry(m, 0);
                }
                p.Stage = STAGE_KILLER1;
                break;
            case STAGE_KILLER1:
                p.Stage = STAGE_KILLER2;
                if (killer1 != ttMove && UsableQuiet(killer1)) return killer1;
                killer1 = 0;
                break;
            case STAGE_KILLER2:
                p.Stage = STAGE_COUNTER_MOVE;
                if (killer2 != ttMove && killer2 != killer1 && UsableQuiet(killer2)) return killer2;
                killer2 = 0;
                break;
            case STAGE_COUNTER_MOVE:
                p.Stage = STAGE_GEN_QUIETS;
                if (counterMove != ttMove && counterMove != killer1 && counterMove != killer2 &&
                    UsableQuiet(counterMove))
                    return counterMove;
                counterMove = 0;
                break;
            case STAGE_GEN_QUIETS:
                p.Stage = STAGE_QUIETS;
                p.MoveCount = GenerateQuiets(0, ~Position.Occupied, list);
                // the quiet moves must not reach the losing captures parked at the top of the list
                assert(p.MoveCount <= MAX_MOVES - p.BadCaptureCount);
                for (int i = 0; i < p.MoveCount; i++) {
                    TMove m = EntryMove(list.Entries[i]);
                    SetScore(list, i, QuietHistoryScore(ply, PieceAt(MoveFrom(m)), MoveTo(m)));
                }
                p.PickIndex = 0;
                p.LastQuietScore = 1;
                break;
            case STAGE_QUIETS:
                // Sorted while the scores are promising; the first poor one still comes out sorted.
                while (p.LastQuietScore > QUIET_SORT_LIMIT * depth && !skipQuiets && p.PickIndex < p.MoveCount) {
                    TMove m = SelectBest(list, p);
                    p.LastQuietScore = EntryScore(list.Entries[p.PickIndex - 1]);
                    if (m != ttMove && m != killer1 && m != killer2 && m != counterMove) return m;
                }
                p.Stage = STAGE_REMAINING_QUIETS;
                break;
            case STAGE_REMAINING_QUIETS:
                while (p.PickIndex < p.MoveCount && !skipQuiets) {
                    TMove m = EntryMove(list.Entries[p.PickIndex++]);
                    if (m != ttMove && m != killer1 && m != killer2 && m != counterMove) return m;
                }
                p.Stage = STAGE_BAD_CAPTURES;
                break;
            case STAGE_BAD_CAPTURES:
                // Handed out last-parked first.
                if (p.BadCaptureCount > 0) return EntryMove(list.Entries[MAX_MOVES - p.BadCaptureCount--]);
                return NO_MOVE;
            case STAGE_GEN_EVASIONS:
                p.Stage = STAGE_EVASIONS;
                GenerateScoredEvasions(list, p);
                break;
            case STAGE_EVASIONS: return NextEvasion(list, p, ttMove);
            default: return NO_MOVE;
        }
    }
}

TMove TSearchWorker::NextQuiescenceMove(TMoveList& list, const TCheckInfo& checkInfo, TMove& ttMove, int ply, int depth,
                                        TMove recaptureMove) {
    TPlyInfo& p = SearchStack[ply];
    const int recaptureSq = MoveTo(recaptureMove);
    // Deep in quiescence only recaptures on the square of the last move are tried.
    const bool allCaptures = depth > QS_ALL_CAPTURES_DEPTH;
    for (;;) {
        switch (p.Stage) {
            case STAGE_HASH_MOVE: {
                bool inCheck = Position.Checkers != 0;
                p.Stage = inCheck ? STAGE_GEN_EVASIONS : STAGE_GEN_CAPTURES;
                if (ttMove != 0 && IsPseudoLegal(ttMove) && (inCheck || allCaptures || MoveTo(ttMove) == recaptureSq))
                    return ttMove;
                ttMove = 0;
                break;
            }
            case STAGE_GEN_CAPTURES:
                p.Stage = STAGE_GOOD_CAPTURES;
                GenerateScoredCaptures(list, p);
                break;
            case STAGE_GOOD_CAPTURES:
                while (p.PickIndex < p.MoveCount) {
                    TMove m = SelectBest(list, p);
                    if (m != ttMove && (allCaptures || MoveTo(m) == recaptureSq)) return m;
                }
                p.Stage = QS_GEN_CHECKS;
                break;
            case QS_GEN_CHECKS:
                // Quiet checks only at the first quiescence ply.
                if (depth < 0 || Position.Checkers != 0) return NO_MOVE;
                p.Stage = QS_CHECKS;
                p.MoveCount = GenerateQuietChecks(0, ~Position.Occupied, checkInfo, list);
                p.PickIndex = 0;
                break;
            case QS_CHECKS:
                while (p.PickIndex < p.MoveCount) {
                    TMove m = EntryMove(list.Entries[p.PickIndex++]);
                    if (m != ttMove) return m;
                }
                p.Stage = QS_DONE;
                return NO_MOVE;
            case STAGE_GEN_EVASIONS:
                p.Stage = STAGE_EVASIONS;
                GenerateScoredEvasions(list, p);
                break;
            case STAGE_EVASIONS: return NextEvasion(list, p, ttMove);
            default: return NO_MOVE;
        }
    }
}

TMove TSearchWorker::NextProbCutMove(TMoveList& list, TMove& ttMove, int ply, int32_t threshold) {
    TPlyInfo& p = SearchStack[ply];
    for (;;) {
        switch (p.Stage) {
            case STAGE_HASH_MOVE:
                p.Stage = STAGE_GEN_CAPTURES;
                if (ttMove != 0 && IsCaptureMove(ttMove) && IsPseudoLegal(ttMove) && See(ttMove) >= threshold)
                    return ttMove;
                ttMove = 0;
                break;
            case STAGE_GEN_CAPTURES:
                p.Stage = STAGE_GOOD_CAPTURES;
                GenerateScoredCaptures(list, p);
                break;
            case STAGE_GOOD_CAPTURES:
                while (p.PickIndex < p.MoveCount) {
                    TMove m = SelectBest(list, p);
                    if (m != ttMove && See(m) >= threshold) return m;
                }
                return NO_MOVE;
            default: return NO_MOVE;
        }
    }
}
