// pgn2data: the scored games of match runners read into training records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSetup.h"
#include "frontend/GameRecord.h"
#include "search/UnitSearch.h"
#include "tools/DataFormat.h"
#include "tools/PgnData.h"

namespace {

namespace fs = std::filesystem;

// Checks the path from PGN text to stored records in three stages. CommentCentipawns is tried on
// single strings; then the fixture's games are read by ReadPgnGame and handed to GameRecords,
// which appends records and adds to counts; last, the engine binary runs as its own process and
// its output file is opened again. The in-process record test sets positions in the engine's
// global game, so the fixture class initialises the engine once and restores the start position
// after each test.
const std::string FIXTURE = std::string(TORVEX_DATA_DIR) + "/scored-games.pgn";

// One game object serves every call, so ReadPgnGame has to clear what the previous game left.
// Callers assert four games before indexing, which turns an unreadable fixture into a plain
// failure.
std::vector<TPgnGame> ReadFixture() {
    std::ifstream in(FIXTURE);
    std::vector<TPgnGame> games;
    for (TPgnGame game; ReadPgnGame(in, game);) games.push_back(game);
    return games;
}

class PgnData : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { InitEngineForTests(); }
    void TearDown() override { SetupPosition(StartFen, false); }
};

TEST_F(PgnData, ScoreComments) {
    struct Case {
        const char* comment;
        bool score;
        int32_t centipawns;
    };
    // Digits past the second decimal are cut, not rounded: "-12.345/9" gives -1234. One decimal
    // counts as tenths, so "+0.5" is 50. A digit is required on both sides of the point, and mate
    // scores count as no score.
    for (const Case& c : {Case{"+0.35/12 0.201s", true, 35}, Case{"-1.20/8 0.050s", true, -120},
                          Case{"0.00/1", true, 0}, Case{"+0.5/3 0.1s", true, 50}, Case{"-12.345/9", true, -1234},
                          Case{"+1.23", true, 123}, Case{"+M5/20 0.100s", false, 0}, Case{"-M3/9", false, 0},
                          Case{"book", false, 0}, Case{"n/a 0.100s", false, 0}, Case{"+.5/3", false, 0},
                          Case{"+1./3", false, 0}, Case{"White mates", false, 0}, Case{"", false, 0}}) {
        // No case expects 7777, so a call that returns true without storing a score is caught.
        int32_t cp = 7777;
        EXPECT_EQ(CommentCentipawns(c.comment, cp), c.score) << c.comment;
        if (c.score) {
            EXPECT_EQ(cp, c.centipawns) << c.comment;
        }
    }
}

TEST_F(PgnData, ReadsTagsMovesAndTheCommentAfterEachMove) {
    const std::vector<TPgnGame> games = ReadFixture();
    ASSERT_EQ(games.size(), 4u);
    EXPECT_EQ(games[0].Result, "1-0");
    EXPECT_EQ(games[0].Fen, "");
    ASSERT_EQ(games[0].Moves.size(), 19u) << "the variation and the NAG are no moves";
    EXPECT_EQ(games[0].Moves[10].San, "d4");
    EXPECT_EQ(games[0].Moves[10].Comment, "+0.45/12 0.100s");
    EXPECT_EQ(games[0].Moves[18].San, "Nc3") << "a move number run into its move";
    EXPECT_EQ(games[0].Moves[18].Comment, "+M9/30 0.100s") << "the first comment after a move is its own";
    EXPECT_EQ(games[1].Fen, "4k3/P7/8/8/8/8/8/4K2R b K - 0 40");
    EXPECT_EQ(games[1].Moves.size(), 7u);
    EXPECT_EQ(games[3].Result, "*");
}

