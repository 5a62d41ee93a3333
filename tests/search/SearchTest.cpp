// Alpha-beta, quiescence, the root search and the protocol output of a search.
#include <cstdlib>
#include <regex>

#include "SearchFixture.h"
#include "eval/UnitEval.h"

#include "frontend/GameRecord.h"

namespace {

const char* const MATED = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";         // black is checkmated
const char* const STALEMATE = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";     // black has no move, not in check
const char* const MATE_IN_ONE = "k7/8/1K6/3p4/8/8/8/7R w - - 0 1";  // Rh8#
const char* const PROMOTION = "3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1";   // exd8=Q wins
const char* const KQK = "4k3/8/8/8/8/8/8/3QK3 w - - 10 1";

// depth, seldepth, score with its optional bound word, time, nodes, nps, hashfull (final line only), pv.
const std::regex INFO_LINE(
    "info depth \\d+ seldepth \\d+ score (cp -?\\d+|mate -?\\d+)( lowerbound| upperbound)? time \\d+ nodes \\d+ "
    "nps \\d+( hashfull \\d+)? pv ([a-h][1-8][a-h][1-8][nbrq]? )*");

TMove FindMove(const std::string& text) {
    TMoveList list;
    const int n = Game().GenerateLegal(0, list);
    for (int i = 0; i < n; i++)
        if (MoveToUci(EntryMove(list.Entries[i])) == text) return EntryMove(list.Entries[i]);
    return 0;
}

TPv Line(std::initializer_list<TMove> moves) {
    TPv pv{};
    for (TMove m : moves) pv.Moves[++pv.Length] = m;
    return pv;
}

}  // namespace

class Search : public SearchFixture {};

TEST_F(Search, MateAndStalemateScores) {
    struct Case {
        const char* fen;
        int ply;
        int32_t expected;
    };
    for (const Case& c : {Case{MATED, 2, 2 - MATE_SCORE}, Case{MATED, 5, 5 - MATE_SCORE}, Case{STALEMATE, 2, 0},
                          Case{STALEMATE, 7, 0}}) {
        Setup(c.fen);
        PrepareNode(c.ply);
        TPv pv;
        EXPECT_EQ(MainWorker().AlphaBeta(false, -INFINITE_SCORE, INFINITE_SCORE, 3, c.ply, pv, false, 0, false),
                  c.expected)
            << c.fen << " ply " << c.ply;
        EXPECT_EQ(MainWorker().AlphaBeta(true, -INFINITE_SCORE, INFINITE_SCORE, 1, c.ply, pv, false, 0, false),
                  c.expected);
    }
    // quiescence sees the mate too (it does not look for stalemate)
    Setup(MATED);
    PrepareNode(4);
    TPv pv;
    EXPECT_EQ(MainWorker().QSearch(false, -INFINITE_SCORE, INFINITE_SCORE, 0, 4, pv), 4 - MATE_SCORE);
}

TEST_F(Search, RepetitionThroughTheKeyHistory) {
    // keyPly: the earlier ply whose key equals the node's; fen halfmove clock limits how far back counts
    struct Case {
        int ply;
        int keyPly;
        const char* fen;
        bool draw;
    };
    const char* const fresh = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";
    for (const Case& c : {Case{2, 0, KQK, true}, Case{3, 1, KQK, true}, Case{3, -1, KQK, true},
                          Case{4, -2, KQK, false},   // before the game history the stack holds
                          Case{2, 1, KQK, false},    // an odd distance is never the same side to move
                          Case{2, 0, fresh, false},  // an irreversible move lies between them
                          Case{5, 1, KQK, true}}) {
        Setup(c.fen);
        PrepareNode(c.ply);
        MainWorker().SearchStack[c.keyPly].PositionKey = Game().Position.Key;
        TPv pv;
        const int32_t v = MainWorker().AlphaBeta(false, -INFINITE_SCORE, INFINITE_SCORE, 1, c.ply, pv, false, 0, false);
        if (c.draw) EXPECT_EQ(v, 0) << "ply " << c.ply << " key at " << c.keyPly;
        else EXPECT_GT(v, 500) << "ply " << c.ply << " key at " << c.keyPly;
        MainWorker().SearchStack[c.keyPly].PositionKey = 0;
        MainWorker().SearchStack[c.ply].PositionKey = 0;
    }
}

