// Staged move pickers: what each stage hands out, in which order, and that nothing is handed out twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/UnitHistory.h"

namespace {

constexpr int PLY = 5;

// Sets a position for one test, with clean histories; the start position comes back afterwards.
class Pickers : public testing::Test {
  protected:
    void SetUp() override { MainWorker().ClearHistory(); }
    void TearDown() override {
        SetupPosition(StartFen, false);
        MainWorker().ClearHistory();
    }
    static void Load(const char* fen) { ASSERT_TRUE(SetupPosition(fen, false)) << fen; }
};

TMove Move(const char* text) {
    int from = ParseSquare(std::string(text, 2)), to = ParseSquare(std::string(text + 2, 2));
    bool capture =
        Game().Position.Board[to] != 0 || ((Game().Position.Board[from] & 7) == PAWN && FileOf(from) != FileOf(to));
    int promotion = 0;
    if (text[4] == 'q') promotion = QUEEN;
    if (text[4] == 'n') promotion = KNIGHT;
    return MakeMoveCode(from, to, promotion, capture);
}

std::string Name(TMove m) { return m == 0 ? "none" : SquareName(MoveFrom(m)) + SquareName(MoveTo(m)); }

struct MainPick {
    TMove tt = 0, killer1 = 0, killer2 = 0, counter = 0;
    int depth = 6;
    bool skipQuiets = false;
};

std::vector<TMove> RunNextMove(MainPick in) {
    TMoveList list;
    std::vector<TMove> out;
    MainWorker().SearchStack[PLY].Stage = 0;
    while (TMove m =
               MainWorker().NextMove(list, in.tt, in.killer1, in.killer2, in.counter, PLY, in.depth, in.skipQuiets)) {
        out.push_back(m);
        if (out.size() > 300) break;
    }
    return out;
}

std::vector<TMove> Generated(bool quietsToo) {
    TMoveList list;
    std::vector<TMove> out;
    int n = Game().Position.Checkers != 0
                ? Game().GenerateEvasions(0, list)
                : Game().GenerateCaptures(0, Game().Position.Colors[Game().Position.SideToMove ^ 1], list);
    for (int i = 0; i < n; i++) out.push_back(EntryMove(list.Entries[i]));
    if (quietsToo && Game().Position.Checkers == 0) {
        n = Game().GenerateQuiets(0, ~Game().Position.Occupied, list);
        for (int i = 0; i < n; i++) out.push_back(EntryMove(list.Entries[i]));
    }
    return out;
}

std::vector<TMove> Sorted(std::vector<TMove> v) {
    std::sort(v.begin(), v.end());
    return v;
}

int IndexOf(const std::vector<TMove>& v, TMove m) {
    auto it = std::find(v.begin(), v.end(), m);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// Two losing captures (Rxa6 bxa6, Qxd5 exd5), no winning one, and quiet moves for the killers.
const char* const LOSING_CAPTURES = "4k3/1p6/p3p3/3p4/8/8/8/R2QK3 w - - 0 1";

}  // namespace

TEST_F(Pickers, EveryMoveExactlyOnceWhateverTheSpecialMoves) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "8/2P5/8/8/3pP3/8/6k1/K7 b - e3 0 1",
        "4k3/1p6/p3p3/3p4/8/8/8/R2QK3 w - - 0 1",
        "4k3/8/8/8/8/8/8/r3K3 w - - 0 1",  // in check
    };
    for (const char* fen : fens) {
        Load(fen);
        const std::vector<TMove> all = Generated(true);
        // special moves drawn from the position's own moves, plus foreign ones that must be refused
        std::vector<MainPick> setups(4);
        if (all.size() >= 4) {
            setups[1] = {all[all.size() - 1], all[all.size() - 2], all[all.size() - 3], all[0], 6, false};
            setups[2] = {all[0], all[0], all[1], all[1], 1, false};
        }
        setups[3] = {MakeMoveCode(0, 63), MakeMoveCode(1, 2), MakeMoveCode(8, 40), MakeMoveCode(7, 5), 3, false};
        for (const MainPick& s : setups) {
            SCOPED_TRACE(testing::Message() << fen << " tt " << Name(s.tt) << " k1 " << Name(s.killer1));
            EXPECT_EQ(Sorted(RunNextMove(s)), Sorted(all));
        }
    }
}

