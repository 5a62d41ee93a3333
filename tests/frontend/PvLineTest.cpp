// The line an info line shows: a line that stops before the mate it reports is completed from the table,
// with legal moves only, up to the mate.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "EngineProcess.h"
#include "ProtocolMove.h"
#include "board/UnitMoves.h"

#include "frontend/GameRecord.h"

namespace {

TEST(PvLine, MateLinesReachTheMate) {
    struct {
        const char* Fen;
        int Plies;  // of the mating line
    } cases[] = {
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 3},
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", 1},
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1},
        {"7k/8/6K1/8/8/8/8/R7 b - - 0 1", 2},  // mated in one: the line has the reply and the mate
    };
    for (const auto& c : cases) {
        TEngineProcess engine;
        engine.Send(std::string("position fen ") + c.Fen);
        engine.Send("go depth 8");
        std::vector<std::string> seen;
        ASSERT_FALSE(engine.WaitFor("bestmove", 20000, &seen).empty()) << c.Fen;
        int mateLines = 0;
        for (const std::string& line : seen) {
            const size_t at = line.find(" pv ");
            if (line.rfind("info depth", 0) != 0 || at == std::string::npos) continue;
            // every move of every line shown is legal where it stands
            ASSERT_TRUE(SetupPosition(c.Fen, false));
            std::istringstream moves(line.substr(at + 4));
            int plies = 0;
            for (std::string move; moves >> move; ++plies) ASSERT_TRUE(PlayProtocolMove(move)) << line;
            if (line.find(" score mate ") == std::string::npos) continue;
            ++mateLines;
            EXPECT_EQ(plies, c.Plies) << line;
            TMoveList list;
            EXPECT_EQ(Game().GenerateLegal(0, list), 0) << line;
            EXPECT_NE(Game().Position.Checkers, 0u) << line;
        }
        EXPECT_GT(mateLines, 0) << c.Fen;
    }
    SetupPosition(StartFen, false);
}

}  // namespace