TEST_F(Search, RepetitionOfAGamePositionBeforeTheRoot) {
    // The game went Qd2 Ke7 Qd1; inside the search Ke8 Qd2 brings back the position after the game's Qd2.
    // The control starts from the same root without the game history and finds no draw.
    for (bool withHistory : {true, false}) {
        NewGame();
        if (withHistory) InterpretCommand("position fen 4k3/8/8/8/8/8/8/3QK3 w - - 10 1 moves d1d2 e8e7 d2d1");
        else ASSERT_TRUE(SetupPosition("8/4k3/8/8/8/8/8/3QK3 b - - 13 2", false));
        SearchLimits.NodeLimit = NO_NODE_LIMIT;
        SearchLimits.TimeLimit = NO_TIME_LIMIT;
        PrepareSearch(MainWorker());
        MainWorker().SearchStack[1].PositionKey = Game().Position.Key;
        TUndoInfo u1, u2;
        TCheckInfo ci;
        const TMove back = FindMove("e7e8");
        ASSERT_NE(back, 0u);
        Game().InitCheckInfo(ci);
        Game().SaveState(u1);
        Game().MakeMove(back, u1, Game().GivesCheck(back, ci));
        MainWorker().SearchStack[1].CurrentMove = back;
        MainWorker().SearchStack[1].MoveNumber = 1;
        MainWorker().SearchStack[2].PositionKey = Game().Position.Key;
        const TMove queen = FindMove("d1d2");
        Game().InitCheckInfo(ci);
        Game().SaveState(u2);
        Game().MakeMove(queen, u2, Game().GivesCheck(queen, ci));
        MainWorker().SearchStack[2].CurrentMove = queen;
        MainWorker().SearchStack[2].MoveNumber = 1;
        TPv pv;
        const int32_t v = MainWorker().AlphaBeta(false, -INFINITE_SCORE, INFINITE_SCORE, 1, 3, pv, false, 0, false);
        if (withHistory) EXPECT_EQ(v, 0);
        else EXPECT_LT(v, -500);  // black to move, a queen down
        Game().UnmakeMove(queen, u2);
        Game().UnmakeMove(back, u1);
    }
}

TEST_F(Search, FiftyMoveRule) {
    Setup("4k3/8/8/8/8/8/8/3QK3 w - - 100 1");
    PrepareNode(2);
    TPv pv;
    EXPECT_EQ(MainWorker().AlphaBeta(false, -INFINITE_SCORE, INFINITE_SCORE, 2, 2, pv, false, 0, false), 0);
    EXPECT_EQ(MainWorker().QSearch(false, -INFINITE_SCORE, INFINITE_SCORE, 0, 2, pv), 0);
    // being checkmated outranks the fifty-move draw
    Setup("7k/6Q1/6K1/8/8/8/8/8 b - - 100 1");
    PrepareNode(2);
    EXPECT_EQ(MainWorker().AlphaBeta(false, -INFINITE_SCORE, INFINITE_SCORE, 2, 2, pv, false, 0, false),
              2 - MATE_SCORE);
    EXPECT_EQ(MainWorker().QSearch(false, -INFINITE_SCORE, INFINITE_SCORE, 0, 2, pv), 2 - MATE_SCORE);
}

