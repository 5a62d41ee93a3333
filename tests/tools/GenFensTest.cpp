// "genfens": openings for testing frameworks, asked for on the command line as a framework's worker does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSetup.h"
#include "board/UnitMoves.h"
#include "frontend/EngineProcess.h"
#include "frontend/GameRecord.h"

namespace {

// Refusals print "info string genfens: " with a colon, so the space at the end here keeps them
// from being taken for openings.
const std::string PREFIX = "info string genfens ";

// Sends the command and then quit to an engine run, and keeps what follows PREFIX in output order.
// All other output is dropped and the exit code is not looked at, so a refused request shows only
// as an empty list; callers must check the size.
std::vector<std::string> Openings(const std::string& command) {
    std::vector<std::string> fens;
    for (const std::string& line : RunEngineWithArgs({command, "quit"}).Lines)
        if (line.rfind(PREFIX, 0) == 0) fens.push_back(line.substr(PREFIX.size()));
    return fens;
}

class GenFens : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { InitEngineForTests(); }
    void TearDown() override { SetupPosition(StartFen, false); }
};

TEST_F(GenFens, ASeedNamesItsOpeningsAndEachIsAPlayablePosition) {
    const std::vector<std::string> first = Openings("genfens 12 seed 7 book None");
    ASSERT_EQ(first.size(), 12u);
    // The second list comes from a separate run, so equality has to come from the seed and not
    // from state kept between requests.
    EXPECT_EQ(Openings("genfens 12 seed 7 book None"), first);
    const std::vector<std::string> other = Openings("genfens 12 seed 8 book None");
    ASSERT_EQ(other.size(), 12u);
    EXPECT_NE(other, first);
    for (const std::string& fen : first) {
        ASSERT_TRUE(Game().ParseFen(fen).empty()) << fen;
        ASSERT_TRUE(SetupPosition(fen, false)) << fen;
        TMoveList list;
        EXPECT_GT(Game().GenerateLegal(0, list), 0) << fen;
        EXPECT_NE(fen, StartFen);
        // The space is part of the match: a move number of 10 ends in "10" and passes, while a
        // bare 0 fails.
        EXPECT_NE(fen.substr(fen.size() - 2), " 0") << "a move number from 1: " << fen;
    }
}

TEST_F(GenFens, BookOpeningsStartFromTheBook) {
    const std::vector<std::string> fens = Openings("genfens 6 seed 3 book " TORVEX_DATA_DIR "/genfens-book.epd");
    ASSERT_EQ(fens.size(), 6u);
    // Only the piece field, up to the first space, is searched, because the castling field may
    // hold q or Q as well.
    for (const std::string& fen : fens)
        EXPECT_EQ(fen.substr(0, fen.find(' ')).find_first_of("qQ"), std::string::npos) << fen;
}

TEST_F(GenFens, BadRequestsSayWhyAndTheEngineGoesOn) {
    // A file without a position (this PGN) as the book must not leave a half-built position behind.
    const std::vector<std::string> commands = {"genfens",
                                               "genfens -3 seed 1 book None",
                                               "genfens 2 seed x book None",
                                               "genfens 2 seed 1 book /no/such/book.epd",
                                               "genfens 2 seed 1 book " TORVEX_DATA_DIR "/scored-games.pgn",
                                               "fen",
                                               "isready"};
    // One run gets all the commands, so the answers to fen and isready show what the refused
    // requests before them left behind.
    const TEngineRun run = RunEngineWithArgs(commands);
    EXPECT_EQ(run.ExitCode, 0);
    int messages = 0;
    bool ready = false;
    for (const std::string& line : run.Lines) {
        EXPECT_NE(line.rfind(PREFIX, 0), 0u) << "no opening from a bad request: " << line;
        if (line.rfind("info string genfens: ", 0) == 0) ++messages;
        if (line == "readyok") ready = true;
    }
    // Five requests are bad and each owes at least one message; more are allowed.
    EXPECT_GE(messages, 5);
    EXPECT_TRUE(ready);
    EXPECT_NE(std::find(run.Lines.begin(), run.Lines.end(),
                        "FEN of current position: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0"),
              run.Lines.end());
}

}  // namespace
