// The arguments of `go` as an interface sends them: limits in any order and combination, searchmoves,
// mate, ponder with ponderhit, and the options that shape the answer (Ponder, Clear Hash).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "EngineProcess.h"
#include "ProtocolMove.h"
#include "board/UnitMoves.h"

#include "frontend/GameRecord.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const START = "startpos";
const char* const MATE_IN_1 = "fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";                               // a1a8
const char* const MATE_IN_2 = "fen r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1";  // d5f6
const char* const MATE_IN_3 = "fen k7/8/8/3K4/8/8/8/7R w - - 0 1";
const char* const ONE_MOVE = "fen 7k/8/8/8/8/8/6q1/7K w - - 0 1";       // h1g2
const char* const FREE_QUEEN = "fen 4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1";  // d1d5 takes it

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The moved-to text after "bestmove " and, if there is one, after " ponder ".
std::string BestMoveOf(const std::string& line) {
    if (line.rfind("bestmove ", 0) != 0) return "";
    const std::string rest = line.substr(9);
    return rest.substr(0, rest.find(' '));
}

// The last info line before bestmove in the lines seen: the final one.
std::string FinalInfo(const std::vector<std::string>& seen) {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
        if (it->rfind("info depth", 0) == 0 && it->find(" currmove ") == std::string::npos) return *it;
    return "";
}

// Runs one go in a fresh engine on the position and returns every line up to bestmove ("" at the end if
// none came within the time).
std::vector<std::string> Search(const std::string& position, const std::string& go, int timeoutMs = 20000,
                                const std::vector<std::string>& options = {}) {
    TEngineProcess engine;
    for (const std::string& option : options) engine.Send(option);
    engine.Send("position " + position);
    engine.Send(go);
    std::vector<std::string> seen;
    if (engine.WaitFor("bestmove", timeoutMs, &seen).empty()) seen.push_back("");
    return seen;
}

// Sends the go, checks that no bestmove comes for waitMs, then sends stop and returns the lines up to
// bestmove and the milliseconds bestmove took after the stop.
std::pair<std::vector<std::string>, long long> HeldUntilStop(TEngineProcess& engine, const std::string& go,
                                                             int waitMs = 300) {
    engine.Send(go);
    std::vector<std::string> seen;
    EXPECT_TRUE(engine.WaitFor("bestmove", waitMs, &seen).empty()) << go;
    const auto stop = Clock::now();
    engine.Send("stop");
    if (engine.WaitFor("bestmove", 5000, &seen).empty()) seen.push_back("");
    return {seen, MsSince(stop)};
}

bool LegalIn(const std::string& position, const std::vector<std::string>& moves) {
    SetupPosition(position == START ? "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" : position.substr(4),
                  false);
    for (const std::string& text : moves)
        if (!PlayProtocolMove(text)) return false;
    return true;
}

}  // namespace

// Every limit counts wherever it stands in the line, and the first one reached ends the search.
TEST(Go, LimitsCombineInAnyOrder) {
    struct Case {
        const char* go;
        long long maxDepth;  // of the final info line (-1: not checked)
        long long maxNodes;
        long long maxTime;  // generous: the limit, not the depth of 60, ended the search
    };
    const Case cases[] = {
        {"go wtime 60000 btime 60000 depth 6", 6, -1, -1},
        {"go depth 6 wtime 60000 btime 60000", 6, -1, -1},
        {"go winc 1000 btime 60000 binc 1000 depth 5 wtime 60000", 5, -1, -1},
        {"go btime 60000 nodes 3000 wtime 60000", -1, 3000 + 1100, -1},
        {"go nodes 3000 depth 60", -1, 3000 + 100, -1},
        {"go depth 60 movetime 150", -1, -1, 5000},
        {"go movetime 150 nodes 999999999", -1, -1, 5000},
        {"go mate 1 depth 4", 4, -1, -1},
        {"go movestogo 1 wtime 300 btime 300 depth 60", -1, -1, 5000},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> seen = Search(START, c.go, 10000);
        ASSERT_FALSE(seen.back().empty()) << c.go << ": no bestmove";
        const std::string final = FinalInfo(seen);
        if (c.maxDepth > 0) {
            EXPECT_EQ(InfoField(final, "depth"), c.maxDepth) << c.go << ": " << final;
        }
        if (c.maxNodes > 0) {
            EXPECT_LE(InfoField(final, "nodes"), c.maxNodes) << c.go << ": " << final;
        }
        if (c.maxTime > 0) {
            EXPECT_LE(InfoField(final, "time"), c.maxTime) << c.go << ": " << final;
        }
        EXPECT_TRUE(LegalIn(START, {BestMoveOf(seen.back())})) << c.go << ": " << seen.back();
    }
}