TEST_F(Search, PlyLimitReturnsTheStaticScore) {
    Setup(KQK);
    PrepareNode(127);
    TPv pv;
    EXPECT_EQ(MainWorker().AlphaBeta(false, -INFINITE_SCORE, INFINITE_SCORE, 5, 127, pv, false, 0, false),
              Game().Evaluate());
    EXPECT_EQ(MainWorker().QSearch(false, -INFINITE_SCORE, INFINITE_SCORE, 0, 127, pv), Game().Evaluate());
    Setup(MATED);  // in check
    PrepareNode(127);
    EXPECT_EQ(MainWorker().AlphaBeta(false, -INFINITE_SCORE, INFINITE_SCORE, 5, 127, pv, false, 0, false), 0);
}

TEST_F(Search, ExcludingTheOnlyMoveReturnsAlphaAndStoresNothing) {
    Setup("k7/8/8/8/8/8/1r6/K7 w - - 0 1");  // Kxb2 is the only move
    TMoveList list;
    ASSERT_EQ(Game().GenerateLegal(0, list), 1);
    const TMove only = EntryMove(list.Entries[0]);
    PrepareNode(2);
    TPv pv;
    EXPECT_EQ(MainWorker().AlphaBeta(false, -51, -50, 4, 2, pv, true, only, false), -51);
    THashEntry e;
    EXPECT_EQ(ProbeHash(Game().Position.Key, e), -1);
    EXPECT_EQ(ProbeHash(Game().Position.Key ^ static_cast<_hash>(static_cast<int32_t>(only << 16)), e), -1);
}

TEST_F(Search, HashCutOffsAndTheirHistoryRewards) {
    Setup(KQK);
    const TMove kingMove = FindMove("e1f2");
    ASSERT_NE(kingMove, 0u);
    const int king = Game().Position.Board[MoveFrom(kingMove)];
    // an upper bound below alpha: the node returns it and the quiet hash move is penalised
    StoreHash(Game().Position.Key, -100, 6, BOUND_UPPER, kingMove, 0);
    PrepareNode(2);
    TPv pv;
    EXPECT_EQ(MainWorker().AlphaBeta(false, 0, 1, 4, 2, pv, false, 0, false), -100);
    EXPECT_LT(MainWorker().History[king][MoveTo(kingMove)], 0);
    // a lower bound above beta: returned, and the quiet move is rewarded and becomes killer
    Setup(KQK);
    StoreHash(Game().Position.Key, 900, 6, BOUND_LOWER, kingMove, 0);
    PrepareNode(2);
    EXPECT_EQ(MainWorker().AlphaBeta(false, 0, 1, 4, 2, pv, false, 0, false), 900);
    EXPECT_GT(MainWorker().History[king][MoveTo(kingMove)], 0);
    EXPECT_EQ(MainWorker().Killers[2][0], kingMove);
    // a PV node takes no cut-off: it searches and fills its line
    Setup(KQK);
    StoreHash(Game().Position.Key, 900, 6, BOUND_LOWER, kingMove, 0);
    PrepareNode(2);
    EXPECT_NE(MainWorker().AlphaBeta(true, -INFINITE_SCORE, INFINITE_SCORE, 2, 2, pv, false, 0, false), 900);
    EXPECT_GE(pv.Length, 1);
}

TEST_F(Search, StoppedNodeReturnsZeroAndStoresNothing) {
    Setup(KQK);
    PrepareNode(2);
    StopSearch = true;
    TPv pv;
    EXPECT_EQ(MainWorker().AlphaBeta(true, -INFINITE_SCORE, INFINITE_SCORE, 6, 2, pv, false, 0, false), 0);
    THashEntry e;
    EXPECT_EQ(ProbeHash(Game().Position.Key, e), -1);
}

TEST_F(Search, QuiescencePrincipalVariation) {
    // white takes the queen, black takes back: both captures in the line
    Setup("4k3/8/4p3/3q4/8/8/3Q4/4K3 w - - 0 1");
    PrepareNode(2);
    TPv pv;
    MainWorker().QSearch(true, -INFINITE_SCORE, INFINITE_SCORE, 0, 2, pv);
    ASSERT_EQ(pv.Length, 2);
    EXPECT_EQ(MoveToUci(pv.Moves[1]), "d2d5");
    EXPECT_EQ(MoveToUci(pv.Moves[2]), "e6d5");
}

