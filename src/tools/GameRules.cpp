/*
 * Keeps a game's history beside the board and decides from it when the game is over. Each move
 * played adds one key and one report slot, so Keys stays one longer than Reported, whose last slot
 * belongs to the move just made. A searched move goes through RecordScoreAndMove, which asks the
 * rules of chess first and adjudicates on scores when they let the game go on. StartGameRules must
 * run first: Ply has no initial value and the repetition test needs the opening key.
 */
#include "tools/GameRules.h"

#include <algorithm>
#include <cstdlib>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "search/UnitHash.h"
#include "search/UnitSearch.h"
#include "tools/DataGen.h"

namespace {

TSearchWorker& Board(const TGameRules& game) { return game.Worker != nullptr ? *game.Worker : Game(); }

int ReportedScore(const TGameRules& game, int32_t score) {
    // Mate scores of any length become one flat value, far beyond the resign threshold of 1000.
    if (score > MATE_BOUND) return MATE_REPORT;
    if (score < -MATE_BOUND) return -MATE_REPORT;
    return DisplayScore(Board(game).Position, score);
}

bool IsThreefold(const TGameRules& game) {
    const int n = static_cast<int>(game.Keys.size());
    // Rule50 counts the plies since the last capture or pawn move, and no older position can
    // recur. With 20 keys and Rule50 at 6 the limit is 13, so indices 19, 17, 15 and 13 are
    // compared, the ones with the same side to move. The current position counts itself as the
    // first.
    const int limit = std::max(0, n - 1 - Board(game).Position.Rule50);
    int seen = 0;
    for (int i = n - 1; i >= limit; i -= 2)
        if (game.Keys[i] == Board(game).Position.Key) ++seen;
    return seen >= 3;
}

// The last k scores that colour reported, newest first; false if it reported fewer.
bool LastReported(const TGameRules& game, int colour, int k, int* out) {
    // ply i was played by the side that was to move before it: the current mover made the last ply - 1.
    const int n = static_cast<int>(game.Reported.size());
    const int lastMover = Board(game).Position.SideToMove ^ 1;
    int found = 0;
    for (int i = n - 1; i >= 0 && found < k; --i) {
        const int mover = ((n - 1 - i) % 2 == 0) ? lastMover : lastMover ^ 1;
        // Unscored plies are passed over, so the k scores need not come from consecutive moves.
        if (mover != colour || game.Reported[i] == NO_REPORT) continue;
        out[found++] = game.Reported[i];
    }
    return found == k;
}

int Adjudicate(const TGameRules& game) {
    const int n = static_cast<int>(game.Reported.size());
    if (n >= DRAW_ADJUDICATION_PLY && n >= DRAW_ADJUDICATION_PLIES) {
        bool quiet = true;
        // After 80 plies this looks at indices 72 to 79; one unscored ply among them prevents the
        // draw.
        for (int i = n - DRAW_ADJUDICATION_PLIES; i < n && quiet; ++i)
            quiet = game.Reported[i] != NO_REPORT && std::abs(game.Reported[i]) <= DRAW_ADJUDICATION_SCORE;
        if (quiet) return RESULT_DRAW;
    }
    if (n >= 2 * RESIGN_ADJUDICATION_MOVES) {
        for (int loser = WHITE; loser <= BLACK; ++loser) {
            int own[RESIGN_ADJUDICATION_MOVES], other[RESIGN_ADJUDICATION_MOVES];
            if (!LastReported(game, loser, RESIGN_ADJUDICATION_MOVES, own) ||
                !LastReported(game, loser ^ 1, RESIGN_ADJUDICATION_MOVES, other))
                continue;
            bool agreed = true;
            // Each score is its own mover's view, so the loser's low and the winner's high ones
            // express the same verdict.
            for (int i = 0; i < RESIGN_ADJUDICATION_MOVES; ++i)
                agreed = agreed && own[i] <= -RESIGN_ADJUDICATION_SCORE && other[i] >= RESIGN_ADJUDICATION_SCORE;
            if (agreed) return loser == WHITE ? RESULT_BLACK_WINS : RESULT_WHITE_WINS;
        }
    }
    return GAME_GOES_ON;
}

}  // namespace

bool InsufficientMaterial() { return InsufficientMaterial(Game().Position); }

bool InsufficientMaterial(const TPosition& p) {
    if (p.Pieces[PAWN] | p.Pieces[ROOK] | p.Pieces[QUEEN]) return false;
    const uint64_t minors = p.Pieces[KNIGHT] | p.Pieces[BISHOP];
    if (PopCount(minors) <= 1) return true;
    // Two or more minors with a knight among them are played on.
    if (p.Pieces[KNIGHT]) return false;
    return (p.Pieces[BISHOP] & DARK_SQUARES) == 0 || (p.Pieces[BISHOP] & ~DARK_SQUARES) == 0;
}

void StartGameRules(TGameRules& game) {
    game.Ply = 0;
    game.Keys.assign(1, Board(game).Position.Key);
    game.Reported.clear();
}

void PlayGameMove(TGameRules& game, TMove move) {
    TUndoInfo undo;
    MakeGameMove(Board(game), move, undo);
    game.Ply++;
    game.Keys.push_back(Board(game).Position.Key);
    game.Reported.push_back(NO_REPORT);
}

int GameOutcome(const TGameRules& game) {
    TSearchWorker& board = Board(game);
    TMoveList list;
    // Mate is tested before the draws, so a mating move that brings Rule50 to 100 still wins.
    if (board.GenerateLegal(0, list) == 0)
        return board.Position.Checkers == 0
                   ? RESULT_DRAW
                   : (board.Position.SideToMove == WHITE ? RESULT_BLACK_WINS : RESULT_WHITE_WINS);
    if (board.Position.Rule50 >= 100 || IsThreefold(game) || InsufficientMaterial(board.Position)) return RESULT_DRAW;
    if (game.Ply >= MAX_GAME_PLIES) return RESULT_DRAW;
    return GAME_GOES_ON;
}

int RecordScoreAndMove(TGameRules& game, int32_t score, TMove move) {
    // The score must be converted before the move is made, since DisplayScore reads the position
    // it was searched in.
    const int reported = ReportedScore(game, score);
    PlayGameMove(game, move);
    game.Reported.back() = reported;
    const int outcome = GameOutcome(game);
    return outcome != GAME_GOES_ON ? outcome : Adjudicate(game);
}