// "infinite" (and "ponder" until ponderhit) outlasts the clock and holds bestmove until "stop", however the
// search ended: by itself, by a node or depth limit, at a single legal move. A limit below 1 other than the
// first word's is no limit: that search too answers.
TEST(Go, InfiniteWaitsForStop) {
    struct Case {
        const char* position;
        const char* go;
        long long finalDepth;  // -1: not checked
    };
    const Case cases[] = {
        {START, "go wtime 50 btime 50 infinite", -1},
        {START, "go infinite movetime 10", -1},
        {START, "go infinite depth 3", 3},
        {MATE_IN_1, "go infinite", -1},
        {START, "go ponder wtime 50 btime 50", -1},
        {"fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go infinite", -1},  // stalemate: nothing to search
        {ONE_MOVE, "go infinite", -1},
        {ONE_MOVE, "go ponder wtime 1000 btime 1000", -1},
        {START, "go ponder nodes 1", -1},
        {START, "go infinite nodes 1", -1},
        {START, "go infinite depth 0", -1},
        {START, "go mate 0", -1},
        {START, "go mate -1", -1},
        {START, "go searchmoves e2e4 d2d4 nodes 0", -1},
    };
    for (const Case& c : cases) {
        TEngineProcess engine;
        engine.Send(std::string("position ") + c.position);
        const auto [seen, afterStop] = HeldUntilStop(engine, c.go);
        ASSERT_FALSE(seen.back().empty()) << c.go;
        EXPECT_LT(afterStop, 1000 * WAIT_SCALE) << c.go;
        if (c.finalDepth > 0) {
            EXPECT_EQ(InfoField(FinalInfo(seen), "depth"), c.finalDepth) << c.go;
        }
        // the engine takes commands again afterwards
        EXPECT_TRUE(engine.OutputUntilReady().empty()) << c.go;
    }
}

