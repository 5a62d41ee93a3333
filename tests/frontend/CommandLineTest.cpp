// Command-line arguments that are not a tool are commands of the command loop, carried out in order before
// standard input, each to its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineProcess.h"

namespace {

bool HasLineStarting(const TEngineRun& run, const std::string& prefix) {
    for (const std::string& line : run.Lines)
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace

TEST(CommandLine, CommandsRunInOrderAndASearchReachesItsLimitAtTheEndOfInput) {
    // The closed input would end a search at once; the commands after it wait for its depth instead.
    const TEngineRun run = RunEngineWithArgs({"position startpos moves e2e4", "go depth 7", "fen", "quit", "isready"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(HasLineStarting(run, "info depth 7 "));
    EXPECT_TRUE(HasLineStarting(run, "bestmove "));
    EXPECT_TRUE(HasLineStarting(run, "FEN of current position: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b"));
    EXPECT_FALSE(HasLineStarting(run, "readyok")) << "nothing after quit runs";
}

TEST(CommandLine, ASearchWaitingForStopEndsAtTheEndOfInput) {
    const TEngineRun run = RunEngineWithArgs({"go infinite"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(HasLineStarting(run, "bestmove "));
}

TEST(CommandLine, StandardInputFollowsTheCommands) {
    TEngineProcess engine("", "", false, 0, {"position startpos moves d2d4", "isready"});
    ASSERT_TRUE(engine.Started());
    EXPECT_EQ(engine.WaitFor("readyok"), "readyok");
    engine.Send("fen");
    EXPECT_EQ(
        engine.WaitFor("FEN of").rfind("FEN of current position: rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b", 0),
        0u);
    engine.Send("quit");
    EXPECT_EQ(engine.WaitExit(), 0);
}
