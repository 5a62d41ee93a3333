#include "search/Tablebase.h"

#include <algorithm>
#include <mutex>

#ifdef TORVEX_SYZYGY
#include <tbprobe.h>
#endif

int32_t SyzygyProbeDepth = 1;
bool Syzygy50MoveRule = true;
int32_t SyzygyProbeLimit = 7;
int32_t TbLargest = 0;
bool GameHasRepeated = false;

#ifdef TORVEX_SYZYGY

namespace {

// Debian's build of the library takes no lock of its own (it has neither mutex calls nor atomic
// instructions), yet it maps a table on the first probe that needs it: probes are serialised here.
std::mutex ProbeMutex;

// The path of the tables the library holds ("" before the first load).
std::string LoadedPath;

// The library's answer for every root move; about 100 KB, so it is kept off the stack.
TbRootMoves RootResults;

// The position as the library reads it: the bitboards, the en-passant square (0 for none) and the side.
struct TTbPosition {
    uint64_t White, Black, Kings, Queens, Rooks, Bishops, Knights, Pawns;
    unsigned Ep;
    bool WhiteToMove;
};

TTbPosition CurrentTbPosition() {
    const TPosition& p = Position;
    return {p.Colors[WHITE],      p.Colors[BLACK], SquareBB(p.KingSq[WHITE]) | SquareBB(p.KingSq[BLACK]),
            p.Pieces[QUEEN],      p.Pieces[ROOK],  p.Pieces[BISHOP],
            p.Pieces[KNIGHT],     p.Pieces[PAWN],  p.EpSquare == NO_SQUARE ? 0u : static_cast<unsigned>(p.EpSquare),
            p.SideToMove == WHITE};
}

// The library numbers promotions queen 1, rook 2, bishop 3, knight 4.
constexpr int PromotionFromTb[5] = {0, QUEEN, ROOK, BISHOP, KNIGHT};

bool SameMove(TMove move, TbMove tbMove) {
    const unsigned promotes = TB_MOVE_PROMOTES(tbMove);
    return MoveFrom(move) == static_cast<int>(TB_MOVE_FROM(tbMove)) &&
           MoveTo(move) == static_cast<int>(TB_MOVE_TO(tbMove)) && promotes < 5 &&
           MovePromotion(move) == PromotionFromTb[promotes];
}

// The root probes read positions of any fifty-move count, but none with castling rights.
bool RootInTables() { return TbLargest > 0 && Position.Castling == 0 && std::popcount(Position.Occupied) <= TbLargest; }

}  // namespace

std::string LoadTablebases(const std::string& path) {
    TbLargest = 0;
    if (path.empty() || path == "<empty>") return "Syzygy tablebases off";
    // A new path replaces the tables of the old one; the same path again keeps them. The library's clean-up
    // is avoided where it can be: tb_free frees twice, and a second tb_init fails to unmap some tables.
    const std::lock_guard<std::mutex> lock(ProbeMutex);
    if (path != LoadedPath) {
        LoadedPath.clear();
        if (!tb_init(path.c_str())) return "Syzygy tablebases could not be read from " + path;
        LoadedPath = path;
    }
    TbLargest = static_cast<int32_t>(TB_LARGEST);
    if (TbLargest == 0) return "no Syzygy tablebases found in " + path + ": probing off";
    return "Syzygy tablebases found in " + path + ": the largest has " + std::to_string(TbLargest) + " pieces";
}

bool ProbeWdl(int ply, int32_t& value, int& bound) {
    const TTbPosition t = CurrentTbPosition();
    unsigned wdl;
    {
        const std::lock_guard<std::mutex> lock(ProbeMutex);
        wdl = tb_probe_wdl(t.White, t.Black, t.Kings, t.Queens, t.Rooks, t.Bishops, t.Knights, t.Pawns, 0, 0, t.Ep,
                           t.WhiteToMove);
    }
    if (wdl == TB_RESULT_FAILED) return false;
    // Under the fifty-move rule a win or loss it turns into a draw scores one point beside the draw.
    const bool winning = wdl == TB_WIN || (wdl == TB_CURSED_WIN && !Syzygy50MoveRule);
    const bool losing = wdl == TB_LOSS || (wdl == TB_BLESSED_LOSS && !Syzygy50MoveRule);
    if (winning) {
        value = TB_WIN_SCORE - ply;
        bound = BOUND_LOWER;
    } else if (losing) {
        value = ply - TB_WIN_SCORE;
        bound = BOUND_UPPER;
    } else {
        value = wdl == TB_CURSED_WIN ? 1 : wdl == TB_BLESSED_LOSS ? -1 : 0;
        bound = BOUND_EXACT;
    }
    return true;
}

