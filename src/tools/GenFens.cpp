// "genfens": openings for a testing framework's games or data generation, made by the data generator's
// opening maker (random plies from the start position or a book position, kept when a short search
// scores them within the generator's bound) and printed as "info string genfens <FEN>" lines.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "board/UnitMoves.h"
#include "core/Global_Functions.h"
#include "frontend/GameRecord.h"
#include "frontend/Poll.h"
#include "frontend/Text.h"
#include "frontend/UnitOutput.h"
#include "platform/Console.h"
#include "search/SearchLimits.h"
#include "search/SearchReport.h"
#include "tools/DataGen.h"
#include "tools/ToolCommands.h"

namespace {

constexpr uint64_t GENFENS_MAX_COUNT = 1000000;

// A book line: an EPD (four fields and operations) or a FEN; the FEN of its position, or "" when the
// line holds none.
std::string BookLineFen(const std::string& line) {
    std::string rest = Trim(line);
    if (rest.empty() || rest[0] == '#') return "";
    std::string fen;
    for (int field = 0; field < 4; ++field) {
        const std::string token = NextToken(rest, ' ');
        if (token.empty()) return "";
        fen += (field ? " " : "") + token;
    }
    // The move counters when the line has them, otherwise those of a fresh position.
    std::string counters = rest;
    const std::string rule50 = NextToken(counters, ' ');
    const std::string move = NextToken(counters, ' ');
    int a = 0, b = 0;
    fen += ParseInteger(rule50, a) && ParseInteger(move, b) ? " " + rule50 + " " + move : " 0 1";
    return Game().ParseFen(fen).empty() ? fen : "";
}

// The book's positions; false with a message when the file cannot be read or holds none.
bool ReadBook(const std::string& path, std::vector<std::string>& book) {
    std::ifstream in(path);
    if (!in) {
        WriteLine("info string genfens: cannot open the book " + path);
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const std::string fen = BookLineFen(line);
        if (!fen.empty()) book.push_back(fen);
    }
    if (book.empty()) WriteLine("info string genfens: no position in the book " + path);
    return !book.empty();
}

// The opening's FEN with a move number counted from the plies played (the writer leaves it 0).
std::string OpeningFen(int plies) {
    std::string fen = Game().GetFen();
    const size_t last = fen.find_last_of(' ');
    return fen.substr(0, last + 1) + std::to_string(1 + plies / 2);
}

}  // namespace

void GenFensCommand(const std::string& args) {
    const std::string usage = "info string genfens: usage: genfens N seed S book <None|file> (N up to " +
                              std::to_string(GENFENS_MAX_COUNT) + ")";
    std::string rest = args;
    uint64_t count = 0, seed = 0;
    std::string bookName = "None";
    if (!ParseInteger(NextToken(rest, ' '), count) || count > GENFENS_MAX_COUNT) {
        WriteLine(usage);
        return;
    }
    for (std::string word = NextToken(rest, ' '); !word.empty(); word = NextToken(rest, ' ')) {
        const std::string key = LowerAscii(word);
        if (key == "seed" || key == "book") {
            const std::string value = NextToken(rest, ' ');
            if (value.empty() || (key == "seed" && !ParseInteger(value, seed))) {
                WriteLine(usage);
                return;
            }
            if (key == "book") bookName = value;
            continue;
        }
        // Frameworks may pass further words of their own; they change nothing here.
        WriteLine("info string genfens: ignoring '" + word + "'");
    }
    // The book's lines are checked by building their positions; a fresh game follows in any case.
    std::vector<std::string> book;
    const bool bookRead = LowerAscii(bookName) == "none" || ReadBook(bookName, book);
    NewGame();
    if (!bookRead) return;

    // The same seed gives the same openings: a fresh game and table, the searches reading no input and
    // printing nothing.
    SetInputHook(nullptr);
    TRandom rng{seed};
    const TOpeningRules rules{book, DATAGEN_RANDOM_MIN, DATAGEN_RANDOM_MAX, DATAGEN_MAX_OPENING_SCORE,
                              DATAGEN_SOFT_NODES};
    uint64_t done = 0, failed = 0;
    while (done < count && failed < DATAGEN_MAX_FAILED_OPENINGS) {
        int plies = 0;
        // The opening's searches report to nobody.
        TSearchReporter* const reporter = Game().Reporter;
        Game().Reporter = &SilentReporter;
        const bool made = MakeOpening(rng, rules, plies);
        Game().Reporter = reporter;
        if (!made) {
            ++failed;
            continue;
        }
        failed = 0;
        ++done;
        WriteLine("info string genfens " + OpeningFen(plies));
    }
    if (done < count)
        WriteLine("info string genfens: no usable opening in " + std::to_string(failed) + " tries; " +
                  std::to_string(done) + " of " + std::to_string(count) + " made");
    SetInputHook(ReadSearchInput);
    NewGame();
}
