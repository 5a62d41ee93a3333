#include "tools/UnitTest.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "board/UnitMoves.h"
#include "core/Global_Functions.h"
#include "frontend/GameRecord.h"
#include "frontend/Notation.h"
#include "frontend/Settings.h"
#include "frontend/Text.h"
#include "frontend/UciReport.h"
#include "frontend/UnitOutput.h"
#include "platform/Console.h"
#include "search/SearchLimits.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/UnitSearch.h"
#include "tools/Perft.h"

TMove SuiteSolutions[SUITE_MAX_SOLUTIONS];
int32_t SuiteSolutionCount = 0;
int32_t SuiteStreak = 0;
int32_t SuiteStreakDepth = 0;

namespace {

struct TBenchPosition {
    const char* Fen;
    int Depth;
    const char* Expected;
};

constexpr TBenchPosition BenchPositions[5] = {
    {"1r1q2k1/pBp3p1/4p2B/4br2/3n2Q1/6P1/P4P1P/R4RK1 w - -", 30, "b7e4"},
    {"8/8/1B6/8/5k2/5p2/r4p2/6K1 w - -", 60, "g1f1"},
    {"3k1b1r/pp3p1p/5P2/3Bn3/8/2N5/PP5P/2K4R b - -", 23, "d8c7"},
    {"5rr1/pp1R3p/k1p5/8/2N4P/P1p5/1PB2qPQ/1K6 w - -", 25, "h2c7"},
    {"r7/6R1/8/2K2P2/5kb1/8/7p/7R w - -", 22, "f5f6"},
};

constexpr int SUITE_TITLE_WIDTH = 74;
constexpr int HISTOGRAM_SECONDS = 10;

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && LowerAscii(text.substr(text.size() - tail.size())) == LowerAscii(tail);
}

// The next answer from the input buffer the main loop reads, so no line is lost between them.
// At the end of input the answer is empty, which every prompt takes as giving up.
std::string ReadAnswer() {
    std::string line;
    return ReadNextLine(line) ? line : "";
}

