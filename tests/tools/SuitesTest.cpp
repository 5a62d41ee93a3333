// The EPD suites and the benchmark, driven end to end: a dialogue is piped into the engine, which runs in a
// temporary directory holding small EPD files, and its whole output is examined.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestData.h"
#include "frontend/EngineProcess.h"

namespace {

namespace fs = std::filesystem;

const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const std::string BACK_RANK = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -";  // Ra8# mates
const std::string ROOK_MATE = "k7/8/1K6/8/8/8/8/7R w - -";         // Rh8# mates

struct TRun {
    std::string Output;
    int ExitCode;
};

class SuiteDialogue : public ::testing::Test {
  protected:
    fs::path Dir;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = fs::temp_directory_path() / ("torvex_suites_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    void WriteFile(const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream out(Dir / name, std::ios::binary);
        for (const std::string& line : lines) out << line << "\n";
    }

    // Pipes the dialogue into the engine, started in the temporary directory; a hang ends by timeout (124).
    TRun Run(const std::string& dialogue, int timeoutSeconds = 60) {
        WriteFile("dialogue.txt", {dialogue});
        std::string command = "cd '" + Dir.string() + "' && cat dialogue.txt | timeout " +
                              std::to_string(timeoutSeconds) + " '" + TORVEX_BINARY + "' > output.txt 2>&1";
        int status = std::system(command.c_str());
        std::ifstream in(Dir / "output.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        TRun run{text.str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
        EXPECT_EQ(run.ExitCode, 0) << "engine failed on: " << dialogue << run.Output;
        return run;
    }
};

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size())) n++;
    return n;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The dialogue ended with "isready": its answer is the last output, so no line went astray before it.
