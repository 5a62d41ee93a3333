// Training data: the record layout, the end-of-game rules of self-play and a short generation run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSetup.h"
#include "tools/DataGen.h"
#include "tools/GameRules.h"

namespace {

namespace fs = std::filesystem;

class DataGen : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { InitEngineForTests(); }
    void TearDown() override { SetFen(StartFen, false); }
};

TEST_F(DataGen, RecordsGiveBackTheirPosition) {
    // full-move numbers follow from the stored ply: ply 2k or 2k+1 is move k + 1
    const struct {
        const char* Fen;
        int Ply;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b Kq - 7 20", 39},
        {"8/8/4k3/8/8/4K3/8/8 w - - 99 61", 120},
        // 32 pieces with every square of the first two and last two ranks taken, black pieces high codes
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b Q - 3 2", 3},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetFen(c.Fen, false)) << c.Fen;
        TDataRecord r = EncodePosition();
        r.Ply = static_cast<uint16_t>(c.Ply);
        EXPECT_EQ(RecordToFen(r), c.Fen);
        int board[64];
        DecodeBoard(r, board);
        for (int sq = 0; sq < 64; ++sq) EXPECT_EQ(board[sq], Position.Board[sq]) << c.Fen << " " << sq;
    }
}

TEST_F(DataGen, InsufficientMaterial) {
    const struct {
        const char* Fen;
        bool Draw;
    } cases[] = {
        {"8/8/4k3/8/8/4K3/8/8 w - - 0 1", true},
        {"8/8/4k3/8/8/4K3/8/6N1 w - - 0 1", true},
        {"8/8/4k3/8/8/4K3/8/5b2 w - - 0 1", true},
        {"8/8/4k3/8/8/2B1K3/8/6b1 w - - 0 1", true},  // c3 and g1: both bishops on dark squares
        {"8/8/4k3/8/8/4K3/8/5bB1 w - - 0 1", false},  // bishops on both colours
        {"8/8/4k3/8/8/4K3/8/5nN1 w - - 0 1", false},
        {"8/8/4k3/8/8/4K3/4P3/8 w - - 0 1", false},
        {"8/8/4k3/8/8/4K3/8/4R3 w - - 0 1", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetFen(c.Fen, false)) << c.Fen;
        EXPECT_EQ(InsufficientMaterial(), c.Draw) << c.Fen;
    }
}

// Plays moves given in coordinates (scores for RecordScoreAndMove, or NO_REPORT for unscored plies).
int PlayLine(TGameRules& game, const std::vector<const char*>& moves, int score) {
    int verdict = GAME_GOES_ON;
    for (const char* text : moves) {
        TMoveList list;
        const int n = GenerateLegal(0, list);
        TMove move = 0;
        for (int i = 0; i < n; ++i)
            if (SquareName(MoveFrom(EntryMove(list.Entries[i]))) + SquareName(MoveTo(EntryMove(list.Entries[i]))) ==
                text)
                move = EntryMove(list.Entries[i]);
        EXPECT_NE(move, 0u) << text;
        verdict = RecordScoreAndMove(game, score, move);
    }
    return verdict;
}

TEST_F(DataGen, GamesEndByTheRules) {
    TGameRules game;
    // fool's mate: Black wins
    ASSERT_TRUE(SetFen(StartFen, false));
    StartGameRules(game);
    EXPECT_EQ(PlayLine(game, {"f2f3", "e7e5", "g2g4"}, 0), GAME_GOES_ON);
    EXPECT_EQ(PlayLine(game, {"d8h4"}, 0), RESULT_BLACK_WINS);

    // knights out and back twice: the start position for the third time
    ASSERT_TRUE(SetFen(StartFen, false));
    StartGameRules(game);
    EXPECT_EQ(PlayLine(game, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"}, 50), GAME_GOES_ON);
    EXPECT_EQ(PlayLine(game, {"f6g8"}, 50), RESULT_DRAW);

    // the hundredth reversible ply draws
    ASSERT_TRUE(SetFen("7k/8/8/8/8/8/8/R6K w - - 99 80", false));
    StartGameRules(game);
    EXPECT_EQ(PlayLine(game, {"a1a2"}, 500), RESULT_DRAW);

    // stalemate
    ASSERT_TRUE(SetFen("7k/8/5K2/6Q1/8/8/8/8 w - - 0 1", false));
    StartGameRules(game);
    EXPECT_EQ(PlayLine(game, {"g5g6"}, 500), RESULT_DRAW);
}

TEST_F(DataGen, AdjudicationFollowsTheReportedScores) {
    TGameRules game;
    // Black reports that it is lost, White that it wins: after five moves each Black resigns
    ASSERT_TRUE(SetFen("7k/6pp/8/8/8/8/6PP/R6K w - - 0 1", false));
    StartGameRules(game);
    const std::vector<const char*> line = {"a1b1", "h8g8", "b1c1", "g8h8", "c1d1", "h8g8", "d1e1", "g8h8", "e1f1"};
    for (size_t i = 0; i < line.size(); ++i)
        EXPECT_EQ(PlayLine(game, {line[i]}, i % 2 == 0 ? 20000 : -20000), GAME_GOES_ON) << i;
    EXPECT_EQ(PlayLine(game, {"h8g8"}, -20000), RESULT_WHITE_WINS);

    // a draw is adjudicated only after 80 plies, then on eight quiet scores in a row
    ASSERT_TRUE(SetFen("7k/6pp/8/8/8/8/6PP/R6K w - - 0 1", false));
    StartGameRules(game);
    game.Ply = 72;
    game.Reported.assign(72, NO_REPORT);
    const std::vector<const char*> quiet = {"a1b1", "h8g8", "b1c1", "g8f8", "c1d1", "f8e8", "d1e1", "e8d8"};
    EXPECT_EQ(PlayLine(game, {quiet.begin(), quiet.end() - 1}, 0), GAME_GOES_ON);
    EXPECT_EQ(PlayLine(game, {quiet.back()}, 0), RESULT_DRAW);
}

TEST(DataGenRun, WritesQuietPositionsOfWholeGames) {
    const fs::path dir = fs::temp_directory_path() / ("torvex_datagen_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string openings = std::string(TORVEX_SOURCE_DIR) + "/tests/data/openings.fen";
    const std::string command = std::string("'") + TORVEX_BINARY + "' datagen --openings '" + openings + "' --out '" +
                                dir.string() + "' --games 3 --nodes 400 --seed 5 --workers 2 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    InitEngineForTests();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<TDataRecord> records;
        TDataRecord r;
        while (in.read(reinterpret_cast<char*>(&r), sizeof(r))) records.push_back(r);
        ASSERT_FALSE(records.empty()) << entry.path();
        EXPECT_EQ(fs::file_size(entry.path()) % sizeof(TDataRecord), 0u);
        int games = 1;
        for (size_t i = 0; i < records.size(); ++i) {
            const TDataRecord& x = records[i];
            ASSERT_TRUE(SetFen(RecordToFen(x), false)) << RecordToFen(x);
            EXPECT_EQ(Position.Checkers, 0u) << RecordToFen(x);
            EXPECT_LE(x.Result, RESULT_WHITE_WINS);
            EXPECT_LT(std::abs(x.Score), 32572);
            if (i == 0) continue;
            if (x.Ply <= records[i - 1].Ply) ++games;
            else EXPECT_EQ(x.Result, records[i - 1].Result) << "one result per game";
        }
        EXPECT_EQ(games, 3) << entry.path();
    }
    EXPECT_EQ(files, 2);
    fs::remove_all(dir);
    SetFen(StartFen, false);
}

}  // namespace