TEST(Go, SearchMovesRestrictTheRootMoves) {
    struct Case {
        const char* position;
        const char* go;
        std::set<std::string> allowed;
    };
    const Case cases[] = {
        {START, "go searchmoves a2a3 h2h3 depth 10", {"a2a3", "h2h3"}},
        {FREE_QUEEN, "go depth 6 searchmoves e1f2 e1e2", {"e1f2", "e1e2"}},
        {FREE_QUEEN, "go searchmoves e1e2 depth 4", {"e1e2"}},
        // moves that are not legal are left out; a list with no legal move means every move
        {FREE_QUEEN, "go searchmoves e2e4 zz d1d4 depth 5", {"d1d4"}},
        {FREE_QUEEN, "go searchmoves e2e4 a1a2 depth 5", {"d1d5"}},
        {FREE_QUEEN, "go searchmoves depth 5", {"d1d5"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> seen = Search(c.position, c.go);
        ASSERT_FALSE(seen.back().empty()) << c.go;
        EXPECT_TRUE(c.allowed.count(BestMoveOf(seen.back()))) << c.go << ": " << seen.back();
        for (const std::string& line : seen) {
            const size_t pv = line.find(" pv ");
            if (pv == std::string::npos) continue;
            const std::string first = line.substr(pv + 4, line.find(' ', pv + 4) - pv - 4);
            EXPECT_TRUE(c.allowed.count(first)) << c.go << ": " << line;
        }
    }
    // the depth after the list still counts: the first case searched to depth 10
    const std::vector<std::string> seen = Search(START, "go searchmoves a2a3 h2h3 depth 10");
    EXPECT_EQ(InfoField(FinalInfo(seen), "depth"), 10);
}

// go mate N answers once a mate in N or fewer is found, and keeps searching while there is none.
TEST(Go, MateSearchEndsAtTheMate) {
    struct Case {
        const char* position;
        const char* go;
        const char* best;
        long long mate;  // the final line's "score mate" figure, at most the limit
    };
    const Case cases[] = {
        {MATE_IN_1, "go mate 2", "a1a8", 1},
        {MATE_IN_1, "go mate 1", "a1a8", 1},
        {MATE_IN_2, "go mate 2", "d5f6", 2},
        {MATE_IN_3, "go mate 3", "d5c6", 3},
        // any mate within the limit ends it, not only the shortest
        {MATE_IN_3, "go mate 5", "d5c6", 5},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> seen = Search(c.position, c.go, 10000);
        ASSERT_FALSE(seen.back().empty()) << c.position << " " << c.go;
        EXPECT_EQ(BestMoveOf(seen.back()), c.best) << c.go;
        const std::string final = FinalInfo(seen);
        EXPECT_LE(InfoField(final, "mate"), c.mate) << c.go << ": " << final;
        EXPECT_GE(InfoField(final, "mate"), 1) << c.go << ": " << final;
    }
    // without the mate limit the mate in 3 does not end the search
    EXPECT_EQ(InfoField(FinalInfo(Search(MATE_IN_3, "go depth 20")), "depth"), 20);
    // no mate to find: the search goes on until stopped
    TEngineProcess engine;
    engine.Send("position startpos");
    const auto [seen, afterStop] = HeldUntilStop(engine, "go mate 2");
    ASSERT_FALSE(seen.back().empty());
    EXPECT_TRUE(LegalIn(START, {BestMoveOf(seen.back())})) << seen.back();
}

// Each search ends with its score before bestmove, also one that repeats the search before it.
TEST(Go, EverySearchReportsItsScore) {
    for (const char* position : {MATE_IN_2, MATE_IN_1, START}) {
        TEngineProcess engine;
        engine.Send(std::string("position ") + position);
        for (int i = 0; i < 3; i++) {
            engine.Send("go depth 8");
            std::vector<std::string> seen;
            ASSERT_FALSE(engine.WaitFor("bestmove", 10000, &seen).empty()) << position;
            ASSERT_GE(seen.size(), 2u) << position;
            EXPECT_NE(seen[seen.size() - 2].find(" score "), std::string::npos) << position << " search " << i;
        }
    }
}

// UCI_ShowWDL: every line with a score has "wdl W D L" right after it, per mille adding up to 1000 and
// leaning the score's way; certain for a mate and for a position without moves; off, no line has it.
TEST(Go, ShowWdlFollowsTheScore) {
    const std::regex scored(" score (cp|mate) (-?\\d+)( wdl (\\d+) (\\d+) (\\d+))?( |\r|$)");
    for (const bool on : {true, false}) {
        for (const char* position : {START, FREE_QUEEN, MATE_IN_2, "fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
                                     "startpos moves f2f3 e7e5 g2g4 d8h4"}) {
            TEngineProcess engine;
            engine.Send(std::string("setoption name UCI_ShowWDL value ") + (on ? "true" : "false"));
            engine.Send("setoption name MultiPV value 2");
            engine.Send(std::string("position ") + position);
            engine.Send("go depth 9");
            std::vector<std::string> seen;
            ASSERT_FALSE(engine.WaitFor("bestmove", 10000, &seen).empty()) << position;
            int lines = 0;
            for (const std::string& line : seen) {
                std::smatch m;
                if (line.find(" score ") == std::string::npos) continue;
                ASSERT_TRUE(std::regex_search(line, m, scored)) << line;
                ++lines;
                EXPECT_EQ(m[3].matched, on) << line;
                if (!on) continue;
                const int value = std::stoi(m[2].str()), w = std::stoi(m[4].str()), d = std::stoi(m[5].str()),
                          l = std::stoi(m[6].str());
                EXPECT_EQ(w + d + l, 1000) << line;
                if (m[1] == "mate") {
                    // "mate 0": the side to move is mated
                    EXPECT_EQ(value > 0 ? w : l, 1000) << line;
                } else if (line.rfind("info depth 0 ", 0) == 0) {
                    EXPECT_EQ(d, 1000) << line;  // stalemate
                } else if (value > 50) {
                    EXPECT_GT(w, l) << line;
                } else if (value < -50) {
                    EXPECT_LT(w, l) << line;
                }
            }
            EXPECT_GT(lines, 0) << position;
        }
    }
}

TEST(Go, PonderMoveOnlyWithThePonderOption) {
    struct Case {
        const char* position;
        const char* option;
        bool hasPonder;
    };
    const Case cases[] = {
        {START, "setoption name Ponder value true", true},      {FREE_QUEEN, "setoption name ponder value TRUE", true},
        {START, "setoption name Ponder value false", false},    {START, "setoption name Ponder value yes", false},
        {MATE_IN_1, "setoption name Ponder value true", false},  // after the mate there is no reply
    };
    for (const Case& c : cases) {
        const std::vector<std::string> seen = Search(c.position, "go depth 8", 10000, {c.option});
        const std::string& answer = seen.back();
        ASSERT_FALSE(answer.empty()) << c.option;
        const size_t at = answer.find(" ponder ");
        ASSERT_EQ(at != std::string::npos, c.hasPonder) << c.option << ": " << answer;
        if (!c.hasPonder) {
            EXPECT_EQ(answer, "bestmove " + BestMoveOf(answer));
            continue;
        }
        const std::string reply = answer.substr(at + 8);
        EXPECT_TRUE(LegalIn(c.position, {BestMoveOf(answer), reply})) << answer;
    }
    // the option is offered with its value in force
    TEngineProcess engine;
    engine.Send("setoption name Ponder value true");
    engine.Send("uci");
    std::vector<std::string> lines;
    engine.WaitFor("uciok", 5000, &lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "option name Ponder type check default true"), lines.end());
}

// A ponder search has no deadline; "stop" answers at once; after "ponderhit" the clock of that go counts
// from the go, so that the time spent pondering is saved.
TEST(Go, PonderhitCountsTheClockFromTheGo) {
    // stop: bestmove comes within 50 ms (the best of five tries, so that a busy machine does not decide)
    long long fastest = 1000000;
    for (int i = 0; i < 5; ++i) {
        TEngineProcess engine;
        engine.Send("position startpos moves e2e4");
        const auto [seen, afterStop] = HeldUntilStop(engine, "go ponder wtime 100 btime 100");
        ASSERT_FALSE(seen.back().empty());
        fastest = std::min(fastest, afterStop);
    }
    EXPECT_LE(fastest, 50 * WAIT_SCALE);

    struct Case {
        const char* position;
        const char* go;
        int ponderMs;  // before the ponderhit
        long long minAfterHit, maxAfterHit;
    };
    const Case cases[] = {
        // the move time counts from the go: what is left of it after the ponderhit, nothing once it is spent
        {START, "go ponder movetime 1500", 500, 700, 4000},
        {START, "go movetime 1500 ponder", 500, 700, 4000},
        {START, "go ponder movetime 800", 1000, 0, 300},
        {START, "go ponder wtime 2000 btime 2000", 500, 0, 300},
        // a search that ended while pondering answers at once
        {MATE_IN_1, "go ponder wtime 60000 btime 60000", 500, 0, 300},
        {ONE_MOVE, "go ponder wtime 60000 btime 60000", 500, 0, 300},
    };
    for (const Case& c : cases) {
        TEngineProcess engine;
        engine.Send(std::string("position ") + c.position);
        EXPECT_TRUE(engine.OutputUntilReady().empty());  // started: the go is read at once
        const auto go = Clock::now();
        engine.Send(c.go);
        // the ponder time itself is not stretched in slow builds: it decides how much of the clock is left
        usleep(c.ponderMs * 1000);
        std::vector<std::string> seen;
        EXPECT_TRUE(engine.WaitFor("bestmove", 0, &seen).empty()) << c.go;
        const auto hit = Clock::now();
        // a busy machine may have pondered longer than asked: that much less of the clock is left
        const long long overslept = std::max(0LL, MsSince(go) - c.ponderMs);
        engine.Send("ponderhit");
        const std::string answer = engine.WaitFor("bestmove", 5000, &seen);
        const long long took = MsSince(hit);
        ASSERT_FALSE(answer.empty()) << c.go;
        EXPECT_GE(took, c.minAfterHit - overslept) << c.go;
        EXPECT_LE(took, c.maxAfterHit * WAIT_SCALE) << c.go;
        EXPECT_TRUE(LegalIn(c.position, {BestMoveOf(answer)})) << c.go << ": " << answer;
    }
}

// Clear Hash forgets the table and the histories: the next search counts the nodes of a fresh engine.
TEST(Go, ClearHashGivesTheNodeCountsOfAFreshStart) {
    auto finalNodes = [](TEngineProcess& engine, const std::string& position) {
        engine.Send("position " + position);
        engine.Send("go depth 9");
        std::vector<std::string> seen;
        engine.WaitFor("bestmove", 20000, &seen);
        return InfoField(FinalInfo(seen), "nodes");
    };
    TEngineProcess fresh;
    const long long freshNodes = finalNodes(fresh, START);
    ASSERT_GT(freshNodes, 0);

    TEngineProcess used;
    finalNodes(used, "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    finalNodes(used, START);
    EXPECT_NE(finalNodes(used, START), freshNodes) << "the earlier searches should have left their traces";
    used.Send("setoption name Clear Hash");
    EXPECT_EQ(finalNodes(used, START), freshNodes);
    used.Send("setoption name clear hash value anything");
    EXPECT_EQ(finalNodes(used, START), freshNodes);
}
