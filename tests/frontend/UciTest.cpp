// The engine driven through a pipe, as a chess interface drives it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EngineProcess.h"
#include "ProtocolMove.h"
#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "frontend/Notation.h"

namespace {

const std::string START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// The FEN writer puts 0 in the move-number field.
const std::string START_WRITTEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0";

std::string FenOf(TEngineProcess& engine) {
    engine.Send("fen");
    const std::string line = engine.WaitFor("FEN of current position: ");
    return line.empty() ? "<no fen>" : line.substr(25);
}

int LegalMoveCount() {
    TMoveList list;
    return Game().GenerateLegal(0, list);
}

// The tablebase options the handshake advertises after Hash and MoveOverhead (none in a build without them).
const std::vector<std::string> TABLEBASE_OPTIONS = {
#ifdef TORVEX_SYZYGY
    "option name SyzygyPath type string default <empty>",
    "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
    "option name Syzygy50MoveRule type check default true",
    "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
#endif
};

std::string MakeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "torvex-XXXXXX").string();
    const char* dir = mkdtemp(pattern.data());
    return dir ? std::string(dir) : std::string();
}

}  // namespace

TEST(Uci, HandshakeIdentifiesEngineAndOptions) {
    for (const char* command : {"uci", "UCI"}) {
        TEngineProcess engine;
        ASSERT_TRUE(engine.Started());
        engine.Send(command);
        std::vector<std::string> lines;
        ASSERT_FALSE(engine.WaitFor("uciok", 5000, &lines).empty()) << command;
        std::vector<std::string> expected = {
            "id name Torvex dev_20251228a",
            "id author the Torvex developers",
            "option name Hash type spin default 128 min 16 max 8192",
            "option name MoveOverhead type spin default 1 min 0 max 1000",
            "option name Threads type spin default 1 min 1 max 256",
            "option name MultiPV type spin default 1 min 1 max 256",
            "option name Ponder type check default false",
            "option name Clear Hash type button",
            "option name UCI_LimitStrength type check default false",
            "option name UCI_Elo type spin default 1350 min 1350 max 2850",
            "option name Use NNUE type check default false",
            "option name EvalFile type string default <built-in>",
            "option name UCI_Chess960 type check default false",
            "option name UCI_ShowWDL type check default false",
        };
        expected.insert(expected.end(), TABLEBASE_OPTIONS.begin(), TABLEBASE_OPTIONS.end());
        expected.push_back("uciok");
        EXPECT_EQ(lines, expected) << command;
        EXPECT_TRUE(engine.OutputUntilReady().empty());
    }
}

TEST(Uci, NothingIsPrintedBeforeTheFirstCommandOnAPipe) {
    TEngineProcess engine;
    engine.Send("isready");
    std::string line;
    ASSERT_TRUE(engine.ReadLine(line));
    EXPECT_EQ(line, "readyok");
    // a line that arrives in two pieces is carried out only once its line end is there
    engine.SendRaw("isre");
    EXPECT_FALSE(engine.ReadLine(line, 200));
    engine.SendRaw("ady\r\n");
    ASSERT_TRUE(engine.ReadLine(line));
    EXPECT_EQ(line, "readyok");
    EXPECT_FALSE(engine.ReadLine(line, 100)) << line;
}

TEST(Uci, SetOptionChangesTheAdvertisedDefaults) {
    struct Case {
        const char* command;
        const char* hashLine;
        const char* overheadLine;
    };
    const Case cases[] = {
        {"setoption name Hash value 1000", "default 512 ", "default 1 "},
        {"setoption name Hash value 16", "default 16 ", "default 1 "},
        {"setoption name Hash value 15", "default 128 ", "default 1 "},
        {"setoption name Hash value 8193", "default 128 ", "default 1 "},
        {"setoption name hash value 99999999999999999999", "default 128 ", "default 1 "},
        {"setoption name Hash value lots", "default 128 ", "default 1 "},
        {"setoption name MoveOverhead value 250", "default 128 ", "default 250 "},
        {"SETOPTION NAME MOVEOVERHEAD VALUE 0", "default 128 ", "default 0 "},
        {"setoption name MoveOverhead value 1001", "default 128 ", "default 1 "},
        {"setoption name MoveOverhead value -1", "default 128 ", "default 1 "},
        {"setoption name MoveOverhead value 99999999999", "default 128 ", "default 1 "},
        {"setoption name MoveOverhead value soon", "default 128 ", "default 0 "},
        {"setoption name Move Overhead value 50", "default 128 ", "default 1 "},
        {"setoption Hash value 64", "default 128 ", "default 1 "},
        {"setoption name Hash 64", "default 128 ", "default 1 "},
    };
    for (const Case& c : cases) {
        TEngineProcess engine;
        engine.Send(c.command);
        engine.Send("uci");
        std::vector<std::string> lines;
        ASSERT_FALSE(engine.WaitFor("uciok", 10000, &lines).empty()) << c.command;
        ASSERT_GE(lines.size(), 5u) << c.command;
        EXPECT_NE(lines[2].find(c.hashLine), std::string::npos) << c.command << " -> " << lines[2];
        EXPECT_NE(lines[3].find(c.overheadLine), std::string::npos) << c.command << " -> " << lines[3];
    }
}