bool EndsWithReady(const std::string& text) {
    const std::string tail = "readyok\n";
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(SuiteDialogue, PerftSuiteChecksEachRecordAndPausesAfterMismatches) {
    const std::string good = START + " ;D1 20 ;D2 400";
    const std::string wrongCount = START + " ;D1 20 ;D2 401";
    const std::string startsAtTwo = START + " ;D2 400 ;D3 8902";
    const std::string tooShort = START + " ;D1 20";
    const std::string badCount = START + " ;D1 many ;D2 400";
    WriteFile("perft.epd", {good, wrongCount, startsAtTwo, "", tooShort, badCount});

    // Depth answers 0, 129 and a word repeat the question; four mismatching records pause once each.
    TRun run = Run("perftsuite\nperft\n0\n129\ndeep\n2\n\n\n\n\nisready\nquit\n");
    const std::string& out = run.Output;
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(Count(out, "Perft EPD filename (.epd is optional) or <ENTER> to abort: "), 1u);
    EXPECT_EQ(Count(out, "Max Depth (1-128), <ENTER> to abort: "), 4u);
    EXPECT_NE(out.find("Illegal depth <2>, 1 expected in: " + startsAtTwo + " - Aborting"), std::string::npos);
    EXPECT_NE(out.find("Bad entry error: " + tooShort + " - Aborting"), std::string::npos);
    EXPECT_NE(out.find("Illegal number of positions in: " + badCount + " - Aborting"), std::string::npos);
    // Rows: good 2 right; wrong count 1 right 1 wrong; starting at D2 both compared with 0; too short 1 right
    // and depth 2 against 0; a bad count leaves depth 1 and 2 at 0.
    EXPECT_EQ(Count(out, "PERFect! "), 4u);
    EXPECT_EQ(Count(out, "*WRONG!*"), 6u);
    EXPECT_EQ(Count(out, "Press <Enter> (Q to finish)"), 4u);
    EXPECT_NE(out.find("1 positions analyzed, 1 counted exactly."), std::string::npos);
    EXPECT_NE(out.find("5 positions analyzed, 1 counted exactly."), std::string::npos);
    EXPECT_EQ(out.find("6 positions analyzed"), std::string::npos);  // the blank line is no position
    EXPECT_TRUE(EndsWithReady(out)) << out;
}

TEST_F(SuiteDialogue, PerftSuiteEndsAtQuitAnswerAndFindsUpperCaseFileName) {
    WriteFile("SUITE.epd", {START + " ;D1 21", START + " ;D1 22", START + " ;D1 20"});
    // Typed in lower case without its extension: the upper-case form SUITE.epd is found.
    TRun run = Run("pe\nsuite\n1\nQ\nisready\nquit\n");
    EXPECT_EQ(Count(run.Output, "positions analyzed"), 1u) << run.Output;
    EXPECT_EQ(Count(run.Output, "Press <Enter> (Q to finish)"), 1u);
    EXPECT_TRUE(EndsWithReady(run.Output)) << run.Output;
}

// A file name typed in any letter case opens the file, also one whose own name is in lower or mixed case.
TEST_F(SuiteDialogue, FileNamesInAnyCaseOpenTheFile) {
    WriteFile("mixed.epd", {START + " ;D1 20"});
    fs::create_directories(Dir / "sub");
    WriteFile("sub/Deep.Epd", {START + " ;D1 20"});
    const char* typed[] = {"MIXED", "Mixed.EPD", "mixed.epd", "sub/deep", "sub/DEEP.epd"};
    std::string dialogue;
    for (const char* name : typed) dialogue += std::string("pe\n") + name + "\n1\n";
    TRun run = Run(dialogue + "pe\nsub/mixed\n\nisready\nquit\n");
    EXPECT_EQ(Count(run.Output, "1 positions analyzed, 1 counted exactly."), 5u) << run.Output;
    EXPECT_EQ(Count(run.Output, "not found."), 1u) << run.Output;
    EXPECT_NE(run.Output.find("Error: file \"SUB/MIXED.epd\" not found."), std::string::npos) << run.Output;
    EXPECT_TRUE(EndsWithReady(run.Output)) << run.Output;
}

TEST_F(SuiteDialogue, AbortPathsLoseNoLines) {
    WriteFile("real.epd", {START + " ;D1 20"});
    struct TCase {
        const char* Dialogue;
        const char* Expected;  // must appear in the output
        const char* Absent;    // must not appear
    } cases[] = {
        {"perftsuite\n\nisready\nquit\n", "readyok", "Max Depth"},
        {"perftsuite\nmissing\nreal.epd\n\nisready\nquit\n", "Error: file \"MISSING.epd\" not found.", "PERFect!"},
        {"pe\nreal\n\nisready\nquit\n", "Max Depth (1-128)", "positions analyzed"},
        {"valsuite\nnothere.EPD\n\nisready\nquit\n", "Error: file \"NOTHERE.EPD\" not found.", "Press <Enter>"},
        {"testsuite\nreal\n\nisready\nquit\n", "Seconds per position (1-3600), <ENTER> to abort: ", "TestSuite"},
        {"t\n\nisready\nquit\n", "Test Suite EPD filename (.epd is optional) or <ENTER> to abort: ", "Seconds"},
    };
    for (const TCase& c : cases) {
        TRun run = Run(c.Dialogue);
        EXPECT_NE(run.Output.find(c.Expected), std::string::npos) << c.Dialogue << run.Output;
        EXPECT_EQ(run.Output.find(c.Absent), std::string::npos) << c.Dialogue << run.Output;
        EXPECT_TRUE(EndsWithReady(run.Output)) << c.Dialogue << run.Output;
    }
}

TEST_F(SuiteDialogue, PromptsReadAnswersEndedByCrLf) {
    WriteFile("real.epd", {START + " ;D1 20"});
    TRun run = Run("perftsuite\r\nreal\r\n1\r\nisready\r\n");
    EXPECT_NE(run.Output.find("1 positions analyzed, 1 counted exactly."), std::string::npos) << run.Output;
    EXPECT_TRUE(EndsWithReady(run.Output)) << run.Output;
}

TEST_F(SuiteDialogue, PromptsAtEndOfInputDoNotHang) {
    WriteFile("real.epd", {START + " ;D1 20 ;D2 1"});
    const char* dialogues[] = {"perftsuite\n",     "perftsuite\nreal\n", "perftsuite\nreal\n2\n",
                               "valsuite\nreal\n", "testsuite\nreal\n",  "testsuite\nreal\n0\n"};
    for (const char* dialogue : dialogues) {
        TRun run = Run(dialogue, 30);
        EXPECT_NE(run.ExitCode, 124) << "hangs on: " << dialogue;
    }
}

TEST_F(SuiteDialogue, MalformedRecordsNeverCrash) {
    const std::vector<std::string> junk = {
        ";;;;",
        "D1 20",
        START + " ;D",
        START + " ;D1",
        START + " ;dx 20",
        START + " ;D1 20 20 ;D2 -5",
        "garbage fen here ;D1 20",
        "bm",
        "bm;",
        " bm ; bm ;",
        START + " bm ;",
        START + " bm e4 e4 e4 e4 e4 e4 e4 e4 e4 e4 e4 e4;",
        "\t\x01\x7f\xff",
        std::string(9000, 'x') + " bm " + std::string(9000, 'y'),
    };
    WriteFile("junk.epd", junk);
    std::string pauses(junk.size(), '\n');
    TRun run = Run("perftsuite\njunk\n1\n" + pauses + "isready\n");
    EXPECT_TRUE(EndsWithReady(run.Output)) << run.Output;
    run = Run("valsuite\njunk\n" + pauses + "isready\n");
    EXPECT_TRUE(EndsWithReady(run.Output)) << run.Output;
    // The searches poll the input, so the "isready" may well be answered during one of them.
    run = Run("testsuite\njunk\n1\nisready\n");
    EXPECT_EQ(Count(run.Output, "readyok"), 1u) << run.Output;
    EXPECT_NE(run.Output.find("Tests solved by time"), std::string::npos);
}

TEST_F(SuiteDialogue, EvalSuiteShowsEachLineUntilQuitAnswer) {
    const std::string second = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    WriteFile("eval.epd", {"8/8/8/8/8/8/8/8 w - - 0 1", second, "4k3/8/8/8/8/8/8/4KQ2 w - - 0 1"});
    // The empty board is rejected (its error line, start position); the second line is left set up at "q".
    TRun run = Run("v\neval\n\nq\nfen\nquit\n");
    EXPECT_EQ(Count(run.Output, "info setboard error "), 1u) << run.Output;
    EXPECT_EQ(Count(run.Output, "Press <Enter> (Q to finish)"), 2u);
    EXPECT_NE(run.Output.find("FEN of current position: " + second.substr(0, second.size() - 4)), std::string::npos)
        << run.Output;

    // Without a "q" the suite ends after the pause of the file's last line.
    run = Run("valsuite\neval.epd\n\n\n\nisready\nquit\n");
    EXPECT_EQ(Count(run.Output, "Press <Enter> (Q to finish)"), 3u);
    EXPECT_TRUE(EndsWithReady(run.Output)) << run.Output;
}

// A record whose position is refused is an error line of its own: it is never checked against the start
// position that the refused set-up leaves, nor counted as exact.
TEST_F(SuiteDialogue, PerftSuiteRecordWithARefusedPositionIsAnError) {
    const std::string impossible = "4k3/8/8/8/8/8/5P1P/r5Kq w - - 0 1 ;D1 20 ;D2 400";
    const std::string garbage = "not a position ;D1 20 ;D2 400";
    WriteFile("perft.epd", {impossible, garbage, START + " ;D1 20 ;D2 400"});
    TRun run = Run("perftsuite\nperft\n2\nisready\nquit\n");
    const std::string& out = run.Output;
    EXPECT_NE(out.find("Illegal position in: " + impossible + " - Skipped"), std::string::npos) << out;
    EXPECT_NE(out.find("Illegal position in: " + garbage + " - Skipped"), std::string::npos) << out;
    EXPECT_EQ(Count(out, "PERFect! "), 2u);  // the last record's two depths only
    EXPECT_NE(out.find("2 positions analyzed, 0 counted exactly."), std::string::npos);
    EXPECT_NE(out.find("3 positions analyzed, 1 counted exactly."), std::string::npos);
    EXPECT_EQ(Count(out, "Press <Enter>"), 0u);
    EXPECT_TRUE(EndsWithReady(out)) << out;
}

// Every move of a long "bm" list counts: here the only mate is the eleventh.
TEST_F(SuiteDialogue, TestSuiteKeepsEveryListedSolution) {
    WriteFile("long.epd", {ROOK_MATE + " bm h1h2 h1h3 h1h4 h1h5 h1h6 h1g1 h1f1 h1e1 h1d1 h1c1 h1h8;"});
    TRun run = Run("testsuite\nlong\n1\nisready\nquit\n", 60);
    EXPECT_NE(run.Output.find("Solved: 1/1 Nodes: "), std::string::npos) << run.Output;
    EXPECT_EQ(Count(run.Output, "NOT SOLVED!"), 0u);
    EXPECT_EQ(Count(run.Output, "is not a valid solution"), 0u);
}

TEST_F(SuiteDialogue, TestSuiteSolvesReportsAndListsFailures) {
    const std::string longTitle =
        BACK_RANK + " bm Ra8#; id \"an identifier long enough to push the title past its cut\";";
    const std::string notSolved = BACK_RANK + " bm h3;";
    WriteFile("tactics.epd", {
                                 longTitle,  // SAN solution
                                 // The first position again, with an invalid token beside the solution: its
                                 // lines repeat the last ones of the first search and must still be judged.
                                 BACK_RANK + " bm Zz9 Ra8#;",
                                 ROOK_MATE + " bm h1h8;",  // a solution in coordinates
                                 BACK_RANK + " bm Qd8;",   // no valid solution at all
                                 notSolved,                // a legal move that is not the best
                             });
    // Seconds 0, 3601 and a word repeat the question.
    TRun run = Run("testsuite\ntactics\n0\n3601\nsome\n1\nisready\nquit\n", 120);
    const std::string& out = run.Output;
    std::vector<std::string> lines = Lines(out);

    EXPECT_EQ(Count(out, "Seconds per position (1-3600), <ENTER> to abort: "), 4u);
    // The title is cut to 74 characters (it follows the last prompt on its line); the FEN line is not.
    std::string title = ("TestSuite position #1: " + longTitle.substr(longTitle.find("bm"))).substr(0, 74);
    ASSERT_LT(title.size(), ("TestSuite position #1: " + longTitle.substr(longTitle.find("bm"))).size());
    bool titleSeen = false;
    for (size_t i = 0; i + 1 < lines.size(); i++)
        if (lines[i].size() >= title.size() &&
            lines[i].compare(lines[i].size() - title.size(), title.size(), title) == 0 && lines[i + 1] == BACK_RANK)
            titleSeen = true;
    EXPECT_TRUE(titleSeen) << out;

    EXPECT_NE(out.find("Warning: Zz9 is not a valid solution"), std::string::npos);
    EXPECT_NE(out.find("Warning: Qd8 is not a valid solution"), std::string::npos);
    EXPECT_EQ(Count(out, "is not a valid solution"), 2u);
    EXPECT_EQ(Count(out, "No valid solutions, position skipped"), 1u);
    EXPECT_EQ(Count(out, "NOT SOLVED!"), 1u);
    EXPECT_NE(out.find("Solved: 1/1 Nodes: "), std::string::npos);
    EXPECT_NE(out.find("Solved: 2/2 Nodes: "), std::string::npos);
    EXPECT_NE(out.find("Solved: 3/3 Nodes: "), std::string::npos);
    EXPECT_NE(out.find("Solved: 3/5 Nodes: "), std::string::npos);
    EXPECT_EQ(out.find("Solved: 3/4 "), std::string::npos);  // a skipped position prints no totals

    auto at = std::find(lines.begin(), lines.end(), "Tests solved by time");
    ASSERT_NE(at, lines.end()) << out;
    ASSERT_GE(lines.end() - at, 16);
    uint64_t histogramTotal = 0;
    for (int i = 0; i <= 10; i++) {
        std::string prefix = std::to_string(i) + " Secs ";
        ASSERT_EQ(at[1 + i].rfind(prefix, 0), 0u) << at[1 + i];
        histogramTotal += std::stoull(at[1 + i].substr(prefix.size()));
    }
    EXPECT_EQ(at[12], ">10 Secs 0");
    EXPECT_EQ(histogramTotal, 3u);
    EXPECT_EQ(at[13], "Failed tests");
    EXPECT_EQ(at[14], notSolved);
    EXPECT_EQ(at[15], "readyok");
}

// Runs of minutes: only under the "slow" label.
class SlowSuites : public SuiteDialogue {};

// The whole public perft suite to depth 6.
TEST_F(SlowSuites, WholePerftSuiteToDepthSix) {
    std::ifstream in = OpenTestData("perftsuite.epd");
    int records = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find_first_not_of(" \t\r") != std::string::npos) records++;
    ASSERT_GT(records, 0);
    TRun run = Run("perftsuite\n" + TestDataPath("perftsuite.epd") + "\n6\nq\nquit\n", 3600);
    // the suite's one unreachable position (bishops checking from both sides of the king) is refused
    std::string summary =
        std::to_string(records) + " positions analyzed, " + std::to_string(records - 1) + " counted exactly.";
    EXPECT_NE(run.Output.find(summary), std::string::npos) << run.Output.substr(run.Output.size() - 2000);
    EXPECT_EQ(Count(run.Output, "*WRONG!*"), 0u);
}

