// Network training tools: the labeller's records and the trainer's output, on a small record file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestSetup.h"
#include "TrainingData.h"
#include "eval/Nnue.h"
#include "eval/UnitEval.h"
#include "frontend/GameRecord.h"
#include "tools/DataFormat.h"
#include "tools/DataGen.h"
#include "tools/EvalNet.h"
#include "tools/Label.h"
#include "tools/Train.h"

namespace {

namespace fs = std::filesystem;

// Runs the labeller, the trainer and the network evaluator as plain function calls on small files,
// and the built program through the shell where the exit status of a whole process matters. Each
// test gets a new directory holding games.bin, points a tool at it, and then reads back the output
// file, the return value or the captured message. The loaded network and the current position are
// shared by the whole process, so teardown puts both back.
int RunTool(int (*tool)(int, char**), std::vector<std::string> args) {
    std::vector<char*> argv;
    // The pointers refer to the strings in args, so the loop must take references: pointers into
    // copies would dangle. No null pointer ends the array, so a tool has to stop at the count.
    for (std::string& a : args) argv.push_back(a.data());
    return tool(static_cast<int>(argv.size()), argv.data());
}

std::vector<TDataRecord> ReadAll(const std::string& path) {
    std::vector<TDataRecord> records;
    std::string error;
    // A fatal ASSERT needs a void function, so a failed read is only recorded here and the caller
    // goes on with whatever was read.
    EXPECT_TRUE(ReadAllDataRecords(path, records, error)) << error;
    return records;
}

class TrainingTools : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { InitEngineForTests(); }
    void SetUp() override {
        // The process id keeps test programs running side by side apart. Tests within one process
        // share the name, which is why teardown removes the directory.
        dir = (fs::temp_directory_path() / ("torvex-train-" + std::to_string(::getpid()))).string();
        fs::create_directories(dir);
        // 50 copies of the four positions make 200 records, with scores such as -90 for copy 0 and
        // 151 for copy 1.
        WriteTrainingData(dir + "/games.bin", TrainingRecords(50));
    }
    void TearDown() override {
        fs::remove_all(dir);
        // A network loaded by one test would otherwise still be in use when the next one evaluates
        // positions.
        LoadNetworkFile("<built-in>");
        SetupPosition(StartFen, false);
    }
    std::string dir;
};

}  // namespace

TEST_F(TrainingTools, LabelledPositionsAreQuietAndScoredByTheEvaluation) {
    ASSERT_EQ(RunTool(RunLabel, {"torvex", "label", "--out", dir + "/labelled.bin", "--walks", "3", "--seed", "5",
                                 dir + "/games.bin"}),
              0);
    const std::vector<TDataRecord> records = ReadAll(dir + "/labelled.bin");
    // 200 records with three walks each make 600 walks. The check asks for more than 300 records,
    // not for an exact number.
    ASSERT_GT(records.size(), 300u);
    for (const TDataRecord& r : records) {
        const std::string fen = RecordToFen(r);
        // Checkers and Evaluate below read the position set up here, so a record that cannot be
        // set up has to end the test.
        ASSERT_TRUE(SetupPosition(fen, false)) << fen;
        EXPECT_EQ(Game().Position.Checkers, 0u) << fen;
        // The score is from the side to move's view, as Evaluate returns it, and must match
        // exactly.
        EXPECT_EQ(r.Score, Game().Evaluate()) << fen;
        EXPECT_LE(r.Result, 2);
    }
    // walks of no plies score the given positions themselves
    ASSERT_EQ(RunTool(RunLabel, {"torvex", "label", "--out", dir + "/same.bin", "--walks", "1", "--plies", "0",
                                 dir + "/games.bin"}),
              0);
    const std::vector<TDataRecord> same = ReadAll(dir + "/same.bin");
    const std::vector<TDataRecord> games = ReadAll(dir + "/games.bin");
    ASSERT_EQ(same.size(), games.size());
    // Comparing by index also requires the labeller to keep the input order. The size check above
    // keeps the index within both vectors.
    for (size_t i = 0; i < same.size(); ++i) EXPECT_EQ(same[i].Occupied, games[i].Occupied);
}