TEST_F(Pickers, StageOrderWithLosingCapturesAndKillers) {
    Load(LOSING_CAPTURES);
    MainPick in;
    in.tt = Move("d1d3");
    in.killer1 = Move("d1d3");  // same as the hash move: handed out once, at the start
    in.killer2 = Move("e1f2");
    in.counter = Move("a1a3");
    std::vector<TMove> got = RunNextMove(in);
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got[0], Move("d1d3"));
    EXPECT_EQ(got[1], Move("e1f2"));
    EXPECT_EQ(got[2], Move("a1a3"));
    EXPECT_EQ(std::count(got.begin(), got.end(), Move("d1d3")), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), Move("e1f2")), 1);
    // the losing captures come after every quiet move, the last one put aside first
    EXPECT_EQ(got[got.size() - 2], Move("d1d5"));
    EXPECT_EQ(got[got.size() - 1], Move("a1a6"));
    // a killer that is now a capture, or no longer possible, is refused
    in = MainPick{};
    in.killer1 = Move("a1a6");
    in.killer2 = Move("e1e3");
    got = RunNextMove(in);
    EXPECT_NE(got[0], Move("a1a6"));
    EXPECT_EQ(std::count(got.begin(), got.end(), Move("e1e3")), 0);
}

TEST_F(Pickers, SkipQuietsGoesFromKillersToLosingCaptures) {
    Load(LOSING_CAPTURES);
    MainPick in;
    in.killer1 = Move("e1e2");
    in.killer2 = Move("a1a2");
    in.counter = Move("d1d2");
    in.skipQuiets = true;
    const std::vector<TMove> expected = {Move("e1e2"), Move("a1a2"), Move("d1d2"), Move("d1d5"), Move("a1a6")};
    EXPECT_EQ(RunNextMove(in), expected);
}

TEST_F(Pickers, WinningCapturesBeforeKillersLosingOnesAfterQuiets) {
    // Nxc6 and Qxh7 win a pawn; Nxd5 and Rxd5 lose to cxd5 and come back last, in reverse order
    Load("4k3/7p/2p5/3p4/1N6/8/8/3RK2Q w - - 0 1");
    MainPick in;
    in.killer1 = Move("e1e2");
    const std::vector<TMove> got = RunNextMove(in);
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got[0], Move("b4c6"));
    EXPECT_EQ(got[1], Move("h1h7"));
    EXPECT_EQ(got[2], Move("e1e2"));
    EXPECT_EQ(got[got.size() - 2], Move("d1d5"));
    EXPECT_EQ(got[got.size() - 1], Move("b4d5"));
}

TEST_F(Pickers, QuietsComeByHistoryScore) {
    Load("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
    MainWorker().History[Game().Position.Board[7]][15] = 500;   // Rh2
    MainWorker().History[Game().Position.Board[4]][11] = 300;   // Kd2
    MainWorker().History[Game().Position.Board[7]][23] = -200;  // Rh3
    const std::vector<TMove> got = RunNextMove(MainPick{});
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0], Move("h1h2"));
    EXPECT_EQ(got[1], Move("e1d2"));
    EXPECT_EQ(got.back(), Move("h1h3"));
    // equal scores keep the generated order: the first of the best is taken, so nothing is swapped
    MainWorker().ClearHistory();
    std::vector<TMove> quiets = Generated(true);
    EXPECT_EQ(RunNextMove(MainPick{}), quiets);
}