// The benchmark at its full depths: the report closes with five rows and the total.
TEST_F(SlowSuites, BenchmarkReport) {
    // The input stays open until the report is out: its end, like "quit", would end the searches at once.
    TEngineProcess engine;
    engine.Send("bench");
    std::vector<std::string> lines;
    ASSERT_FALSE(engine.WaitFor("BENCHMARK RESULTS", 3600 * 1000, &lines).empty());
    std::string line;
    for (int i = 0; i < 7 && engine.ReadLine(line, 10000); ++i) lines.push_back(line);
    for (std::string& l : lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    engine.CloseInput();
    EXPECT_EQ(engine.WaitExit(5000), 0);
    auto at = std::find(lines.begin(), lines.end(), "BENCHMARK RESULTS");
    ASSERT_EQ(lines.end() - at, 8);
    EXPECT_EQ(at[1], "# time move expected result");
    const char* expected[] = {"b7e4", "g1f1", "d8c7", "h2c7", "f5f6"};
    int correct = 0;
    for (int i = 0; i < 5; i++) {
        std::istringstream row(at[2 + i]);
        std::string number, time, move, want, verdict;
        row >> number >> time >> move >> want >> verdict;
        EXPECT_EQ(number, std::to_string(i + 1));
        EXPECT_EQ(want, expected[i]);
        EXPECT_EQ(verdict, move == want ? "CORRECT" : "*WRONG*");
        correct += verdict == "CORRECT";
    }
    EXPECT_EQ(at[7].substr(at[7].size() - 3), std::to_string(correct) + "/5");
    EXPECT_EQ(at[7][0], ' ');
    std::cout << "bench:" << std::endl;
    for (auto it = at; it != lines.end(); ++it) std::cout << *it << std::endl;
}

}  // namespace