TEST_F(PgnData, QuietScoredPositionsBecomeRecordsInInternalUnits) {
    const std::vector<TPgnGame> games = ReadFixture();
    ASSERT_EQ(games.size(), 4u);
    std::vector<TDataRecord> records;
    TPgnCounts counts;
    std::string error;
    ASSERT_TRUE(GameRecords(games[0], records, counts, error)) << error;
    // Each of the 19 moves falls under one count: 9 + 6 + 4 = 19.
    EXPECT_EQ(counts.Records, 9u);
    EXPECT_EQ(counts.NotQuiet, 6u);
    EXPECT_EQ(counts.Unscored, 4u);
    ASSERT_TRUE(GameRecords(games[1], records, counts, error)) << error;
    // Counts and records carry on from the first game: the second adds 13 - 9 = 4 records and 9 -
    // 6 = 3 moves that are not quiet, together its 7 moves.
    EXPECT_EQ(counts.Records, 13u);
    EXPECT_EQ(counts.NotQuiet, 9u) << "the promotion and two replies to check";
    ASSERT_EQ(records.size(), 13u);

    // Each record: its ply, the side to move, the game's result, and a score that the engine shows in that
    // position as the comment's centipawns (the mover's, which is the side to move's).
    struct Expected {
        int ply;
        int side;
        int result;
        int32_t centipawns;
    };
    // Ply counts from the game's own first position, not from the FEN's move number: the second
    // game starts with Black to move at move 40, yet its first record has ply 0 and side 1.
    const Expected expected[] = {
        {2, 0, RESULT_WHITE_WINS, 30},  {3, 1, RESULT_WHITE_WINS, -25},  {4, 0, RESULT_WHITE_WINS, 35},
        {5, 1, RESULT_WHITE_WINS, -30}, {8, 0, RESULT_WHITE_WINS, 20},   {9, 1, RESULT_WHITE_WINS, -30},
        {10, 0, RESULT_WHITE_WINS, 45}, {13, 1, RESULT_WHITE_WINS, -45}, {14, 0, RESULT_WHITE_WINS, 40},
        {0, 1, RESULT_DRAW, 10},        {2, 1, RESULT_DRAW, -950},       {3, 0, RESULT_DRAW, 960},
        {5, 0, RESULT_DRAW, 1000}};
    for (size_t i = 0; i < records.size(); ++i) {
        const TDataRecord& r = records[i];
        EXPECT_EQ(r.Ply, expected[i].ply) << i;
        EXPECT_EQ(r.SideToMove, expected[i].side) << i;
        EXPECT_EQ(r.Result, expected[i].result) << i;
        // This must come before the checks below, which read the position from the global game;
        // DisplayScore needs it to convert the score.
        ASSERT_TRUE(SetupPosition(RecordToFen(r), false)) << i;
        EXPECT_EQ(Game().Position.Checkers, 0u) << i;
        // One centipawn of slack allows for rounding on the way to internal units and back.
        EXPECT_LE(std::abs(DisplayScore(Game().Position, r.Score) - expected[i].centipawns), 1) << i << " " << r.Score;
        std::string recordError;
        EXPECT_TRUE(CheckDataRecord(r, recordError)) << recordError;
    }
    EXPECT_EQ(records[9].Rule50, 0);
    // The first 56 characters end after the en passant field, so the move counters are not
    // compared. That field is "-" although e7e5 was just played, as no white pawn could capture.
    EXPECT_EQ(RecordToFen(records[0]).substr(0, 56), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -");
}

TEST_F(PgnData, GamesWithAnIllegalMoveOrNoResultGiveNothing) {
    const std::vector<TPgnGame> games = ReadFixture();
    ASSERT_EQ(games.size(), 4u);
    // Game 3 is the one whose result is "*". Records and counts start fresh for each game, so
    // anything kept from a rejected game would show.
    for (size_t g : {2u, 3u}) {
        std::vector<TDataRecord> records;
        TPgnCounts counts;
        std::string error;
        EXPECT_FALSE(GameRecords(games[g], records, counts, error)) << g;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(records.empty());
        EXPECT_EQ(counts.Records, 0u);
    }
}

TEST(PgnDataRun, WritesAFileWithThePgnHeaderAndAppendsToIt) {
    const fs::path path = fs::temp_directory_path() / ("torvex_pgn2data_" + std::to_string(getpid()) + ".bin");
    // The command appends to an existing file, so a leftover one would spoil the count below.
    fs::remove(path);
    const std::string command =
        std::string("'") + TORVEX_BINARY + "' pgn2data --out '" + path.string() + "' '" + FIXTURE + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(std::system(command.c_str()), 0);
    TDataFile file;
    std::string error;
    ASSERT_TRUE(OpenDataFile(path.string(), file, error)) << error;
    EXPECT_EQ(file.Header.Source, DATA_SOURCE_PGN);
    // Two runs of 13 records each. The fixture's two rejected games add nothing and do not make
    // the command fail.
    EXPECT_EQ(file.Records, 26u);
    CloseDataFile(file);
    fs::remove(path);
    const std::string missing = std::string("'") + TORVEX_BINARY + "' pgn2data --out '" + path.string() +
                                "' /no/such/games.pgn >/dev/null 2>&1";
    EXPECT_NE(std::system(missing.c_str()), 0);
    fs::remove(path);
}

}  // namespace