TEST_F(Pickers, BelowThePoorScoreLimitTheRestComesUnsorted) {
    // at depth 1 the sorted part ends with the first quiet scoring -4000 or less, which still comes out
    Load("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
    std::vector<TMove> list = Generated(true);
    // rising scores in list order, all poor: sorting would reverse them
    for (size_t i = 0; i < list.size(); i++)
        MainWorker().History[Game().Position.Board[MoveFrom(list[i])]][MoveTo(list[i])] =
            -9000 + 10 * static_cast<int>(i);
    MainWorker().History[Game().Position.Board[7]][15] = -3000;  // Rh2: above the limit
    MainWorker().History[Game().Position.Board[7]][63] = -4500;  // Rh8: the best of the poor ones
    MainPick in;
    in.depth = 1;
    const std::vector<TMove> got = RunNextMove(in);
    // what the list holds after the two selections swapped their moves to the front
    ASSERT_GE(IndexOf(list, Move("h1h2")), 0);
    ASSERT_GE(IndexOf(list, Move("h1h8")), 0);
    std::swap(list[0], list[IndexOf(list, Move("h1h2"))]);
    std::swap(list[1], list[IndexOf(list, Move("h1h8"))]);
    EXPECT_EQ(got, list);
}

TEST_F(Pickers, InCheckOnlyHashMoveAndEvasions) {
    Load("4k3/8/8/8/8/8/3P4/r3K2N w - - 0 1");
    const std::vector<TMove> evasions = Generated(false);
    MainPick in;
    in.tt = Move("e1f2");
    in.killer1 = Move("h1g3");  // quiet and possible out of check, but no evasion
    const std::vector<TMove> got = RunNextMove(in);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], Move("e1f2"));
    EXPECT_EQ(Sorted(got), Sorted(evasions));
    // a single evasion is handed out without scoring
    Load("6k1/8/8/8/8/8/5PPN/r5K1 w - - 0 1");
    ASSERT_EQ(Generated(false).size(), 1u);
    EXPECT_EQ(RunNextMove(MainPick{}), std::vector<TMove>{Move("h2f1")});
}

TEST_F(Pickers, EvasionsCapturesFirstByVictimAndAttacker) {
    // the rook on e2 checks: Kxe2 (king worth 0 as attacker) before Qxe2, then the king steps
    Load("4k3/8/8/8/8/8/4r3/3QK3 w - - 0 1");
    const std::vector<TMove> got = RunNextMove(MainPick{});
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], Move("e1e2"));
    EXPECT_EQ(got[1], Move("d1e2"));
    EXPECT_EQ(Sorted(got), Sorted(Generated(false)));
}

TEST_F(Pickers, QuietEvasionsByHistoryLosingOnesLast) {
    // the rook on e8 checks: the king steps come by history, blocking with the queen on e2 loses it
    Load("4r1k1/8/8/8/8/8/8/3QK3 w - - 0 1");
    const int king = Game().Position.Board[4];
    MainWorker().History[king][13] = 500;   // Kf2
    MainWorker().History[king][11] = 100;   // Kd2
    MainWorker().History[king][5] = -5000;  // Kf1: poor, yet before the losing block whose exchange costs less
    const std::vector<TMove> got = RunNextMove(MainPick{});
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0], Move("e1f2"));
    EXPECT_EQ(got[1], Move("e1d2"));
    EXPECT_EQ(got[2], Move("e1f1"));
    EXPECT_GT(IndexOf(got, Move("d1e2")), 2);
    EXPECT_EQ(Sorted(got), Sorted(Generated(false)));
}

namespace {

// d5 is defended by e6: exd5 and Rxh7 win a pawn, Qxd5 loses the queen; the last move landed on d5.
const char* const QS_POSITION = "4k3/7p/4p3/3p4/4P3/8/8/3QK2R w - - 0 1";

std::vector<TMove> RunQuiescence(int depth, TMove tt, TMove recapture) {
    TCheckInfo ci;
    Game().InitCheckInfo(ci);
    TMoveList list;
    std::vector<TMove> out;
    MainWorker().SearchStack[PLY].Stage = 0;
    while (TMove m = MainWorker().NextQuiescenceMove(list, ci, tt, PLY, depth, recapture)) {
        out.push_back(m);
        if (out.size() > 300) break;
    }
    return out;
}

std::vector<TMove> RunProbCut(TMove tt, int threshold) {
    TMoveList list;
    std::vector<TMove> out;
    MainWorker().SearchStack[PLY].Stage = 0;
    while (TMove m = MainWorker().NextProbCutMove(list, tt, PLY, threshold)) {
        out.push_back(m);
        if (out.size() > 300) break;
    }
    return out;
}

}  // namespace