TEST_F(Search, QuiescenceStandsPatAndTriesQuietChecksOnlyAtItsFirstPly) {
    // FORK: Qe4+ wins the rook on a8, but only as a quiet check, which depth 0 alone tries. QUIET: no capture and
    // no check at all. Without a capture the node returns its static score (or the check's gain) and stores it at
    // depth 0 or -1, exact in a PV node that raised alpha, else as an upper bound.
    const char* const FORK = "r3k3/8/8/8/8/3Q4/8/6K1 w - - 0 1";
    const char* const QUIET = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    struct Case {
        const char* fen;
        int depth;
        bool pvNode;
        bool winsRook;
        int storedDepth;
        int bound;
    };
    for (const Case& c : {Case{FORK, 0, true, true, 0, BOUND_EXACT}, Case{FORK, -1, true, false, -1, BOUND_EXACT},
                          Case{QUIET, 0, true, false, 0, BOUND_EXACT}, Case{QUIET, -1, false, false, -1, BOUND_UPPER},
                          Case{QUIET, 0, false, false, 0, BOUND_UPPER}}) {
        Setup(c.fen);
        PrepareNode(2);
        const int32_t standPat = Game().Evaluate();
        TPv pv;
        pv.Length = 9;
        // a null window above the static score, so that standing pat does not cut off at once
        const int32_t alpha = c.pvNode ? -INFINITE_SCORE : standPat + 50;
        const int32_t beta = c.pvNode ? INFINITE_SCORE : standPat + 51;
        const int32_t v = MainWorker().QSearch(c.pvNode, alpha, beta, c.depth, 2, pv);
        if (c.winsRook) {
            EXPECT_GT(v, standPat + 500) << c.fen << " depth " << c.depth;
            ASSERT_GE(pv.Length, 3);
            EXPECT_EQ(MoveToUci(pv.Moves[1]), "d3e4");
            EXPECT_EQ(MoveToUci(pv.Moves[3]), "e4a8");
        } else {
            EXPECT_EQ(v, standPat) << c.fen << " depth " << c.depth;
            if (c.pvNode) {
                EXPECT_EQ(pv.Length, 0);
            }
        }
        THashEntry e;
        ASSERT_GE(ProbeHash(Game().Position.Key, e), 0) << c.fen << " depth " << c.depth;
        EXPECT_EQ(e.depth, c.storedDepth) << c.fen << " depth " << c.depth;
        EXPECT_EQ(e.typ & 3, c.bound) << c.fen << " depth " << c.depth;
        EXPECT_EQ(e.eval, standPat);
    }
}

TEST_F(Search, RootSearchResultsInsideAndOutsideTheWindow) {
    // exd8=Q wins a rook; a king move is put in front of it. Inside the window it becomes the best move with its line;
    // when no move reaches alpha there is no best move, and the globals hold the first move alone.
    struct Case {
        int32_t alpha, beta;
        bool found;
    };
    for (const Case& c :
         {Case{-INFINITE_SCORE, INFINITE_SCORE, true}, Case{-200, 200, true}, Case{20000, 20001, false}}) {
        Setup(PROMOTION);
        MainWorker().RootMoveCount = Game().GenerateLegal(0, MainWorker().RootMoves);
        const TMove promotion = FindMove("e7d8q");
        MainWorker().SortRootMoves(FindMove("e1f2"));
        ASSERT_EQ(MoveToUci(EntryMove(MainWorker().RootMoves.Entries[0])), "e1f2");
        MainWorker().IterationDepth = 3;
        TPv pv;
        pv.Length = 0;
        TMove best = 12345;
        int32_t v = 0;
        Capture([&] { v = MainWorker().RootSearch(c.alpha, c.beta, 3, MainWorker().RootMoveCount, pv, best); });
        if (c.found) {
            EXPECT_EQ(best, promotion);
            EXPECT_EQ(MainWorker().BestMove, promotion);
            EXPECT_EQ(MainWorker().BestScore, v);
            EXPECT_GT(v, c.beta < INFINITE_SCORE ? c.beta - 1 : 1000);
            ASSERT_GE(pv.Length, c.beta < INFINITE_SCORE ? 1 : 3);
            EXPECT_EQ(pv.Moves[1], promotion);
        } else {
            EXPECT_EQ(best, 0u);
            EXPECT_LE(v, c.alpha);
            EXPECT_EQ(MainWorker().BestMove, EntryMove(MainWorker().RootMoves.Entries[0]));
            ASSERT_EQ(pv.Length, 1);
            EXPECT_EQ(pv.Moves[1], MainWorker().BestMove);
        }
    }
}