// The network options: switched on the engine searches with it; a file that is not a network is
// refused with a message and the network in use stays; the built-in one can be named again.
TEST(Uci, NetworkOptions) {
    const std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/Not A Network.bin") << "hello";
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);  // would block a reader that opens it
    struct Case {
        std::vector<std::string> commands;
        std::string expected;  // the start of a line the engine prints before bestmove or readyok
    };
    const Case cases[] = {
        {{"setoption name Use NNUE value true", "position startpos", "go depth 6"}, "bestmove "},
        {{"setoption name use nnue value TRUE", "uci"}, "option name Use NNUE type check default true"},
        {{"setoption name Use NNUE value maybe", "uci"}, "option name Use NNUE type check default false"},
        {{"setoption name EvalFile value " + dir + "/Not A Network.bin"},
         "info string EvalFile " + dir +
             "/Not A Network.bin refused: wrong size: 5 bytes, a network has 394784"
             " bytes; keeping <built-in>"},
        {{"setoption name EvalFile value " + dir + "/missing.bin", "uci"},
         "option name EvalFile type string default <built-in>"},
        {{"setoption name EvalFile value <built-in>"}, "info string EvalFile <built-in> loaded"},
        {{"setoption name EvalFile value " + dir},
         "info string EvalFile " + dir + " refused: is a directory; keeping <built-in>"},
        {{"setoption name EvalFile value " + dir + "/fifo"},
         "info string EvalFile " + dir + "/fifo refused: is not a regular file; keeping <built-in>"},
    };
    for (const Case& c : cases) {
        TEngineProcess engine;
        for (const std::string& command : c.commands) engine.Send(command);
        const bool searches = c.commands.back().rfind("go", 0) == 0;
        std::vector<std::string> lines;
        if (searches) engine.WaitFor("bestmove", 20000, &lines);
        else lines = engine.OutputUntilReady();
        const auto starts = [&](const std::string& line) { return line.rfind(c.expected, 0) == 0; };
        EXPECT_NE(std::find_if(lines.begin(), lines.end(), starts), lines.end()) << c.commands.back();
        engine.Send("quit");
        EXPECT_EQ(engine.WaitExit(5000), 0);
    }
    std::filesystem::remove_all(dir);
}

