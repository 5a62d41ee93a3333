// Input lines as an interface sends them: lines of any length are read whole, and an over-long line
// is dropped whole, so that no piece of a line ever runs as a command of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineProcess.h"

namespace {

std::string Repeat(const std::string& text, size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

std::string FenOf(TEngineProcess& engine) {
    engine.Send("fen");
    const std::string line = engine.WaitFor("FEN of current position: ");
    return line.empty() ? "<no fen>" : line.substr(25);
}

TEST(InputLines, LongLinesAreReadWhole) {
    struct {
        const char* Name;
        std::string Line;
        const char* Fen;
    } cases[] = {
        // 1,701 plies of knight moves: the last one leaves the knight on f3 with black to move
        {"long game", "position startpos moves " + Repeat("g1f3 g8f6 f3g1 f6g8 ", 425) + "g1f3",
         "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq - 1701 0"},
        // blanks beyond 8,192 bytes between the position and its moves
        {"padded", "position startpos" + std::string(8200, ' ') + "moves e2e4",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0"},
        {"padded with CR LF", "position startpos" + std::string(70000, ' ') + "moves d2d4\r",
         "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 0"},
    };
    for (const auto& c : cases) {
        TEngineProcess engine;
        ASSERT_TRUE(engine.Started());
        engine.Send(c.Line);
        EXPECT_EQ(FenOf(engine), c.Fen) << c.Name;
        EXPECT_EQ(engine.OutputUntilReady(), std::vector<std::string>{}) << c.Name;
    }
}

TEST(InputLines, AnOverlongLineIsDroppedWholeWithANote) {
    const std::string note = "info string input line longer than 1048576 bytes ignored";
    struct {
        const char* Name;
        std::string Text;  // sent after "position startpos moves e2e4"
    } cases[] = {
        // every piece of it would be a command: isready, a move, a position
        {"commands in it", "isready" + std::string(9000, ' ') + Repeat("e7e5 position startpos ", 50000) + "\n"},
        {"its end in a later write", "isready" + std::string((1 << 20) + 10, ' ')},
        {"just over the cap", std::string((1 << 20) + 1, 'x') + "\r\n"},
    };
    for (const auto& c : cases) {
        TEngineProcess engine;
        ASSERT_TRUE(engine.Started());
        engine.Send("position startpos moves e2e4");
        engine.SendRaw(c.Text);
        if (c.Text.back() != '\n') engine.SendRaw(" d2d4\n");
        EXPECT_EQ(engine.OutputUntilReady(), std::vector<std::string>{note}) << c.Name;
        EXPECT_EQ(FenOf(engine), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0") << c.Name;
    }
    // a line of exactly the cap is still read
    TEngineProcess engine;
    engine.Send("position startpos" + std::string((1 << 20) - 27, ' ') + "moves e2e4");
    EXPECT_EQ(engine.OutputUntilReady(), std::vector<std::string>{});
    EXPECT_EQ(FenOf(engine), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0");
}

}  // namespace
