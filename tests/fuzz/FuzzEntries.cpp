/*
 * Turns raw bytes into text, passes it to one of the engine's readers and aborts the process as
 * soon as an invariant does not hold. The position checks all work on the one shared Game(), and
 * the entries that change it set up the start position again before they return, so one input does
 * not colour the next. After a FEN, a typed move or a command has been handled, CheckEveryMove
 * tries the resulting position's whole legal move list. FuzzEntryNamed is how callers pick an
 * entry.
 */
#include "FuzzEntries.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "frontend/Notation.h"
#include "frontend/SavedSettings.h"
#include "frontend/Settings.h"
#include "frontend/Text.h"
#include "frontend/UnitOutput.h"
#include "tools/DataFormat.h"
#include "tools/PgnData.h"

namespace {

// Aborts by itself instead of using assert, so the checks also run in builds that define NDEBUG.
void Require(bool condition) {
    if (!condition) std::abort();
}

std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// Every legal move made and taken back leaves the position exactly as it was.
void CheckEveryMove() {
    const std::string before = Game().GetFen();
    const _hash key = Game().Position.Key;
    TMoveList list;
    const int n = Game().GenerateLegal(0, list);
    Require(n >= 0 && n <= MAX_MOVES);
    TCheckInfo ci;
    Game().InitCheckInfo(ci);
    TUndoInfo undo;
    // One saved state serves the whole loop, because each unmake brings back the position it was
    // taken from.
    Game().SaveState(undo);
    for (int i = 0; i < n; ++i) {
        const TMove move = EntryMove(list.Entries[i]);
        // GivesCheck is an argument, so it is evaluated before the move is made, on the position
        // that ci was filled for.
        Game().MakeMove(move, undo, Game().GivesCheck(move, ci));
        // no legal move leaves its own king attacked, and no king is ever captured
        Require(Game().Position.KingSq[WHITE] >= 0 && Game().Position.KingSq[BLACK] >= 0);
        Game().UnmakeMove(move, undo);
        Require(Game().Position.Key == key);
    }
    Require(Game().GetFen() == before);
}

// Commands that search, count, load or ask for more input: not for a fuzzer.
bool IsLeftOut(const std::string& line) {
    // NextToken takes the first word off rest, which leaves the arguments to search. "SetOption
    // name Hash value 64" gives the word "setoption" and a rest containing "hash", so it is left
    // out whatever its letter case.
    std::string rest = LowerAscii(line);
    const std::string word = NextToken(rest, ' ');
    static const char* const WORDS[] = {"go",      "perft",     "p", "divide",     "d",  "bench",    "be", "m", "move",
                                        "genfens", "testsuite", "t", "perftsuite", "pe", "valsuite", "v"};
    for (const char* w : WORDS)
        if (word == w) return true;
    // a table of gigabytes or tablebase files named by chance
    return word == "setoption" && (rest.find("hash") != std::string::npos || rest.find("syzygy") != std::string::npos);
}

}  // namespace

void FuzzFenReader(const uint8_t* data, size_t size) {
    const std::string fen = Text(data, size);
    if (Game().ParseFen(fen) != "") {
        SetupPosition(StartFen, false);
        return;
    }
    const std::string written = Game().GetFen();
    const _hash key = Game().Position.Key;
    // The second FEN is compared with the first written one, not with the input, whose spelling
    // may differ from what GetFen writes.
    Require(Game().ParseFen(written).empty());
    Require(Game().GetFen() == written && Game().Position.Key == key);
    CheckEveryMove();
    SetupPosition(StartFen, false);
}

void FuzzMoveReader(const uint8_t* data, size_t size) {
    std::string text = Text(data, size);
    // Without a line break the whole text is moves: "e2e4 e7e5" is played from the start position,
    // as is "\ne2e4", whose first line is empty.
    const size_t lineEnd = text.find('\n');
    const std::string fen = lineEnd == std::string::npos ? std::string() : text.substr(0, lineEnd);
    std::string moves = lineEnd == std::string::npos ? text : text.substr(lineEnd + 1);
    if (Trim(fen).empty() || !SetupPosition(fen, false)) SetupPosition(StartFen, false);
    for (std::string token = NextToken(moves, ' '); !token.empty(); token = NextToken(moves, ' ')) {
        const std::string before = Game().GetFen();
        if (!ReadMove(token)) Require(Game().GetFen() == before);  // a refused move changes nothing
        CheckEveryMove();
    }
    SetupPosition(StartFen, false);
}

void FuzzSettingsReader(const uint8_t* data, size_t size) {
    const TSavedSettings saved;
    ReadSettingsText(Text(data, size));
    // The last term accepts powers of two only: 64 & 63 is 0, but 96 & 95 is 64.
    Require(HASH_SIZE >= 16 && HASH_SIZE <= 8192 && (HASH_SIZE & (HASH_SIZE - 1)) == 0);
    Require(MOVE_OVERHEAD >= 0 && MOVE_OVERHEAD <= 1000);
    Require(TESTSUITE_ITERATIONS >= 1 && TESTSUITE_ITERATIONS <= 10);
}

void FuzzCommandLines(const uint8_t* data, size_t size) {
    std::string text = Text(data, size);
    size_t start = 0;
    // The <= lets empty text run once as an empty command. "a\r\nb" gives "a", an empty line and
    // "b"; start then becomes 5, past the size of 4, and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(text.substr(start, end - start));
        if (!IsLeftOut(line)) {
            InterpretCommand(line);
            // whatever the command, it leaves a position with both kings and their moves intact
            Require(Game().Position.KingSq[WHITE] >= 0 && Game().Position.KingSq[BLACK] >= 0);
            CheckEveryMove();
        }
        start = end + 1;
    }
    SetupPosition(StartFen, false);
}

void FuzzPgnReader(const uint8_t* data, size_t size) {
    std::istringstream in(Text(data, size));
    TPgnGame game;
    // The cap of 64 games bounds the work a single input can cause.
    for (int games = 0; games < 64 && ReadPgnGame(in, game); ++games) {
        std::vector<TDataRecord> records;
        TPgnCounts counts;
        std::string error;
        const bool read = GameRecords(game, records, counts, error);
        // All or nothing: a game that is refused must not leave some of its records behind.
        Require(read ? records.size() == counts.Records : records.empty());
        for (const TDataRecord& record : records) Require(CheckDataRecord(record, error));
        Require(Game().Position.KingSq[WHITE] >= 0 && Game().Position.KingSq[BLACK] >= 0);
    }
    SetupPosition(StartFen, false);
}

TFuzzEntry FuzzEntryNamed(const std::string& name) {
    if (name == "fen") return FuzzFenReader;
    if (name == "moves") return FuzzMoveReader;
    if (name == "settings") return FuzzSettingsReader;
    if (name == "commands") return FuzzCommandLines;
    if (name == "pgn") return FuzzPgnReader;
    return nullptr;
}