TEST_F(TrainingTools, TrainedNetworkLoadsAndRefusesBadOptions) {
    const std::string net = dir + "/net.bin";
    ASSERT_EQ(RunTool(RunTrain, {"torvex", "train", "--out", net, "--epochs", "2", "--batch", "64", "--threads", "2",
                                 "--mirror", dir + "/games.bin"}),
              0);
    EXPECT_EQ(fs::file_size(net), NNUE_FILE_SIZE);
    // An empty string means the network was loaded; a failure returns the reason as text. The
    // trained network then stays in use until teardown.
    EXPECT_EQ(LoadNetworkFile(net), "");
    const std::vector<std::vector<std::string>> bad = {
        {"torvex", "train", dir + "/games.bin"},                                        // no --out
        {"torvex", "train", "--out", net},                                              // no data
        {"torvex", "train", "--out", net, "--epochs", "0", dir + "/games.bin"},         // out of range
        {"torvex", "train", "--out", net, "--lr", "fast", dir + "/games.bin"},          // not a number
        {"torvex", "train", "--out", net, dir + "/missing.bin"},                        // no such file
        {"torvex", "train", "--out", net, "--wdl"},                                     // no value
        {"torvex", "train", "--out", net, "--hidden", "100", dir + "/games.bin"},       // not a multiple of 64
        {"torvex", "train", "--out", net, "--schedule", "linear", dir + "/games.bin"},  // no such schedule
        {"torvex", "train", "--out", net, "--k", "0.001", dir + "/games.bin"},          // a scale that overflows
    };
    // The result must be exactly 1, so a refusal differs from both success and a crash. RunTool
    // takes its own copy of the arguments, which leaves the table untouched.
    for (const auto& args : bad) EXPECT_EQ(RunTool(RunTrain, args), 1) << args.back();
}

// Only regular files are read as networks or position lists: a FIFO would block, a folder is no file.
TEST_F(TrainingTools, OnlyRegularFilesAreRead) {
    // Nothing ever opens the other end, so a tool that opened this path for reading would hang the
    // test instead of failing it.
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    fs::create_directories(dir + "/folder");
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // tool reads it.
    std::ofstream(dir + "/fens.txt") << TrainingFens[0] << "\n";
    struct Case {
        std::string path;
        std::string networkMessage;  // LoadNetworkFile's answer
    };
    const Case cases[] = {
        {dir + "/folder", "is a directory"},
        {dir + "/fifo", "is not a regular file"},
        {dir + "/missing", "does not exist"},
    };
    // Each path is tried in three places: as a network loaded directly, as the evaluator's
    // position list, and as its network beside a good position list.
    for (const Case& c : cases) {
        EXPECT_EQ(LoadNetworkFile(c.path), c.networkMessage) << c.path;
        EXPECT_EQ(RunEvalNet(c.path, ""), 1) << c.path;
        EXPECT_EQ(RunEvalNet(dir + "/fens.txt", c.path), 1) << c.path;
    }
    testing::internal::CaptureStdout();
    // Success here shows that the position list itself is good, so the failures in the loop came
    // from the bad paths.
    EXPECT_EQ(RunEvalNet(dir + "/fens.txt", ""), 0);
    EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
}

// A record with a field no position has is refused with the file, the record's number and the reason,
// and no output is left behind.
TEST_F(TrainingTools, LabelRefusesImpossibleRecords) {
    struct Case {
        void (*spoil)(TDataRecord&);
        const char* reason;
    };
    const Case cases[] = {
        {[](TDataRecord& r) { r.Result = 9; }, "result 9"},
        {[](TDataRecord& r) { r.Castling = 15; }, "castling rights 15"},  // the kings are not at home
        {[](TDataRecord& r) { r.SideToMove = 2; }, "side to move 2"},
        {[](TDataRecord& r) { r.Pieces[0] = 0x77; }, "impossible piece code"},
    };
    for (const Case& c : cases) {
        // Ten copies of one valid record, so the single field changed below is the only reason for
        // a refusal.
        std::vector<TDataRecord> records(10, TrainingRecords(1)[2]);  // the rook ending: no castling rights
        // Records are counted from zero: index 7 is reported as "record 7", after seven good ones.
        c.spoil(records[7]);
        WriteTrainingData(dir + "/bad.bin", records);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunTool(RunLabel, {"torvex", "label", "--out", dir + "/out.bin", dir + "/bad.bin"}), 1) << c.reason;
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(dir + "/bad.bin: record 7: "), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_FALSE(fs::exists(dir + "/out.bin")) << c.reason;
    }
}

// Every tool reports a write that failed (here to a full device) with a message and a non-zero exit.
TEST_F(TrainingTools, FailedWritesAreErrors) {
    // Writes to this device fail as if the disk were full. Systems without it skip the test.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::ofstream(dir + "/fens.txt") << TrainingFens[0] << "\n";
    const std::string data = dir + "/games.bin";
    // The commands cover both kinds of output: files named by --out, and standard output. The last
    // one can write its records but not its console text.
    const std::string commands[] = {
        "bench 2 > /dev/full",
        "--version > /dev/full",
        "evalnet " + dir + "/fens.txt > /dev/full",
        "label --out /dev/full --walks 1 " + data,
        "export --out /dev/full " + data,
        "train --out /dev/full --epochs 1 --batch 64 --threads 1 " + data,
        "label --out " + dir + "/l.bin --walks 1 " + data + " > /dev/full",
    };
    for (const std::string& command : commands) {
        const std::string errors = dir + "/errors.txt";
        // The redirections need a shell, which std::system provides. "2>" empties the error file
        // for each command, so no earlier message can satisfy the check below.
        const int status = std::system((std::string(TORVEX_BINARY) + " " + command + " 2> " + errors).c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << command;
        std::ifstream err(errors);
        // The extra parentheses around the first iterator stop the line from being parsed as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(text.empty()) << command;
    }
}
