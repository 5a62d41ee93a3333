// Training data: the record layout, the end-of-game rules of self-play and a short generation run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestSetup.h"
#include "frontend/GameRecord.h"
#include "tools/DataExport.h"
#include "tools/DataFormat.h"
#include "tools/DataGen.h"
#include "tools/GameRules.h"

namespace {

namespace fs = std::filesystem;

class DataGen : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { InitEngineForTests(); }
    void TearDown() override { SetupPosition(StartFen, false); }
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
        ASSERT_TRUE(SetupPosition(c.Fen, false)) << c.Fen;
        TDataRecord r = EncodePosition();
        r.Ply = static_cast<uint16_t>(c.Ply);
        EXPECT_EQ(RecordToFen(r), c.Fen);
        int board[64];
        DecodeBoard(r, board);
        for (int sq = 0; sq < 64; ++sq) EXPECT_EQ(board[sq], Game().Position.Board[sq]) << c.Fen << " " << sq;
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
        ASSERT_TRUE(SetupPosition(c.Fen, false)) << c.Fen;
        EXPECT_EQ(InsufficientMaterial(), c.Draw) << c.Fen;
    }
}

// Plays moves given in coordinates (scores for RecordScoreAndMove, or NO_REPORT for unscored plies).
int PlayLine(TGameRules& game, const std::vector<const char*>& moves, int score) {
    int verdict = GAME_GOES_ON;
    for (const char* text : moves) {
        TMoveList list;
        const int n = Game().GenerateLegal(0, list);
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
    ASSERT_TRUE(SetupPosition(StartFen, false));
    StartGameRules(game);
    EXPECT_EQ(PlayLine(game, {"f2f3", "e7e5", "g2g4"}, 0), GAME_GOES_ON);
    EXPECT_EQ(PlayLine(game, {"d8h4"}, 0), RESULT_BLACK_WINS);

    // knights out and back twice: the start position for the third time
    ASSERT_TRUE(SetupPosition(StartFen, false));
    StartGameRules(game);
    EXPECT_EQ(PlayLine(game, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"}, 50), GAME_GOES_ON);
    EXPECT_EQ(PlayLine(game, {"f6g8"}, 50), RESULT_DRAW);

    // the hundredth reversible ply draws
    ASSERT_TRUE(SetupPosition("7k/8/8/8/8/8/8/R6K w - - 99 80", false));
    StartGameRules(game);
    EXPECT_EQ(PlayLine(game, {"a1a2"}, 500), RESULT_DRAW);

    // stalemate
    ASSERT_TRUE(SetupPosition("7k/8/5K2/6Q1/8/8/8/8 w - - 0 1", false));
    StartGameRules(game);
    EXPECT_EQ(PlayLine(game, {"g5g6"}, 500), RESULT_DRAW);
}

TEST_F(DataGen, AdjudicationFollowsTheReportedScores) {
    TGameRules game;
    // Black reports that it is lost, White that it wins: after five moves each Black resigns
    ASSERT_TRUE(SetupPosition("7k/6pp/8/8/8/8/6PP/R6K w - - 0 1", false));
    StartGameRules(game);
    const std::vector<const char*> line = {"a1b1", "h8g8", "b1c1", "g8h8", "c1d1", "h8g8", "d1e1", "g8h8", "e1f1"};
    for (size_t i = 0; i < line.size(); ++i)
        EXPECT_EQ(PlayLine(game, {line[i]}, i % 2 == 0 ? 20000 : -20000), GAME_GOES_ON) << i;
    EXPECT_EQ(PlayLine(game, {"h8g8"}, -20000), RESULT_WHITE_WINS);

    // a draw is adjudicated only after 80 plies, then on eight quiet scores in a row
    ASSERT_TRUE(SetupPosition("7k/6pp/8/8/8/8/6PP/R6K w - - 0 1", false));
    StartGameRules(game);
    game.Ply = 72;
    game.Reported.assign(72, NO_REPORT);
    const std::vector<const char*> quiet = {"a1b1", "h8g8", "b1c1", "g8f8", "c1d1", "f8e8", "d1e1", "e8d8"};
    EXPECT_EQ(PlayLine(game, {quiet.begin(), quiet.end() - 1}, 0), GAME_GOES_ON);
    EXPECT_EQ(PlayLine(game, {quiet.back()}, 0), RESULT_DRAW);
}

// Runs the generator with `args` into a fresh folder below the temporary one; returns its exit code.
int RunDataGen(const fs::path& dir, const std::string& args) {
    const std::string command =
        std::string("'") + TORVEX_BINARY + "' datagen --out '" + dir.string() + "' " + args + " 2>/dev/null";
    return std::system(command.c_str());
}

fs::path FreshDir(const char* name) {
    const fs::path dir = fs::temp_directory_path() / (std::string(name) + std::to_string(getpid()));
    fs::remove_all(dir);
    return dir;
}

std::vector<TDataRecord> ReadFile(const fs::path& path) {
    std::vector<TDataRecord> records;
    std::string error;
    EXPECT_TRUE(ReadAllDataRecords(path.string(), records, error)) << error;
    return records;
}

TEST(DataGenRun, WritesQuietPositionsOfWholeGames) {
    // the output folder is made by the generator, two levels deep
    const fs::path dir = FreshDir("torvex_datagen_") / "round";
    const std::string openings = std::string(TORVEX_SOURCE_DIR) + "/tests/data/openings.fen";
    ASSERT_EQ(RunDataGen(dir, "--openings '" + openings + "' --games 3 --nodes 400 --seed 5 --workers 2"), 0);

    InitEngineForTests();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        ++files;
        const std::vector<TDataRecord> records = ReadFile(entry.path());
        ASSERT_FALSE(records.empty()) << entry.path();
        EXPECT_EQ(fs::file_size(entry.path()) % sizeof(TDataRecord), 0u);
        int games = 1;
        for (size_t i = 0; i < records.size(); ++i) {
            const TDataRecord& x = records[i];
            std::string error;
            EXPECT_TRUE(CheckDataRecord(x, error)) << error;
            ASSERT_TRUE(SetupPosition(RecordToFen(x), false)) << RecordToFen(x);
            EXPECT_EQ(Game().Position.Checkers, 0u) << RecordToFen(x);
            EXPECT_LT(std::abs(x.Score), 32572);
            if (i == 0) continue;
            if (x.Ply <= records[i - 1].Ply) ++games;
            else EXPECT_EQ(x.Result, records[i - 1].Result) << "one result per game";
        }
        EXPECT_EQ(games, 3) << entry.path();
    }
    EXPECT_EQ(files, 2);
    fs::remove_all(dir.parent_path());
    SetupPosition(StartFen, false);
}

TEST(DataGenRun, ResumesAfterAStopWithOtherGames) {
    const fs::path dir = FreshDir("torvex_datagen_resume_");
    const fs::path file = dir / "datagen-7-0.bin";
    ASSERT_EQ(RunDataGen(dir, "--games 1 --nodes 300 --seed 7"), 0);
    const std::vector<TDataRecord> first = ReadFile(file);
    ASSERT_FALSE(first.empty());
    // a stop in the middle of a write leaves part of a record: the next run cuts it off and goes on
    {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out.write("partial", 7);
    }
    ASSERT_EQ(RunDataGen(dir, "--games 1 --nodes 300 --seed 7"), 0);
    const std::vector<TDataRecord> both = ReadFile(file);
    ASSERT_GT(both.size(), first.size());
    EXPECT_EQ((fs::file_size(file) - sizeof(TDataFileHeader)) % sizeof(TDataRecord), 0u);
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(std::memcmp(&both[i], &first[i], sizeof(TDataRecord)), 0);
    // the second game is not the first one again
    EXPECT_NE(std::memcmp(&both[first.size()], &first[0], sizeof(TDataRecord)), 0);
    // a file of the other evaluation is not appended to
    EXPECT_NE(RunDataGen(dir, "--games 1 --nodes 300 --seed 7 --eval network"), 0);
    fs::remove_all(dir);
}

// The workers are threads of one process, each with its own search and table: worker 0 plays the same
// games beside two others as alone, and its neighbours play games of their own.
TEST(DataGenRun, ThreadsPlayTheGamesOfTheirSeedAsOneWorkerAlone) {
    const fs::path dir = FreshDir("torvex_datagen_threads_");
    ASSERT_EQ(RunDataGen(dir / "one", "--games 2 --nodes 300 --seed 11 --workers 1"), 0);
    ASSERT_EQ(RunDataGen(dir / "three", "--games 2 --nodes 300 --seed 11 --workers 3"), 0);
    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string alone = bytes(dir / "one" / "datagen-11-0.bin");
    ASSERT_GT(alone.size(), sizeof(TDataFileHeader));
    EXPECT_EQ(bytes(dir / "three" / "datagen-11-0.bin"), alone);
    for (const char* other : {"datagen-11-1.bin", "datagen-11-2.bin"}) {
        const std::string games = bytes(dir / "three" / other);
        EXPECT_GT(games.size(), sizeof(TDataFileHeader)) << other;
        EXPECT_NE(games.substr(sizeof(TDataFileHeader)), alone.substr(sizeof(TDataFileHeader))) << other;
    }
    fs::remove_all(dir);
}

TEST(DataGenRun, RescoreKeepsResultsAndNamesTheNewEvaluation) {
    const fs::path dir = FreshDir("torvex_rescore_");
    ASSERT_EQ(RunDataGen(dir, "--games 2 --nodes 300 --seed 3"), 0);
    const fs::path in = dir / "datagen-3-0.bin";
    const std::string command = std::string("'") + TORVEX_BINARY + "' rescore --nodes 300 --out '" +
                                (dir / "net").string() + "' '" + in.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<TDataRecord> before = ReadFile(in), after = ReadFile(dir / "net" / in.filename());
    ASSERT_FALSE(after.empty());
    EXPECT_LE(after.size(), before.size());
    TDataFile file;
    std::string error;
    ASSERT_TRUE(OpenDataFile((dir / "net" / in.filename()).string(), file, error)) << error;
    EXPECT_EQ(file.Header.Eval, DATA_EVAL_NETWORK);
    EXPECT_EQ(file.Header.Source, DATA_SOURCE_SELFPLAY);
    CloseDataFile(file);
    // the kept records are the old ones in order, with their results
    size_t j = 0;
    for (const TDataRecord& r : after) {
        while (j < before.size() && std::memcmp(&before[j], &r, offsetof(TDataRecord, Score)) != 0) ++j;
        ASSERT_LT(j, before.size());
        EXPECT_EQ(before[j].Result, r.Result);
        ++j;
    }
    fs::remove_all(dir);
}

TEST(DataGenRun, RefusesOpeningsThatCannotStartAGame) {
    // mate, stalemate and bare kings only: an error, not an endless search for a start
    const fs::path dir = FreshDir("torvex_datagen_noopen_");
    fs::create_directories(dir);
    const fs::path book = dir / "dead.fen";
    {
        std::ofstream out(book);
        out << "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3\n"
               "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\n"
               "8/8/4k3/8/8/4K3/8/8 w - - 0 1\n";
    }
    EXPECT_NE(RunDataGen(dir / "out", "--games 1 --openings '" + book.string() + "'"), 0);
    // every start drops out at the opening bound: also an error, in bounded time
    EXPECT_NE(RunDataGen(dir / "out",
                         "--games 1 --nodes 100 --max-opening-score 0 --random-min 0 --random-max 0 "
                         "--openings '" +
                             std::string(TORVEX_SOURCE_DIR) + "/tests/data/openings.fen'"),
              0);
    fs::remove_all(dir);
}

TEST(DataFormat, TextExportIsFromWhitesView) {
    InitEngineForTests();
    const struct {
        const char* Fen;
        int Score;  // side to move's view
        int Result;
        const char* Line;
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0, RESULT_WHITE_WINS, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 | 0 | 1.0"},
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 3 1", 0, RESULT_DRAW, "4k3/8/8/8/8/8/4P3/4K3 b - - 3 1 | 0 | 0.5"},
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 3 1", 0, RESULT_BLACK_WINS, "4k3/8/8/8/8/8/4P3/4K3 b - - 3 1 | 0 | 0.0"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SetupPosition(c.Fen, false));
        TDataRecord r = EncodePosition();
        r.Score = static_cast<int16_t>(c.Score);
        r.Result = static_cast<uint8_t>(c.Result);
        EXPECT_EQ(RecordToTextLine(r), c.Line);
    }
    // a score for the side to move turns sign with Black to move
    ASSERT_TRUE(SetupPosition("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", false));
    TDataRecord r = EncodePosition();
    r.Score = 300;
    r.Result = RESULT_DRAW;
    const std::string line = RecordToTextLine(r);
    EXPECT_EQ(line.substr(line.find(" | ") + 3, 1), "-") << line;
    SetupPosition(StartFen, false);
}

TEST(DataFormat, RecordChecksNameTheFault) {
    InitEngineForTests();
    ASSERT_TRUE(SetupPosition(StartFen, false));
    const TDataRecord good = EncodePosition();
    std::string error;
    EXPECT_TRUE(CheckDataRecord(good, error)) << error;
    const struct {
        void (*Spoil)(TDataRecord&);
        const char* Reason;
    } cases[] = {
        {[](TDataRecord& r) { r.Pieces[0] = 0x77; }, "impossible piece code"},
        {[](TDataRecord& r) { r.Result = 9; }, "result"},
        {[](TDataRecord& r) { r.Castling = 31; }, "castling"},
        {[](TDataRecord& r) { r.SideToMove = 2; }, "side to move"},
        {[](TDataRecord& r) { r.Rule50 = 200; }, "fifty-move"},
        {[](TDataRecord& r) { r.Occupied = 1; }, "piece count"},
        {[](TDataRecord& r) { r.Score = -32768; }, "score"},
    };
    for (const auto& c : cases) {
        TDataRecord r = good;
        c.Spoil(r);
        EXPECT_FALSE(CheckDataRecord(r, error)) << c.Reason;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
    }
    // a file without the header is refused with its name
    const fs::path path = fs::temp_directory_path() / ("torvex_bare_" + std::to_string(getpid()) + ".bin");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&good), sizeof(good));
    }
    TDataFile file;
    EXPECT_FALSE(OpenDataFile(path.string(), file, error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    fs::remove(path);
}

}  // namespace