// Text files written on another system may end their lines with CR LF; the CR is no part of the record.
bool ReadRecord(std::ifstream& file, std::string& line) {
    if (!std::getline(file, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool FileEnded(std::ifstream& file) { return file.peek() == std::char_traits<char>::eof(); }

// Asks until the answer is an integer from low (at least 1) to high; 0 when the answer is empty.
int32_t PromptNumber(const std::string& question, int32_t low, int32_t high) {
    for (;;) {
        ConsoleWrite(question);
        std::string answer = ReadAnswer();
        if (answer.empty()) return 0;
        int32_t n = IntegerValue(answer);
        if (n >= low && n <= high) return n;
    }
}

bool IsBlank(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32) return false;
    return true;
}

bool IsQuitAnswer(const std::string& answer) { return answer == "q" || answer == "Q"; }

bool FileExists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

// The file in the name's directory whose name equals the name's last part when case is ignored, so that a
// name typed in any case opens the file; "" when there is none. Of several, the first in byte order.
std::string FindIgnoringCase(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path path(name);
    const std::string wanted = LowerAscii(path.filename().string());
    auto inDirectory = [&path](const std::string& entry) {
        return path.has_parent_path() ? (path.parent_path() / entry).string() : entry;
    };
    std::string found;
    std::error_code ec;
    fs::directory_iterator it(path.has_parent_path() ? path.parent_path() : fs::path("."), ec);
    for (; !ec && !wanted.empty() && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (LowerAscii(entry) == wanted && (found.empty() || entry < found) && FileExists(inDirectory(entry)))
            found = entry;
    }
    return found.empty() ? found : inDirectory(found);
}

}  // namespace

std::string PromptFileName(const std::string& message, const std::string& extension) {
    for (;;) {
        ConsoleWrite("\r\n" + message + " (." + extension + " is optional) or <ENTER> to abort: ");
        std::string typed = Trim(ReadAnswer());
        if (typed.empty()) return "";
        std::string upper = UpperAscii(typed);
        if (!EndsWithNoCase(typed, "." + extension)) {
            typed += "." + extension;
            upper += "." + extension;
        }
        // Names on this system respect case: the name as typed first, then its upper-case form, then any
        // file of that name in other letter cases.
        if (FileExists(typed)) return typed;
        if (FileExists(upper)) return upper;
        if (std::string other = FindIgnoringCase(typed); !other.empty()) return other;
        ConsoleWrite("\r\n");
        WriteLine(Printable("Error: file \"" + upper + "\" not found."));
    }
}

std::string PromptLine(const std::string& message) {
    WriteLine(message);
    return ReadAnswer();
}

// Asks for an EPD file by name and opens it; false when the answer is empty or the file cannot be read.
static bool OpenPromptedEpd(const std::string& message, std::ifstream& file) {
    const std::string name = PromptFileName(message, "epd");
    if (name.empty()) return false;
    file.open(name);
    return static_cast<bool>(file);
}

void RunBenchmark() {
    uint32_t times[5];
    TMove moves[5];
    uint32_t total = 0;
    ConsoleWriteLine();
    for (int i = 0; i < 5; i++) {
        NewGame();
        InterpretCommand(std::string("position fen ") + BenchPositions[i].Fen);
        InterpretCommand("go depth " + std::to_string(BenchPositions[i].Depth));
        times[i] = static_cast<uint32_t>(ElapsedMs());
        total += times[i];
        moves[i] = MainWorker().BestMove;
    }
    ConsoleWriteLine();
    WriteLine("BENCHMARK RESULTS\r\n# time move expected result");
    int correct = 0;
    for (int i = 0; i < 5; i++) {
        std::string found = MoveToCoordinate(moves[i]);
        bool right = found == BenchPositions[i].Expected;
        if (right) correct++;
        WriteLine(std::to_string(i + 1) + " " + FormatElapsed(times[i]) + " " + found + " " +
                  BenchPositions[i].Expected + " " + (right ? "CORRECT" : "*WRONG*"));
    }
    // One blank before the total time, three after it.
    std::string summary(1, ' ');
    summary += FormatElapsed(total) + "   " + std::to_string(correct) + "/" + "5";
    WriteLine(summary);
}

void CheckSolutionStreak() {
    bool found = false;
    for (int i = 0; i < SuiteSolutionCount && i < SUITE_MAX_SOLUTIONS; i++)
        if ((SuiteSolutions[i] & 0xFFFF) == (Game().LastInfoMove & 0xFFFF)) found = true;  // as stored in the hash
    // Each iteration depth counts once, however many lines it prints.
    if (Game().LastInfoDepth == SuiteStreakDepth) return;
    SuiteStreakDepth = Game().LastInfoDepth;
    SuiteStreak = found ? SuiteStreak + 1 : 0;
    if (SuiteStreak >= TESTSUITE_ITERATIONS) StopSearch = true;
}

namespace {

// Reads the "bm" tokens into SuiteSolutions; tokens naming no legal move only draw a warning.
void ReadSolutions(std::string answer) {
    TMoveList list;
    int n = Game().GenerateLegal(0, list);
    std::string san[MAX_MOVES];
    MovesToSan(list, n, san);
    SuiteSolutionCount = 0;
    for (std::string token = NextToken(answer, ' '); !token.empty(); token = NextToken(answer, ' ')) {
        bool matched = false;
        for (int i = 0; i < n && !matched; i++) {
            TMove move = EntryMove(list.Entries[i]);
            if (san[i] == token || MoveToCoordinate(move) == token) {
                matched = true;
                bool listed = false;
                for (int k = 0; k < SuiteSolutionCount; k++) listed = listed || SuiteSolutions[k] == move;
                if (!listed) SuiteSolutions[SuiteSolutionCount++] = move;
            }
        }
        if (!matched) WriteLine(Printable("Warning: " + token + " is not a valid solution"));
    }
}

// Solving times are counted by whole seconds, rounded to nearest with halves to even.
int HistogramIndex(uint32_t ms) {
    if (ms > 10499) return HISTOGRAM_SECONDS + 1;
    return static_cast<int>(std::nearbyint(ms / 1000.0));
}

}  // namespace

namespace {

// The suite's searches report as UCI text, and every line shown of the best line (its bounds from below
// apart) goes to the streak check first.
class TStreakReporter final : public TTextReporter {
  public:
    void Info(const TInfoReport& info) override {
        if (info.MultiPv <= 1 && !info.LowerBound) CheckSolutionStreak();
        TTextReporter::Info(info);
    }

  protected:
    void Emit(const std::string& text) override { WriteLine(text); }
};

}  // namespace

void RunTestSuite() {
    TStreakReporter streakReporter;
    std::ifstream file;
    if (!OpenPromptedEpd("Test Suite EPD filename", file)) return;

    int32_t secs = PromptNumber("\r\nSeconds per position (1-3600), <ENTER> to abort: ", 1, 3600);
    if (secs == 0) return;

    int positionsRead = 0, positionsSolved = 0;
    uint32_t totalNodes = 0, totalTime = 0;
    uint64_t histogram[HISTOGRAM_SECONDS + 2] = {};
    std::vector<std::string> failed;

    std::string line;
    while (!FileEnded(file) && ReadRecord(file, line)) {
        positionsRead++;
        size_t p = line.find("bm");
        std::string rest = p == std::string::npos ? line : line.substr(p);
        std::string fen = p == std::string::npos ? "" : Trim(line.substr(0, p));
        size_t q = rest.find(';');
        if (q == std::string::npos) q = rest.size();

        for (TMove& m : SuiteSolutions) m = NO_MOVE;
        SuiteSolutionCount = 0;
        NewGame();

        std::string title = "TestSuite position #" + std::to_string(positionsRead) + ": " + rest;
        WriteLine(Printable(title.substr(0, SUITE_TITLE_WIDTH)) + "\r\n" + Printable(fen));
        SetupPosition(fen, true);
        ShowBoard();

        // What follows "bm" up to the ";".
        ReadSolutions(q > 2 ? rest.substr(2, q - 2) : "");
        if (SuiteSolutionCount == 0) {
            WriteLine("No valid solutions, position skipped");
            continue;
        }

        SuiteStreak = 0;
        SuiteStreakDepth = 0;
        // The search output drops a line that repeats the last one printed (same depth, move and score),
        // even one of the previous position's search; such a line must still reach the streak check.
        Game().LastInfoDepth = 0;
        SearchLimits.NodeLimit = NO_NODE_LIMIT;
        SearchLimits.DepthLimit = MAX_DEPTH;
        int32_t limit = secs * 1000;
        SearchLimits.TimeLimit = limit;
        SearchLimits.ExtendedTimeLimit = limit;
        SearchLimits.NormalTimeLimit = limit;
        SearchLimits.ClockTime = limit;
        Game().Reporter = &streakReporter;
        RunSearch();
        Game().Reporter = &UciReporter();
        ConsoleWriteLine();

        if (SuiteStreak <= 0) {
            WriteLine("NOT SOLVED!");
            failed.push_back(line.substr(0, SUITE_TITLE_WIDTH));
        } else {
            totalNodes += static_cast<uint32_t>(MainWorker().NodeCount);
            uint32_t t = static_cast<uint32_t>(ElapsedMs());
            totalTime += t;
            positionsSolved++;
            histogram[HistogramIndex(t)]++;
        }
        WriteLine("Solved: " + std::to_string(positionsSolved) + "/" + std::to_string(positionsRead) +
                  " Nodes: " + FormatThousands(totalNodes, 0) + " Time: " + FormatElapsed(totalTime) +
                  " NPS: " + FormatNps(totalTime, totalNodes));
    }
    file.close();

    WriteLine("Tests solved by time");
    for (int i = 0; i <= HISTOGRAM_SECONDS; i++) WriteLine(std::to_string(i) + " Secs " + std::to_string(histogram[i]));
    WriteLine(">10 Secs " + std::to_string(histogram[HISTOGRAM_SECONDS + 1]));
    if (!failed.empty()) {
        WriteLine("Failed tests");
        for (const std::string& entry : failed) WriteLine(entry);
    }
}

namespace {

// Reads the depth entries of one perft-suite record into PerftExpected; reports the first bad one.
void ReadPerftEntries(const std::string& record, std::string rest, int maxDepth) {
    for (int d = 1; d <= maxDepth; d++) {
        std::string field = NextToken(rest, ';');
        if (field.empty() || (field[0] != 'D' && field[0] != 'd')) {
            WriteLine(Printable("Bad entry error: " + record + " - Aborting"));
            return;
        }
        std::string depthText = NextToken(field, ' ').substr(1);
        if (IntegerValue(depthText) != d) {
            WriteLine(Printable("Illegal depth <" + depthText + ">, " + std::to_string(d) + " expected in: " + record +
                                " - Aborting"));
            return;
        }
        int64_t count = 0;
        if (!ParseInteger(NextToken(field, ' '), count) || count == 0) {
            WriteLine(Printable("Illegal number of positions in: " + record + " - Aborting"));
            return;
        }
        PerftExpected[d] = count;
    }
}

}  // namespace

void RunPerftSuite() {
    std::ifstream file;
    if (!OpenPromptedEpd("Perft EPD filename", file)) return;

    int32_t maxDepth =
        PromptNumber("Max Depth (1-" + std::to_string(PERFT_MAX_DEPTH) + "), <ENTER> to abort: ", 1, PERFT_MAX_DEPTH);
    if (maxDepth == 0) return;

    CreatePerftCache();
    int analysed = 0, exact = 0;
    std::string answer;
    std::string record;
    while (!IsQuitAnswer(answer) && ReadRecord(file, record)) {
        // A blank line holds no position; counting it would check the previous position against zeros.
        if (IsBlank(record)) continue;
        std::string rest = record;
        analysed++;
        // A refused position is an error of its own, never a check of the start position set up instead.
        if (!SetupPosition(NextToken(rest, ';'), true)) {
            WriteLine(Printable("Illegal position in: " + record + " - Skipped"));
            WriteLine(std::to_string(analysed) + " positions analyzed, " + std::to_string(exact) + " counted exactly.");
            continue;
        }
        ShowBoard();
        for (int64_t& e : PerftExpected) e = 0;
        ReadPerftEntries(record, rest, maxDepth);

        int differed = 0;
        for (int d = 1; d <= maxDepth; d++) differed += PerftSuiteCount(d, true);
        if (differed == 0) exact++;
        WriteLine(std::to_string(analysed) + " positions analyzed, " + std::to_string(exact) + " counted exactly.");
        if (differed != 0) answer = PromptLine("Press <Enter> (Q to finish)");
    }
    file.close();
    ReleasePerftCache();
}

void RunEvalSuite() {
    std::ifstream file;
    if (!OpenPromptedEpd("Evaluation Suite EPD filename", file)) return;
    std::string line;
    while (ReadRecord(file, line)) {
        SetupPosition(line, true);
        ShowBoard();
        std::string answer = PromptLine("Press <Enter> (Q to finish)");
        if (FileEnded(file) || LowerAscii(answer) == "q") break;
    }
}