TEST(Uci, PositionCommandsSetTheBoard) {
    struct Case {
        std::vector<const char*> commands;
        const char* fen;
    };
    const Case cases[] = {
        {{"position startpos moves e2e4 e7e5"}, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 0"},
        // the list stops at the first move that is not legal; later moves are dropped
        {{"position startpos moves e2e4 e7e5 e1e3 g1f3"},
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 0"},
        {{"POSITION STARTPOS MOVES e2e4"}, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0"},
        {{"position startpos moves Nf3 Nc6"}, "r1bqkbnr/pppppppp/2n5/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 0"},
        {{"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8q"}, "Q3k3/8/8/8/8/8/8/4K3 b - - 0 0"},
        {{"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8n"}, "N3k3/8/8/8/8/8/8/4K3 b - - 0 0"},
        {{"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8"}, "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 0"},
        {{"position fen 4k3/8/8/8/8/8/8/4K3 b - - 5 40"}, "4k3/8/8/8/8/8/8/4K3 b - - 5 0"},
        // Chess960: castling is the king taking its own rook, and Shredder-FEN is read (X-FEN written)
        {{"setoption name UCI_Chess960 value true",
          "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1 e8a8"},
         "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 0"},
        {{"setoption name UCI_Chess960 value true", "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1"},
         "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 0"},
        {{"setoption name UCI_Chess960 value true", "position fen 1r1k2r1/8/8/8/8/8/8/RK2R3 w EAgb - 0 1"},
         "1r1k2r1/8/8/8/8/8/8/RK2R3 w KQkq - 0 0"},
        {{"position fen 1r1k2r1/8/8/8/8/8/8/RK2R3 w EAgb - 0 1"}, START_WRITTEN.c_str()},
        // "fen" with nothing after it keeps the position and the record
        {{"position startpos moves d2d4", "position fen"},
         "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 0"},
        {{"position startpos moves d2d4", "position"}, "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 0"},
        {{"position startpos moves d2d4", "position somewhere"},
         "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 0"},
        // console forms: a move as the command word, setboard, kiwi, new
        {{"e4", "e5", "Nf3"}, "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 0"},
        {{"s 8/8/8/8/8/8/k7/7K b - - 3 9"}, "8/8/8/8/8/8/k7/7K b - - 3 0"},
        {{"k"}, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 0"},
        {{"position startpos moves e2e4", "n"}, START_WRITTEN.c_str()},
        {{"position startpos moves e2e4", "ucinewgame"}, START_WRITTEN.c_str()},
    };
    for (const Case& c : cases) {
        TEngineProcess engine;
        for (const char* command : c.commands) engine.Send(command);
        engine.OutputUntilReady();
        EXPECT_EQ(FenOf(engine), c.fen) << c.commands.back();
    }
}

TEST(Uci, TakeBackWalksTheRecordBackToTheStart) {
    TEngineProcess engine;
    engine.Send("position startpos moves e2e4 e7e5 g1f3");
    engine.Send("u");
    engine.OutputUntilReady();
    EXPECT_EQ(FenOf(engine), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 0");
    engine.Send("unmake");
    engine.Send("u");
    engine.OutputUntilReady();
    EXPECT_EQ(FenOf(engine), START_WRITTEN);
    // an empty record: "u" prints nothing and changes nothing
    engine.Send("u");
    EXPECT_TRUE(engine.OutputUntilReady().empty());
    EXPECT_EQ(FenOf(engine), START_WRITTEN);
    // a new set-up empties the record
    engine.Send("position startpos moves d2d4");
    engine.Send("position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    engine.Send("u");
    EXPECT_TRUE(engine.OutputUntilReady().empty());
    EXPECT_EQ(FenOf(engine), "4k3/8/8/8/8/8/8/4K2R w K - 0 0");
}

TEST(Uci, ConsoleMovePlaysTheEnginesMove) {
    TEngineProcess engine;
    engine.Send("position startpos moves e2e4");
    engine.Send("m 0");
    const std::string line = engine.WaitFor("bestmove");
    ASSERT_FALSE(line.empty());
    // the board follows even on a pipe
    EXPECT_FALSE(engine.WaitFor("Hash Full").empty());
    SetupPosition(START_FEN, false);
    ASSERT_TRUE(PlayProtocolMove("e2e4"));
    ASSERT_TRUE(PlayProtocolMove(line.substr(9)));
    const std::string expected = Game().GetFen();
    SetupPosition(START_FEN, false);
    EXPECT_EQ(FenOf(engine), expected);
    engine.Send("u");
    engine.OutputUntilReady();
    EXPECT_EQ(FenOf(engine), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0");
    // the time given stays in force: a bare "m" thinks 0 seconds again, not the default 5
    engine.Send("m");
    EXPECT_FALSE(engine.WaitFor("bestmove", 2000).empty());
}

// A short game: every bestmove must be legal in the position the engine was given.
TEST(Uci, ShortGameGivesLegalMoves) {
    TEngineProcess engine;
    engine.Send("uci");
    ASSERT_FALSE(engine.WaitFor("uciok").empty());
    engine.Send("ucinewgame");
    std::string moves;
    SetupPosition(START_FEN, false);
    const char* goCommands[] = {"go movetime 30", "go depth 3", "go wtime 2000 btime 2000 winc 20 binc 20",
                                "go nodes 3000", "go wtime 300 btime 300 movestogo 5"};
    for (int ply = 0; ply < 16 && LegalMoveCount() > 0; ++ply) {
        engine.Send("position startpos" + (moves.empty() ? std::string() : " moves" + moves));
        engine.Send(goCommands[ply % 5]);
        const std::string line = engine.WaitFor("bestmove ", 10000);
        ASSERT_FALSE(line.empty()) << "no bestmove at ply " << ply;
        const std::string move = line.substr(9);
        ASSERT_TRUE(PlayProtocolMove(move)) << "illegal bestmove " << move << " after" << moves;
        moves += " " + move;
    }
    SetupPosition(START_FEN, false);
}

// The clock of the side to move decides: with no time of its own the search stops at its first poll
// (a few thousand nodes), with its own time it thinks for a good part of a second.
TEST(Uci, GoUsesTheClockOfTheSideToMove) {
    struct Case {
        std::vector<const char*> commands;
        bool stopsAtFirstPoll;
    };
    const Case cases[] = {
        {{"position startpos moves e2e4", "go wtime 1 btime 20000"}, false},
        {{"position startpos moves e2e4", "go wtime 20000 btime 1"}, true},
        {{"position startpos", "go btime 1 wtime 20000"}, false},
        {{"position startpos", "go btime 20000 wtime 1"}, true},
        // a move time below the overhead gives no time at all, yet still a move
        {{"setoption name MoveOverhead value 100", "go movetime 50"}, true},
        {{"go movetime 300"}, false},
    };
    for (const Case& c : cases) {
        TEngineProcess engine;
        for (const char* command : c.commands) engine.Send(command);
        std::vector<std::string> seen;
        ASSERT_FALSE(engine.WaitFor("bestmove", 10000, &seen).empty()) << c.commands.back();
        ASSERT_GE(seen.size(), 2u);
        const std::string& final = seen[seen.size() - 2];
        if (c.stopsAtFirstPoll) EXPECT_LT(InfoField(final, "nodes"), 50000) << c.commands.back() << ": " << final;
        else EXPECT_GE(InfoField(final, "time"), 200) << c.commands.back() << ": " << final;
    }
}

TEST(Uci, PositionsWithoutMovesAnswerBestmoveNone) {
    const char* fens[] = {
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",  // checkmated
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                                 // stalemated
    };
    for (const char* fen : fens) {
        TEngineProcess engine;
        engine.Send(std::string("position fen ") + fen);
        engine.Send("go movetime 100");
        EXPECT_EQ(engine.WaitFor("bestmove"), "bestmove (none)") << fen;
    }
}

TEST(Uci, PromotionInBestmoveIsLowerCase) {
    TEngineProcess engine;
    // the white king cannot move: only the four promotions are legal
    engine.Send("position fen 8/1P6/8/8/8/1k6/p7/K7 w - - 0 1");
    engine.Send("go depth 4");
    const std::string line = engine.WaitFor("bestmove");
    ASSERT_EQ(line.size(), 14u) << line;
    EXPECT_EQ(line.substr(0, 13), "bestmove b7b8") << line;
    EXPECT_NE(std::string("qrbn").find(line[13]), std::string::npos) << line;
}

TEST(Uci, Chess960OptionWritesCastlingAsTheKingTakingItsRook) {
    TEngineProcess engine;
    engine.Send("setoption name UCI_Chess960 value maybe");
    EXPECT_EQ(engine.WaitFor("info string"), "info string UCI_Chess960 takes true or false, not 'maybe'");
    engine.Send("setoption name UCI_Chess960 value true");
    engine.Send("uci");
    std::vector<std::string> lines;
    ASSERT_FALSE(engine.WaitFor("uciok", 5000, &lines).empty());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "option name UCI_Chess960 type check default true"), lines.end());
    // castling with the king already on g1 (only the rook moves) is the one mate
    engine.Send("position fen 4rkr1/4p1p1/8/8/8/8/8/6KR w K - 0 1");
    engine.Send("go depth 3");
    EXPECT_EQ(engine.WaitFor("bestmove"), "bestmove g1h1");
}

TEST(Uci, StopEndsAnInfiniteSearch) {
    TEngineProcess engine;
    engine.Send("position startpos");
    engine.Send("go infinite");
    usleep(200 * 1000);
    engine.Send("stop");
    const std::string line = engine.WaitFor("bestmove", 2000);
    ASSERT_FALSE(line.empty());
    SetupPosition(START_FEN, false);
    EXPECT_TRUE(PlayProtocolMove(line.substr(9))) << line;
    SetupPosition(START_FEN, false);
    // the engine takes commands again afterwards
    EXPECT_TRUE(engine.OutputUntilReady().empty());
    // commands sent right behind "stop" wait for the main loop; the unwinding search must not swallow them
    // (whether it would poll once more depends on where the stop finds it, hence the rounds)
    for (int i = 0; i < 20; ++i) {
        engine.Send("go infinite");
        usleep(50 * 1000);
        engine.SendRaw("stop\nposition startpos moves e2e4\n");
        EXPECT_FALSE(engine.WaitFor("bestmove", 2000).empty());
        EXPECT_EQ(FenOf(engine), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0") << i;
        engine.Send("position startpos");
    }
}

// Numbers beyond 32 bits are long limits, not zero: these searches think until told to stop.
TEST(Uci, HugeLimitsAreLongNotZero) {
    for (const char* go : {"go wtime 99999999999999 btime 99999999999999", "go movetime 99999999999999999999999",
                           "go depth 99999999999", "go nodes 999999999999999999999999"}) {
        TEngineProcess engine;
        engine.Send(go);
        EXPECT_TRUE(engine.WaitFor("bestmove", 300).empty()) << go;
        engine.Send("stop");
        EXPECT_FALSE(engine.WaitFor("bestmove", 2000).empty()) << go;
    }
}

TEST(Uci, IsReadyIsAnsweredDuringASearchWhichGoesOn) {
    TEngineProcess engine;
    engine.Send("go infinite");
    usleep(100 * 1000);
    engine.Send("isready");
    std::vector<std::string> seen;
    ASSERT_FALSE(engine.WaitFor("readyok", 2000, &seen).empty());
    for (const std::string& line : seen) EXPECT_NE(line.rfind("bestmove", 0), 0u) << line;
    // other commands during the search are dropped; "stop" followed by a word is not "stop"
    engine.Send("position fen 8/8/8/8/8/8/k7/7K w - - 0 1");
    engine.Send("stop now");
    EXPECT_TRUE(engine.WaitFor("bestmove", 300).empty());
    engine.Send("stop");
    ASSERT_FALSE(engine.WaitFor("bestmove", 2000).empty());
    EXPECT_EQ(FenOf(engine), START_WRITTEN);
}

// A search handles every line already waiting at each look at the input: "stop" behind a long backlog
// is acted on at once, and every isready before it is answered.
TEST(Uci, StopBehindABacklogEndsTheSearchAtOnce) {
    TEngineProcess engine;
    engine.Send("go infinite");
    usleep(100 * 1000);
    std::string backlog;
    for (int i = 0; i < 3000; ++i) backlog += i % 3 == 0 ? "isready\n" : "position startpos moves e2e4\n";
    engine.SendRaw(backlog + "stop\n");
    std::vector<std::string> seen;
    ASSERT_FALSE(engine.WaitFor("bestmove", 10000, &seen).empty());
    int ready = 0;
    for (const std::string& line : seen) ready += line == "readyok";
    EXPECT_EQ(ready, 1000);
    // the positions came during the search and were dropped
    EXPECT_EQ(FenOf(engine), START_WRITTEN);
}

TEST(Uci, QuitEndsTheProgramDuringASearch) {
    for (const char* quit : {"quit", "Q", "  QuIt  "}) {
        TEngineProcess engine;
        engine.Send("go infinite");
        usleep(100 * 1000);
        engine.Send(quit);
        EXPECT_EQ(engine.WaitExit(2000), 0) << quit;
        EXPECT_EQ(engine.RestOfOutput().find("bestmove"), std::string::npos) << quit;
    }
}

TEST(Uci, QuitFromTheMainLoopOnlyOnTheBareWord) {
    TEngineProcess engine;
    engine.Send("quit now");
    engine.Send("q please");
    EXPECT_TRUE(engine.OutputUntilReady().empty());
    engine.Send("QUIT");
    EXPECT_EQ(engine.WaitExit(2000), 0);
}

TEST(Uci, EndOfInputEndsTheProgram) {
    {
        // a last line without a line end is still carried out
        TEngineProcess engine;
        engine.SendRaw("position startpos moves e2e4\nfen");
        engine.CloseInput();
        EXPECT_EQ(engine.WaitFor("FEN"),
                  "FEN of current position: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0");
        EXPECT_EQ(engine.WaitExit(2000), 0);
    }
    // nobody is left to wait for a search once the input has gone: whatever its limits, it ends at once
    for (const char* go : {"go depth 60", "go movetime 30000", "go wtime 600000 btime 600000 movestogo 1",
                           "go nodes 2000000000", "go infinite"}) {
        TEngineProcess engine;
        engine.Send("position startpos");
        engine.Send(go);
        usleep(100 * 1000);
        engine.CloseInput();
        EXPECT_EQ(engine.WaitExit(3000), 0) << go;
    }
}

TEST(Uci, InputFromAFileRunsToItsEnd) {
    const std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/commands.txt";
    std::ofstream(path) << "position startpos moves d2d4 d7d5\r\nfen\r\ngo depth 2\r\nisready";
    TEngineProcess engine("", path);
    EXPECT_EQ(engine.WaitFor("FEN"),
              "FEN of current position: rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq d6 0 0");
    EXPECT_FALSE(engine.WaitFor("bestmove").empty());
    EXPECT_EQ(engine.WaitFor("readyok"), "readyok");
    EXPECT_EQ(engine.WaitExit(2000), 0);
    std::filesystem::remove_all(dir);
}

// A CR LF line end whose LF comes in a later read is still one line end: a prompt must not take that
// LF for an empty answer (which would abort the dialogue).
TEST(Uci, CrLfSplitAcrossReadsEndsOneLine) {
    const std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/real.epd") << "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ;D1 20\n";
    TEngineProcess engine(dir);
    for (const char* piece : {"perftsuite\r", "\nreal\r", "\n1\r", "\nisready\r"}) {
        engine.SendRaw(piece);
        usleep(150 * 1000);
    }
    engine.SendRaw("\n");
    std::vector<std::string> seen;
    EXPECT_FALSE(engine.WaitFor("readyok", 10000, &seen).empty());
    bool counted = false;
    for (const std::string& line : seen)
        counted = counted || line.find("1 positions analyzed, 1 counted exactly.") != std::string::npos;
    EXPECT_TRUE(counted);
    std::filesystem::remove_all(dir);
}

// An interface may hand over a non-blocking output pipe: while it is full the engine must wait, not drop lines.
TEST(Uci, FullNonBlockingOutputLosesNoLine) {
    TEngineProcess engine("", "", true);
    std::string commands;
    for (int i = 0; i < 300; ++i) commands += "list\n";
    engine.SendRaw(commands + "isready\n");
    usleep(1000 * 1000);  // nobody reads for a while: the pipe fills up
    std::vector<std::string> seen;
    EXPECT_FALSE(engine.WaitFor("readyok", 10000, &seen).empty());
    int listings = 0;
    for (const std::string& line : seen) listings += line == "Legal moves:";
    EXPECT_EQ(listings, 300);
}

TEST(Uci, SettingsFileInTheWorkingDirectory) {
    struct Case {
        std::string ini;
        std::vector<std::string> messages;
        const char* hashDefault;
        const char* overheadDefault;
    };
    const Case cases[] = {
        {"HASH_SIZE=100\n", {}, "64", "1"},
        {"  hash_size = 32  \r\n# MOVE_OVERHEAD=7\n\nMove_Overhead=  20\n", {}, "32", "20"},
        {"HASH_SIZE=8193\nHASH_SIZE=15\nMOVE_OVERHEAD=1001\n", {}, "128", "1"},
        {"MOVE_OVERHEAD=\nHASH_SIZE=\n",
         {"Illegal ini null value for setting MOVE_OVERHEAD", "Illegal ini null value for setting HASH_SIZE"},
         "128",
         "0"},
        {"HASH_SIZE\nmove_overhead = 30 # ms\n", {"Illegal ini null value for setting HASH_SIZE"}, "128", "0"},
        {"HASH_SIZE=64\nHASH_SIZE=16\nUNKNOWN_KEY=5\n", {}, "16", "1"},
        // an editor's byte-order mark does not hide the first key
        {"\xEF\xBB\xBFHASH_SIZE=32\nMOVE_OVERHEAD=20\n", {}, "32", "20"},
        // only the first 64 KB are read
        {"HASH_SIZE=32\n#" + std::string(70000, '.') + "\nMOVE_OVERHEAD=20\n",
         {"info string only the first 65536 bytes of Torvex.ini are read"},
         "32",
         "1"},
        // a key echoed in a message has its control bytes replaced
        {"K\x1b[2JEY=\n", {"Illegal ini null value for setting K?[2JEY"}, "128", "1"},
    };
    for (const Case& c : cases) {
        const std::string dir = MakeTempDir();
        ASSERT_FALSE(dir.empty());
        std::ofstream(dir + "/Torvex.ini") << c.ini;
        TEngineProcess engine(dir);
        engine.Send("uci");
        std::vector<std::string> lines;
        ASSERT_FALSE(engine.WaitFor("uciok", 5000, &lines).empty()) << c.ini;
        // the messages come first, then the handshake
        const size_t first = c.messages.size();
        ASSERT_GE(lines.size(), first + 5) << c.ini;
        EXPECT_EQ(lines[first].rfind("id name ", 0), 0u) << c.ini;
        for (size_t i = 0; i < first; ++i) EXPECT_EQ(lines[i], c.messages[i]) << c.ini;
        EXPECT_EQ(lines[first + 2],
                  std::string("option name Hash type spin default ") + c.hashDefault + " min 16 max 8192")
            << c.ini;
        EXPECT_EQ(lines[first + 3],
                  std::string("option name MoveOverhead type spin default ") + c.overheadDefault + " min 0 max 1000")
            << c.ini;
        std::filesystem::remove_all(dir);
    }
}

// A settings file that is no regular file (a FIFO, a device, a directory) must not hold up start-up.
TEST(Uci, SettingsFileThatIsNoRegularFileIsNotRead) {
    for (const char* kind : {"fifo", "/dev/zero", "/dev/urandom", "directory"}) {
        const std::string dir = MakeTempDir();
        ASSERT_FALSE(dir.empty());
        const std::string ini = dir + "/Torvex.ini";
        if (std::string(kind) == "fifo") ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
        else if (std::string(kind) == "directory") std::filesystem::create_directory(ini);
        else std::filesystem::create_symlink(kind, ini);
        TEngineProcess engine(dir);
        engine.Send("uci");
        std::vector<std::string> lines;
        ASSERT_FALSE(engine.WaitFor("uciok", 5000, &lines).empty()) << kind;
        EXPECT_EQ(lines[0], "info string Torvex.ini is not a regular file and is not read") << kind;
        EXPECT_EQ(lines[3], "option name Hash type spin default 128 min 16 max 8192") << kind;
        std::filesystem::remove_all(dir);
    }
}

// Text echoed from the input keeps no control bytes or broken UTF-8 that a terminal would act on.
TEST(Uci, EchoedInputIsMadePrintable) {
    const std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    TEngineProcess engine(dir);
    engine.SendRaw(std::string("setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/\x1bNBQKBNR w \x1b[2J\0\xff\n", 62));
    EXPECT_EQ(engine.OutputUntilReady(),
              std::vector<std::string>{"info setboard error Illegal character \"?\" in board definition in FEN "
                                       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/?NBQKBNR w ?[2J??"});
    engine.Send("perftsuite");
    engine.SendRaw(std::string("a\x1b]0;x\x07\xc3\n\n", 11));
    std::vector<std::string> seen;
    EXPECT_FALSE(engine.WaitFor("Error: file", 5000, &seen).empty());
    EXPECT_EQ(seen.back(), "Error: file \"A?]0;X??.epd\" not found.");
    std::filesystem::remove_all(dir);
}

TEST(Uci, HelpTexts) {
    TEngineProcess engine;
    engine.Send("help go");
    const std::vector<std::string> go = engine.OutputUntilReady();
    const std::vector<std::string> expectedGo = {
        "GO COMMAND",
        "go [infinite]: infinite analysis",
        "go depth <depth>: analyze until the given root depth is reached",
        "go movetime <msecs>: analyze for the specified time",
        "go nodes <nodes>: analyze the specified number of nodes (approximate)",
    };
    EXPECT_EQ(go, expectedGo);
    for (const char* help : {"help", "h", "?", "HELP"}) {
        engine.Send(help);
        const std::vector<std::string> lines = engine.OutputUntilReady();
        ASSERT_GE(lines.size(), 40u) << help;
        // the logo and banner come first, in console text (CR LF); the command list after them (LF)
        EXPECT_EQ(lines[0], "\r") << help;
        EXPECT_NE(lines[22].find("Torvex dev_20251228a compiled at "), std::string::npos) << help;
        EXPECT_EQ(lines[lines.size() - 23], "COMMANDS") << help;
        EXPECT_EQ(lines[lines.size() - 22], "be[nch]: analyze some test positions at fixed depths");
        EXPECT_EQ(lines[lines.size() - 13], "m[ove] [secs]: play a move after thinking for <secs> seconds,");
        EXPECT_EQ(lines[lines.size() - 12], " default 5 secs; a new value becomes the new def.");
        EXPECT_EQ(lines.back(), "...or enter your move ");
    }
}

TEST(Uci, BoardDisplayAndMoveListing) {
    TEngineProcess engine;
    engine.Send("b");
    const std::vector<std::string> board = engine.OutputUntilReady();
    ASSERT_EQ(board.size(), 13u);
    // a pipe gets no colour sequences: glyph and blank per square, CR LF per rank
    EXPECT_EQ(board[0], "\u265C \u265E \u265D \u265B \u265A \u265D \u265E \u265C \r");
    EXPECT_EQ(board[3], "                \r");
    EXPECT_EQ(board[7], "\u2656 \u2658 \u2657 \u2655 \u2654 \u2657 \u2658 \u2656 \r");
    EXPECT_EQ(board[8], "Stats\r");
    EXPECT_EQ(board[9], "Ply 2\r");
    EXPECT_EQ(board[10].rfind("Static Eval ", 0), 0u);
    EXPECT_EQ(board[11], "Hash 128 MB\r");
    EXPECT_EQ(board[12], "Hash Full 100%");

    engine.Send("list");
    const std::vector<std::string> list = engine.OutputUntilReady();
    ASSERT_EQ(list.size(), 21u);
    EXPECT_EQ(list[0], "Legal moves:");
    EXPECT_EQ(list[1].rfind("1. ", 0), 0u);
    engine.Send("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    engine.Send("l");
    EXPECT_EQ(engine.OutputUntilReady(), (std::vector<std::string>{"Legal moves:", "No moves"}));
}

TEST(Uci, EvalCommandShowsTheTermsOrWhyThereAreNone) {
    TEngineProcess engine;
    engine.Send("eval");
    const std::vector<std::string> start = engine.OutputUntilReady();
    ASSERT_GE(start.size(), 22u);
    EXPECT_EQ(start[0].rfind("Term ", 0), 0u);
    EXPECT_EQ(start[3].rfind("Material      |", 0), 0u);
    EXPECT_EQ(start[16], "--------------+---------------+---------------+---------------");
    // the start position is even: the score is the tempo bonus
    EXPECT_NE(std::find(start.begin(), start.end(), "Hand-made evaluation +28 (cp +6), White to move"), start.end());
    EXPECT_EQ(std::count_if(start.begin(), start.end(), [](const std::string& l) { return l.find("Network") == 0; }),
              0);
    EXPECT_EQ(start.back().rfind("WDL estimate of the static evaluation (per mille, side to move): win ", 0), 0u);
    engine.Send("setoption name Use NNUE value true");
    engine.Send("eval");
    const std::vector<std::string> network = engine.OutputUntilReady();
    EXPECT_EQ(std::count_if(network.begin(), network.end(),
                            [](const std::string& l) { return l.rfind("Network output ", 0) == 0; }),
              1);
    const std::pair<const char*, const char*> none[] = {
        {"position startpos moves e2e4 f7f6 d2d4 g7g5 d1h5", "No evaluation: the side to move is checkmated"},
        {"position startpos moves e2e4 f7f6 d1h5", "No evaluation: the side to move is in check"},
        {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "No evaluation: the side to move is stalemated"},
    };
    for (const auto& [position, answer] : none) {
        engine.Send(position);
        engine.Send("eval");
        const std::vector<std::string> lines = engine.OutputUntilReady();
        ASSERT_EQ(lines.size(), 1u) << position;
        EXPECT_EQ(lines[0].rfind(answer, 0), 0u) << position;
    }
}

// Bad input of every kind: no crash, no hang, no output (except a bad FEN's report), position intact.
TEST(Uci, MalformedInputIsHarmless) {
    struct Case {
        std::string command;
        bool reportsFenError;
        std::string fenAfter;  // "" = the start position after "position startpos moves e2e4"
    };
    const std::string afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0";
    const Case cases[] = {
        {"xyzzy plugh", false, afterE4},
        {"go depth 0", false, afterE4},
        {"go depth -3", false, afterE4},
        {"go depth many", false, afterE4},
        {"go nodes 0", false, afterE4},
        {"go nodes -5", false, afterE4},
        {"setoption", false, afterE4},
        {"setoption name", false, afterE4},
        {"setoption name Hash value", false, afterE4},
        {"setoption name Threads value 4", false, afterE4},
        {"position fen", false, afterE4},
        {"position startpos moves e2e4 zz9 e7e5", false, afterE4},
        {"position startpos moves e7e5 e2e4", false, START_WRITTEN},
        {"position startpos moves e2e5", false, START_WRITTEN},
        {"position fen garbage", true, START_WRITTEN},
        {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", true, START_WRITTEN},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4 moves", false, afterE4},
        {"setboard", false, afterE4},
        {"setboard    ", false, afterE4},
        {"s rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", true, START_WRITTEN},
        {"perft", false, afterE4},
        {"p -1", false, afterE4},
        {"d abc", false, afterE4},
        {"ponderhit", false, afterE4},
        {"debug on", false, afterE4},
        {"stop", false, afterE4},
        {"e4e5e6", false, afterE4},
        {std::string(20000, 'x'), false, afterE4},
        {"position startpos moves " + std::string(9000, 'e'), false, START_WRITTEN},
        {"\x01\x02\x7f\xff\xfe", false, afterE4},
        {"\xe2\x99\x94 \xe2\x99\x94", false, afterE4},
    };
    for (const Case& c : cases) {
        TEngineProcess engine;
        engine.Send("position startpos moves e2e4");
        engine.Send(c.command);
        const std::vector<std::string> out = engine.OutputUntilReady(10000);
        const std::string label = c.command.substr(0, 60);
        if (c.reportsFenError) {
            ASSERT_FALSE(out.empty()) << label;
            EXPECT_EQ(out[0].rfind("info setboard error ", 0), 0u) << label << " -> " << out[0];
        } else if (c.command.rfind("perft", 0) != 0 && c.command.rfind("p ", 0) != 0 && c.command.rfind("d ", 0) != 0) {
            EXPECT_TRUE(out.empty()) << label << " -> " << out[0];
        }
        EXPECT_EQ(FenOf(engine), c.fenAfter) << label;
        engine.Send("quit");
        EXPECT_EQ(engine.WaitExit(5000), 0) << label;
    }
}
