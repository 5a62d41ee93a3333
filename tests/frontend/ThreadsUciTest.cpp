// Several search threads through the protocol: the option, stop, isready, quit, end of input and option
// changes racing with multi-thread searches, and the largest pool starting and stopping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "EngineProcess.h"

namespace {

// A bestmove line names a move in coordinate notation.
bool IsMoveAnswer(const std::string& line) {
    return line.rfind("bestmove ", 0) == 0 && line.size() >= 13 && line[9] >= 'a' && line[9] <= 'h';
}

}  // namespace

TEST(ThreadsUci, OptionIsOfferedAndMultiThreadSearchesAnswer) {
    TEngineProcess engine;
    engine.Send("uci");
    std::vector<std::string> seen;
    ASSERT_EQ(engine.WaitFor("uciok", 10000, &seen), "uciok");
    bool offered = false;
    for (const std::string& line : seen) offered |= line == "option name Threads type spin default 1 min 1 max 256";
    EXPECT_TRUE(offered);
    // out of range and non-numbers are refused with a message; the count in force stays
    engine.Send("setoption name Threads value 0");
    EXPECT_EQ(engine.WaitFor("info string").rfind("info string Threads", 0), 0u);
    engine.Send("setoption name Threads value 4");
    engine.Send("position startpos moves e2e4");
    engine.Send("go depth 9");
    seen.clear();
    const std::string answer = engine.WaitFor("bestmove", 30000, &seen);
    EXPECT_TRUE(IsMoveAnswer(answer)) << answer;
    // the final line's nodes are those of all threads: no fewer than any line before it
    long long lastNodes = -1, finalNodes = -1;
    for (const std::string& line : seen) {
        if (line.find(" nodes ") == std::string::npos) continue;
        if (line.find(" hashfull ") != std::string::npos) finalNodes = InfoField(line, "nodes");
        else lastNodes = InfoField(line, "nodes");
    }
    EXPECT_GE(finalNodes, lastNodes);
    EXPECT_GT(finalNodes, 0);
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(5000), 0);
}

TEST(ThreadsUci, StopIsReadyQuitAndOptionsRaceWithTheSearch) {
    for (const char* threads : {"2", "4"}) {
        SCOPED_TRACE(threads);
        TEngineProcess engine;
        engine.Send(std::string("setoption name Threads value ") + threads);
        engine.Send("position startpos");
        for (int round = 0; round < 3; round++) {
            engine.Send("go infinite");
            usleep(30 * 1000 * round);
            engine.Send("isready");
            EXPECT_EQ(engine.WaitFor("readyok", 30000), "readyok");
            // an option sent during the search takes effect after it; the search goes on meanwhile
            engine.Send(round == 1 ? "setoption name Threads value 3" : "setoption name Hash value 32");
            engine.Send("stop");
            EXPECT_TRUE(IsMoveAnswer(engine.WaitFor("bestmove", 30000)));
            // right behind bestmove, the next search or a new game
            engine.Send(round == 2 ? "ucinewgame" : "position startpos moves d2d4");
        }
        engine.Send("go depth 6");
        EXPECT_TRUE(IsMoveAnswer(engine.WaitFor("bestmove", 30000)));
        engine.Send("go infinite");
        usleep(50 * 1000);
        engine.Send("quit");
        EXPECT_EQ(engine.WaitExit(5000), 0);
        EXPECT_EQ(engine.RestOfOutput().find("bestmove"), std::string::npos);
    }
    // the end of input ends a multi-thread search, and the program
    TEngineProcess engine;
    engine.Send("setoption name Threads value 4");
    engine.Send("go infinite");
    usleep(100 * 1000);
    engine.CloseInput();
    EXPECT_EQ(engine.WaitExit(5000), 0);
}

TEST(ThreadsUci, TheLargestPoolStartsAndStopsCleanly) {
    TEngineProcess engine;
    engine.Send("setoption name Threads value 256");
    engine.Send("isready");
    EXPECT_EQ(engine.WaitFor("readyok", 60000), "readyok");
    engine.Send("position startpos moves g1f3");
    engine.Send("go movetime 300");
    EXPECT_TRUE(IsMoveAnswer(engine.WaitFor("bestmove", 60000)));
    engine.Send("ucinewgame");
    engine.Send("go infinite");
    usleep(100 * 1000);
    engine.Send("stop");
    EXPECT_TRUE(IsMoveAnswer(engine.WaitFor("bestmove", 60000)));
    engine.Send("setoption name Threads value 1");
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(60000), 0);
}