TEST_F(Search, SortRootMovesPutsTheMoveFirstAndKeepsTheRest) {
    Setup(StartFen);
    MainWorker().RootMoveCount = Game().GenerateLegal(0, MainWorker().RootMoves);
    ASSERT_EQ(MainWorker().RootMoveCount, 20);
    TMove before[20];
    for (int i = 0; i < 20; i++) before[i] = EntryMove(MainWorker().RootMoves.Entries[i]);
    MainWorker().SortRootMoves(before[7]);
    EXPECT_EQ(EntryMove(MainWorker().RootMoves.Entries[0]), before[7]);
    for (int i = 1; i < 20; i++)
        EXPECT_EQ(EntryMove(MainWorker().RootMoves.Entries[i]), before[i <= 7 ? i - 1 : i]) << i;
    MainWorker().SortRootMoves(before[7]);  // already first: nothing moves
    for (int i = 1; i < 20; i++)
        EXPECT_EQ(EntryMove(MainWorker().RootMoves.Entries[i]), before[i <= 7 ? i - 1 : i]) << i;
}

// ---- output ----

TEST_F(Search, DisplayScore) {
    struct Case {
        const char* fen;
        int32_t score, shown;
    };
    for (const Case& c :
         {Case{StartFen, 124, 28}, Case{StartFen, -124, -19}, Case{StartFen, 0, 0},
          Case{"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 124, 280}, Case{"4k3/8/8/8/8/8/8/4K3 w - - 0 1", -124, -191}}) {
        Setup(c.fen);
        EXPECT_EQ(DisplayScore(Game().Position, c.score), c.shown) << c.fen << " " << c.score;
    }
}

TEST_F(Search, InternalScoreInvertsTheShownScore) {
    // Where a shown centipawn stands for several internal units, the inverse gives one that shows as it;
    // where internal units are coarser than centipawns, the nearest.
    for (const char* fen : {StartFen, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "r3k3/8/8/8/8/8/8/3QK3 b - - 0 1"}) {
        Setup(fen);
        for (int32_t cp : {-2500, -300, -35, -1, 0, 1, 28, 35, 300, 2500}) {
            const int32_t internal = InternalScore(Game().Position, cp);
            EXPECT_LE(std::abs(DisplayScore(Game().Position, internal) - cp), 1) << fen << " " << cp;
            EXPECT_GE(static_cast<int64_t>(internal) * cp, 0) << "the sign stays: " << fen << " " << cp;
        }
        for (int32_t score : {-3000, -124, -7, 0, 7, 124, 3000})
            EXPECT_LE(std::abs(InternalScore(Game().Position, DisplayScore(Game().Position, score)) - score), 4)
                << fen << " " << score;
    }
}

TEST_F(Search, PvToTextStopsAtTheFirstIllegalMove) {
    Setup(StartFen);
    const _hash key = Game().Position.Key;
    const TMove e4 = FindMove("e2e4");
    const TMove d4 = FindMove("d2d4");
    const TMove e5 = MakeMoveCode(52, 36);
    struct Case {
        TPv line;
        const char* text;
    };
    for (const Case& c : {Case{Line({e4, e5}), "e2e4 e7e5 "}, Case{Line({e4, e4}), "e2e4 "}, Case{Line({e5, e4}), ""},
                          Case{Line({}), ""}, Case{Line({d4, e5, e4}), "d2d4 e7e5 e2e4 "}}) {
        EXPECT_EQ(PvToText(Game(), c.line), c.text);
        EXPECT_EQ(Game().Position.Key, key);
    }
    // promotions are written with the lower-case letter a GUI expects
    Setup(PROMOTION);
    EXPECT_EQ(PvToText(Game(), Line({FindMove("e7d8q")})), "e7d8q ");
}

TEST_F(Search, InfoLineFormats) {
    Setup(StartFen);
    MIN_TIME_TO_SHOW_STATS = -1;
    const TMove e4 = FindMove("e2e4");
    MainWorker().IterationDepth = 7;
    Game().SelDepth = 11;
    struct Case {
        int32_t score;
        int kind;
        const char* scoreText;  // what follows " score "
        bool hashfull;
    };
    for (const Case& c : {Case{124, INFO_EXACT, "cp 28 time", false}, Case{124, INFO_LOWER, "cp 28 lowerbound", false},
                          Case{-124, INFO_UPPER, "cp -19 upperbound", false}, Case{0, INFO_FINAL, "cp 0 time", true},
                          Case{MATE_SCORE - 2, INFO_EXACT, "mate 1 time", false},
                          Case{MATE_SCORE - 2, INFO_LOWER, "mate 1 time", false},  // no bound word on mates
                          Case{3 - MATE_SCORE, INFO_UPPER, "mate -1 time", false},
                          Case{5 - MATE_SCORE, INFO_FINAL, "mate -2 time", false},  // a mate line, not final
                          Case{MATE_SCORE - 9, INFO_EXACT, "mate 4 time", false}}) {
        MainWorker().LastInfoDepth = -1;
        const std::string out = Capture([&] { MainWorker().PrintInfo(c.score, Line({e4}), c.kind); });
        const auto lines = Lines(out);
        ASSERT_EQ(lines.size(), 1u) << out;
        EXPECT_TRUE(std::regex_match(lines[0], INFO_LINE)) << lines[0];
        EXPECT_EQ(lines[0].rfind("info depth 7 seldepth 11 score ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(std::string(" score ") + c.scoreText), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find(" hashfull ") != std::string::npos, c.hashfull) << lines[0];
        EXPECT_EQ(lines[0].substr(lines[0].size() - 9), " pv e2e4 ");
    }
}

TEST_F(Search, InfoLineSuppression) {
    Setup(StartFen);
    MIN_TIME_TO_SHOW_STATS = -1;
    const TMove e4 = FindMove("e2e4");
    MainWorker().IterationDepth = 5;
    MainWorker().LastInfoDepth = -1;
    auto count = [&](int32_t score, int kind) {
        return Lines(Capture([&] { MainWorker().PrintInfo(score, Line({e4}), kind); })).size();
    };
    EXPECT_EQ(count(40, INFO_EXACT), 1u);
    EXPECT_EQ(count(40, INFO_EXACT), 0u);  // same depth, move and score
    EXPECT_EQ(count(40, INFO_LOWER), 0u);  // bounds are compared too
    EXPECT_EQ(count(41, INFO_LOWER), 1u);  // ...but do not become the last line
    EXPECT_EQ(count(40, INFO_EXACT), 0u);
    EXPECT_EQ(count(40, INFO_FINAL), 1u);  // the final line always comes
    EXPECT_EQ(count(MATE_SCORE - 4, INFO_EXACT), 1u);
    EXPECT_EQ(count(MATE_SCORE - 4, INFO_EXACT), 0u);
    EXPECT_EQ(count(MATE_SCORE - 4, INFO_FINAL), 1u);  // the final line comes even as a repeat of a mate
    MainWorker().IterationDepth = 6;
    EXPECT_EQ(count(MATE_SCORE - 4, INFO_FINAL), 1u);
    // below the display threshold only mate and final lines are shown
    MIN_TIME_TO_SHOW_STATS = 3600000;
    MainWorker().LastInfoDepth = -1;
    EXPECT_EQ(count(10, INFO_EXACT), 0u);
    EXPECT_EQ(count(10, INFO_LOWER), 0u);
    EXPECT_EQ(count(10, INFO_UPPER), 0u);
    EXPECT_EQ(count(MATE_SCORE - 6, INFO_EXACT), 1u);
    EXPECT_EQ(count(10, INFO_FINAL), 1u);
}

TEST_F(Search, NoLegalMoveAtTheRoot) {
    for (auto [fen, expected] : {std::pair{MATED, "info depth 0 score mate 0\r\nbestmove (none)\n"},
                                 std::pair{STALEMATE, "info depth 0 score cp 0\r\nbestmove (none)\n"}}) {
        Setup(fen);
        SearchLimits.DepthLimit = 5;
        EXPECT_EQ(Capture([] { RunSearch(); }), expected) << fen;
        EXPECT_EQ(MainWorker().BestMove, 0u);
    }
}

TEST_F(Search, RunSearchReportsAndAnswersWithALegalMove) {
    struct Case {
        const char* fen;
        int depth;
        const char* best;       // "" = any legal move
        const char* scoreText;  // "" = any
    };
    for (const Case& c :
         {Case{MATE_IN_ONE, 6, "h1h8", "score mate 1 "}, Case{PROMOTION, 4, "e7d8q", ""}, Case{StartFen, 5, "", ""},
          Case{"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 5, "f3f7", "score mate 1 "}}) {
        Setup(c.fen);
        MIN_TIME_TO_SHOW_STATS = -1;
        MIN_TIME_TO_SHOW_MOVE_STATS = -1;
        SearchLimits.DepthLimit = c.depth;
        const _hash key = Game().Position.Key;
        const auto lines = Lines(Capture([] { RunSearch(); }));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(Game().Position.Key, key);
        const std::string& last = lines.back();
        ASSERT_EQ(last.rfind("bestmove ", 0), 0u) << last;
        const std::string move = last.substr(9);
        EXPECT_TRUE(IsLegalRootMove(move)) << c.fen << " " << last;
        if (*c.best) {
            EXPECT_EQ(move, c.best) << c.fen;
        }
        bool sawScore = !*c.scoreText;
        for (size_t i = 0; i + 1 < lines.size(); i++) {
            const std::string& l = lines[i];
            if (l.find(" currmove ") != std::string::npos) {
                EXPECT_TRUE(std::regex_match(l, std::regex("info depth \\d+ currmovenumber \\d+ info currmove "
                                                           "[a-h][1-8][a-h][1-8][nbrq]?")))
                    << l;
                continue;
            }
            EXPECT_TRUE(std::regex_match(l, INFO_LINE)) << l;
            if (l.find(c.scoreText) != std::string::npos) sawScore = true;
        }
        EXPECT_TRUE(sawScore) << c.fen;
        // the final line carries hashfull (a final mate line may be a repeat and is then left out)
        if (!*c.scoreText) {
            EXPECT_NE(lines[lines.size() - 2].find(" hashfull "), std::string::npos) << lines[lines.size() - 2];
        }
    }
}

TEST_F(Search, DepthOneRunsOneIteration) {
    Setup(StartFen);
    MIN_TIME_TO_SHOW_STATS = -1;
    SearchLimits.DepthLimit = 1;
    MainWorker().LastInfoDepth = -1;
    const auto lines = Lines(Capture([] { RunSearch(); }));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("info depth 1 ", 0), 0u);
    EXPECT_EQ(lines[0].find(" hashfull "), std::string::npos);
    EXPECT_EQ(lines[1].rfind("info depth 1 ", 0), 0u);
    EXPECT_NE(lines[1].find(" hashfull "), std::string::npos);
    EXPECT_TRUE(IsLegalRootMove(lines[2].substr(9)));
}

TEST_F(Search, MateScoresEndTheIterations) {
    // Mate in one or two and being mated within three plies cannot be improved on: the iterations end at the
    // first depth that finds them. Longer mates (score 0 here: whichever the pruning lets through) keep the
    // search going to its depth limit.
    struct Case {
        const char* fen;
        int32_t score;
    };
    for (const Case& c : {Case{MATE_IN_ONE, MATE_SCORE - 2}, Case{"k7/8/2K5/8/8/8/8/1R6 w - - 0 1", MATE_SCORE - 4},
                          Case{"k7/3p4/1K6/8/8/8/8/7R b - - 0 1", 3 - MATE_SCORE},
                          Case{"k7/8/8/2K5/8/8/8/1R6 w - - 0 1", 0}, Case{"1k6/8/1K6/8/8/8/8/7R b - - 0 1", 0}}) {
        const bool ends = c.score != 0;
        auto isMate = [](int32_t v) { return v > MATE_BOUND || v < -MATE_BOUND; };
        int found = 0;
        for (int d = 1; d <= 12 && !found; d++) {
            Setup(c.fen);
            SearchLimits.DepthLimit = d;
            Capture([] { RunSearch(); });
            if (ends ? MainWorker().BestScore == c.score : isMate(MainWorker().BestScore)) found = d;
        }
        ASSERT_NE(found, 0) << c.fen;
        Setup(c.fen);
        SearchLimits.DepthLimit = found + 4;
        Capture([] { RunSearch(); });
        if (ends) {
            EXPECT_EQ(MainWorker().BestScore, c.score) << c.fen;
        } else {
            const bool longMate = isMate(MainWorker().BestScore) && MainWorker().BestScore <= MATE_SCORE - 6 &&
                                  MainWorker().BestScore >= 5 - MATE_SCORE;
            EXPECT_TRUE(longMate) << c.fen << " " << MainWorker().BestScore;
        }
        EXPECT_EQ(MainWorker().IterationDepth, ends ? found : found + 4) << c.fen;
    }
}

TEST_F(Search, StoppedBeforeAnyRootMoveGivesOnlyBestmove) {
    // no iteration runs: nothing completed, so no info line, and the first legal move is the answer
    Setup(StartFen);
    MIN_TIME_TO_SHOW_STATS = -1;
    SearchLimits.DepthLimit = 0;
    const auto lines = Lines(Capture([] { RunSearch(); }));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "bestmove " + MoveToUci(EntryMove(MainWorker().RootMoves.Entries[0])));
}

TEST_F(Search, SingleLegalMoveAnswersAtOnce) {
    Setup("k7/8/8/8/8/8/1r6/K7 w - - 0 1");
    SearchLimits.DepthLimit = 128;
    const auto lines = Lines(Capture([] { RunSearch(); }));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bestmove a1b2");
}

TEST_F(Search, StoppedSearchReportsTheLineOfItsBestMove) {
    // a node limit stops the search somewhere inside an iteration; the final line still shows a line that
    // starts with the move given as bestmove
    for (uint64_t limit : {300ull, 2000ull, 16384ull, 40000ull, 150000ull}) {
        Setup("r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9");
        MIN_TIME_TO_SHOW_STATS = -1;
        SearchLimits.NodeLimit = limit;
        const auto lines = Lines(Capture([] { RunSearch(); }));
        ASSERT_GE(lines.size(), 2u);
        const std::string best = lines.back().substr(9);
        EXPECT_TRUE(IsLegalRootMove(best)) << best;
        const std::string& final = lines[lines.size() - 2];
        EXPECT_NE(final.find(" hashfull "), std::string::npos) << final;
        EXPECT_NE(final.find(" pv " + best + " "), std::string::npos) << "limit " << limit << ": " << final;
    }
}