TEST_F(Pickers, QuiescenceCapturesChecksAndRecaptures) {
    Load(QS_POSITION);
    const TMove recapture = MakeMoveCode(44, 35, 0, true);                           // ...e6xd5 would be the last move
    const std::vector<TMove> captures = {Move("e4d5"), Move("h1h7"), Move("d1d5")};  // by victim, then attacker

    TCheckInfo ci;
    Game().InitCheckInfo(ci);
    TMoveList checks;
    const int nChecks = Game().GenerateQuietChecks(0, ~Game().Position.Occupied, ci, checks);
    ASSERT_GT(nChecks, 1);
    std::vector<TMove> expected = captures;
    for (int i = 0; i < nChecks; i++) expected.push_back(EntryMove(checks.Entries[i]));

    // depth 0: all captures by score, then the quiet checks in generated order
    EXPECT_EQ(RunQuiescence(0, 0, recapture), expected);
    // deeper: captures only
    EXPECT_EQ(RunQuiescence(-1, 0, recapture), captures);
    // from depth -5 on only recaptures on d5, and the hash move only when it is one
    const std::vector<TMove> recaptures = {Move("e4d5"), Move("d1d5")};
    EXPECT_EQ(RunQuiescence(-5, 0, recapture), recaptures);
    EXPECT_EQ(RunQuiescence(-5, Move("h1h7"), recapture), recaptures);
    EXPECT_EQ(RunQuiescence(-6, Move("d1d5"), recapture), (std::vector<TMove>{Move("d1d5"), Move("e4d5")}));
    // a hash move that is a quiet check comes first and is not repeated among the checks
    const TMove quietCheck = expected.back();
    std::vector<TMove> withTt = RunQuiescence(0, quietCheck, recapture);
    ASSERT_FALSE(withTt.empty());
    EXPECT_EQ(withTt[0], quietCheck);
    EXPECT_EQ(std::count(withTt.begin(), withTt.end(), quietCheck), 1);
    EXPECT_EQ(withTt.size(), expected.size());
}

TEST_F(Pickers, QuiescenceInCheckGivesEvasions) {
    Load("4k3/8/8/8/8/8/3P4/r3K2N w - - 0 1");
    const std::vector<TMove> got = RunQuiescence(-7, Move("e1e2"), MakeMoveCode(56, 0));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], Move("e1e2"));  // in check the hash move needs no recapture
    EXPECT_EQ(Sorted(got), Sorted(Generated(false)));
}

TEST_F(Pickers, ProbCutOnlyCapturesThatWinTheThreshold) {
    Load(QS_POSITION);
    struct Case {
        TMove tt;
        int threshold;
        std::vector<TMove> expected;
    };
    const Case cases[] = {
        {0, 0, {Move("e4d5"), Move("h1h7")}},
        {0, 124, {Move("e4d5"), Move("h1h7")}},
        {0, 125, {}},
        {0, -3000, {Move("e4d5"), Move("h1h7"), Move("d1d5")}},
        // a capture hash move that wins enough comes first; a quiet or losing one is refused
        {Move("h1h7"), 100, {Move("h1h7"), Move("e4d5")}},
        {Move("d1h5"), -3000, {Move("e4d5"), Move("h1h7"), Move("d1d5")}},
        {Move("d1d5"), 0, {Move("e4d5"), Move("h1h7")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tt " << Name(c.tt) << " threshold " << c.threshold);
        EXPECT_EQ(RunProbCut(c.tt, c.threshold), c.expected);
    }
}