bool ProbeDtz(int32_t& wdl, int32_t& dtz) {
    if (!RootInTables()) return false;
    const TTbPosition t = CurrentTbPosition();
    unsigned result;
    {
        const std::lock_guard<std::mutex> lock(ProbeMutex);
        result = tb_probe_root(t.White, t.Black, t.Kings, t.Queens, t.Rooks, t.Bishops, t.Knights, t.Pawns,
                               static_cast<unsigned>(Position.Rule50), 0, t.Ep, t.WhiteToMove, nullptr);
    }
    if (result == TB_RESULT_FAILED) return false;
    // The library marks a checkmate with a bare "win"; for the side to move it is the end of a loss.
    if (result == TB_RESULT_CHECKMATE) {
        wdl = TB_LOSS;
        dtz = 0;
        return true;
    }
    wdl = static_cast<int32_t>(TB_GET_WDL(result));
    dtz = static_cast<int32_t>(TB_GET_DTZ(result));
    return true;
}

int32_t RootTableScore() {
    int32_t wdl = 0, dtz = 0;
    if (!ProbeDtz(wdl, dtz)) {
        // Without the DTZ files the WDL files know the position only while its fifty-move counter is 0.
        if (!RootInTables() || Position.Rule50 != 0) return NO_SCORE;
        const TTbPosition t = CurrentTbPosition();
        unsigned result;
        {
            const std::lock_guard<std::mutex> lock(ProbeMutex);
            result = tb_probe_wdl(t.White, t.Black, t.Kings, t.Queens, t.Rooks, t.Bishops, t.Knights, t.Pawns, 0, 0,
                                  t.Ep, t.WhiteToMove);
        }
        if (result == TB_RESULT_FAILED) return NO_SCORE;
        wdl = static_cast<int32_t>(result);
    }
    if (wdl == TB_WIN || (wdl == TB_CURSED_WIN && !Syzygy50MoveRule)) return TB_WIN_SCORE - 1;
    if (wdl == TB_LOSS || (wdl == TB_BLESSED_LOSS && !Syzygy50MoveRule)) return 1 - TB_WIN_SCORE;
    return 0;
}

bool RankRootMoves(TMoveList& moves, int32_t& count, bool hasRepeated) {
    if (!RootInTables()) return false;
    const TTbPosition t = CurrentTbPosition();
    const unsigned rule50 = static_cast<unsigned>(Position.Rule50);
    int ok;
    {
        const std::lock_guard<std::mutex> lock(ProbeMutex);
        ok = tb_probe_root_dtz(t.White, t.Black, t.Kings, t.Queens, t.Rooks, t.Bishops, t.Knights, t.Pawns, rule50, 0,
                               t.Ep, t.WhiteToMove, hasRepeated, Syzygy50MoveRule, &RootResults);
        // Without the DTZ files the WDL files still tell which moves keep the outcome.
        if (!ok)
            ok = tb_probe_root_wdl(t.White, t.Black, t.Kings, t.Queens, t.Rooks, t.Bishops, t.Knights, t.Pawns, rule50,
                                   0, t.Ep, t.WhiteToMove, Syzygy50MoveRule, &RootResults);
    }
    if (!ok) return false;

    int32_t rank[MAX_MOVES];
    int32_t bestRank = INT32_MIN;
    for (int i = 0; i < count; i++) {
        const TMove m = EntryMove(moves.Entries[i]);
        unsigned r = 0;
        while (r < RootResults.size && !SameMove(m, RootResults.moves[r].move)) r++;
        if (r == RootResults.size) return false;
        rank[i] = RootResults.moves[r].tbRank;
        bestRank = std::max(bestRank, rank[i]);
    }
    // The ranks already fold in the fifty-move counter: every move kept wins (or holds) within the rule.
    int kept = 0;
    for (int i = 0; i < count; i++)
        if (rank[i] == bestRank) moves.Entries[kept++] = moves.Entries[i];
    count = kept;
    return true;
}

#else

std::string LoadTablebases(const std::string&) {
    TbLargest = 0;
    return "this build has no Syzygy tablebase support";
}

bool ProbeWdl(int, int32_t&, int&) { return false; }

bool ProbeDtz(int32_t&, int32_t&) { return false; }

int32_t RootTableScore() { return NO_SCORE; }

bool RankRootMoves(TMoveList&, int32_t&, bool) { return false; }

#endif
