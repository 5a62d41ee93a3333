#include "frontend/UnitOutput.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "board/UnitMoves.h"
#include "core/Global_Functions.h"
#include "eval/Nnue.h"
#include "frontend/GameRecord.h"
#include "frontend/Notation.h"
#include "frontend/Poll.h"
#include "frontend/Text.h"
#include "frontend/TimeControl.h"
#include "platform/Console.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/Strength.h"
#include "search/Tablebase.h"
#include "search/UnitHash.h"
#include "search/UnitHistory.h"
#include "search/UnitSearch.h"
#include "tools/ToolCommands.h"

#ifndef TORVEX_BUILD_TIME
#define TORVEX_BUILD_TIME "2025-12-28 14:07:09"
#endif

namespace {

const char* const HELP_GO[] = {
    "GO COMMAND",
    "go [infinite]: infinite analysis",
    "go depth <depth>: analyze until the given root depth is reached",
    "go movetime <msecs>: analyze for the specified time",
    "go nodes <nodes>: analyze the specified number of nodes (approximate)",
};

const char* const HELP_COMMANDS[] = {
    "COMMANDS",
    "be[nch]: analyze some test positions at fixed depths",
    "b[oard]:  view current board and static evaluation",
    "d[ivide]: <depth> run a perft split by move on current position",
    "eval: show the static evaluation of current position term by term",
    "f[en]: print FEN string of current position",
    "go [UCI-style options]: start the analysis; type 'help go' for details",
    "h[elp] (or ?): show this list of commands",
    "k[iwi]: setup Kiwipete position (useful for perft tests)",
    "l[ist]: list the legal moves for current position",
    "m[ove] [secs]: play a move after thinking for <secs> seconds,",
    " default 5 secs; a new value becomes the new def.",
    "n[ew]; start a new game",
    "p[erft] <depth>: test the move generation on current position",
    "pe[rftsuite]: run a perft test using a specified EPD file",
    "q[uit]: leave Torvex",
    "stop: stop analysis",
    "s[etboard] <fen>: set board position to <fen>",
    "t[estsuite]: runs an EPD testsuite file",
    "u[nmake]: take back last played move",
    "uci: enter UCI mode (UCI commands are already accepted)",
    "v[valsuite]: runs an eval test on an EPD file",
    "...or enter your move ",
};

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2);
}

std::string TwoDigits(int64_t v) {
    std::string text = std::to_string(v);
    if (text.size() < 2) text.insert(text.begin(), '0');
    return text;
}

void UciHandshake() {
    WriteLine(std::string("id name ") + BUILD_TAG);
    WriteLine("id author the Torvex developers");
    WriteLine("option name Hash type spin default " + std::to_string(HASH_SIZE) + " min 16 max 8192");
    WriteLine("option name MoveOverhead type spin default " + std::to_string(MOVE_OVERHEAD) + " min 0 max 1000");
    WriteLine("option name Threads type spin default 1 min 1 max " + std::to_string(MAX_THREADS));
    WriteLine("option name MultiPV type spin default " + std::to_string(MultiPV) + " min 1 max 256");
    WriteLine(std::string("option name Ponder type check default ") + (PonderOption ? "true" : "false"));
    WriteLine("option name Clear Hash type button");
    WriteLine(std::string("option name UCI_LimitStrength type check default ") + (LimitStrength ? "true" : "false"));
    WriteLine("option name UCI_Elo type spin default " + std::to_string(StrengthElo) + " min " +
              std::to_string(MIN_STRENGTH_ELO) + " max " + std::to_string(MAX_STRENGTH_ELO));
    WriteLine(std::string("option name Use NNUE type check default ") + (UseNnue ? "true" : "false"));
    WriteLine("option name EvalFile type string default " + NetworkSource());
    WriteLine(std::string("option name UCI_Chess960 type check default ") + (Chess960 ? "true" : "false"));
    WriteLine(std::string("option name UCI_ShowWDL type check default ") + (ShowWdl ? "true" : "false"));
#ifdef TORVEX_SYZYGY
    WriteLine("option name SyzygyPath type string default <empty>");
    WriteLine("option name SyzygyProbeDepth type spin default 1 min 1 max 100");
    WriteLine("option name Syzygy50MoveRule type check default true");
    WriteLine("option name SyzygyProbeLimit type spin default 7 min 0 max 7");
#endif
    WriteLine("uciok");
}

// Makes the table HASH_SIZE megabytes (only empties it when it has that size already). When the system
// has no block that large, a table already there stays; at start-up the largest size to be had is taken.
void AllocateHashTable() {
    int32_t mb = HASH_SIZE;
    while (!ResizeHash(mb) && HashSizeMb() == 0 && mb > 16) mb /= 2;
    if (HashSizeMb() == HASH_SIZE) return;
    const std::string wanted = "info string no memory for a hash table of " + std::to_string(HASH_SIZE) + " MB";
    if (HashSizeMb() == 0) {
        WriteLine(wanted + ", searching without one");
        return;
    }
    WriteLine(wanted + (mb == HashSizeMb() ? ", using " : ", keeping the one of ") + std::to_string(HashSizeMb()) +
              " MB");
    HASH_SIZE = HashSizeMb();
}

// Empties the transposition table and the histories and restarts the table's age, so that a search
// afterwards counts the same nodes as one in a freshly started engine.
void ClearSearchMemory() {
    AllocateHashTable();
    HashAge = 0;
    MainWorker().ClearHistory();
    ClearHelperHistories();
}

// The value of a check option: true or false, anything else is no value.
bool ReadCheckValue(const std::string& text, bool& value) {
    if (text != "true" && text != "false") return false;
    value = text == "true";
    return true;
}

// Loads a network file named in an option, keeping the one in use when the file is refused.
void LoadEvalFile(const std::string& path) {
    const std::string previous = NetworkSource();
    const std::string message = LoadNetworkFile(path);
    if (message.empty()) WriteLine("info string EvalFile " + NetworkSource() + " loaded");
    else WriteLine("info string EvalFile " + path + " refused: " + message + "; keeping " + previous);
}

#ifdef TORVEX_SYZYGY
// The tablebase options (value as typed: a path keeps its case and blanks); false when name is none of them.
bool SetSyzygyOption(const std::string& name, const std::string& value) {
    const std::string lower = LowerAscii(value);
    int32_t n = 0;
    const bool number = ParseSaturated(lower, n);
    if (name == "syzygypath") {
        WriteLine("info string " + LoadTablebases(value));
    } else if (name == "syzygyprobedepth") {
        if (number && n >= 1 && n <= 100) SyzygyProbeDepth = n;
        else WriteLine("info string SyzygyProbeDepth takes a number from 1 to 100, not '" + value + "'");
    } else if (name == "syzygyprobelimit") {
        if (number && n >= 0 && n <= 7) SyzygyProbeLimit = n;
        else WriteLine("info string SyzygyProbeLimit takes a number from 0 to 7, not '" + value + "'");
    } else if (name == "syzygy50moverule") {
        if (!ReadCheckValue(lower, Syzygy50MoveRule))
            WriteLine("info string Syzygy50MoveRule takes true or false, not '" + value + "'");
    } else {
        return false;
    }
    return true;
}
#endif

void SetOptionCommand(std::string rest) {
    // A file name keeps its letter case and blanks: everything after the word "value".
    const size_t valueAt = LowerAscii(rest).find(" value ");
    const std::string valueText = valueAt == std::string::npos ? std::string() : Trim(rest.substr(valueAt + 7));
    rest = LowerAscii(rest);
    if (NextToken(rest, ' ') != "name") return;
    // A name may have blanks in it ("Clear Hash"): it runs up to the word "value".
    std::string name, token;
    while (!(token = NextToken(rest, ' ')).empty() && token != "value") name += (name.empty() ? "" : " ") + token;
    if (name == "clear hash") {
        ClearSearchMemory();
        return;
    }
    if (token != "value") return;
#ifdef TORVEX_SYZYGY
    if (SetSyzygyOption(name, valueText)) return;
#endif
    const std::string value = NextToken(rest, ' ');
    // A number beyond 32 bits is out of range like any other too large value, not 0.
    int32_t n = 0;
    if (!ParseSaturated(value, n)) n = 0;
    if (name == "hash") {
        if (n < 16 || n > 8192) return;
        HASH_SIZE = HashSizeFor(n);
        AllocateHashTable();
    } else if (name == "moveoverhead") {
        if (n >= 0 && n <= 1000) MOVE_OVERHEAD = n;
    } else if (name == "threads") {
        if (n >= 1 && n <= MAX_THREADS) SetThreadCount(n);
        else
            WriteLine("info string Threads takes a number from 1 to " + std::to_string(MAX_THREADS) + ", not '" +
                      value + "'");
    } else if (name == "multipv") {
        if (n >= 1 && n <= 256) MultiPV = n;
    } else if (name == "ponder") {
        ReadCheckValue(value, PonderOption);
    } else if (name == "uci_limitstrength") {
        ReadCheckValue(value, LimitStrength);
    } else if (name == "uci_elo") {
        if (n >= MIN_STRENGTH_ELO && n <= MAX_STRENGTH_ELO) StrengthElo = n;
    } else if (name == "use nnue") {
        bool on = UseNnue;
        if (ReadCheckValue(value, on)) SetUseNnue(on);
    } else if (name == "evalfile") {
        LoadEvalFile(valueText);
    } else if (name == "uci_showwdl") {
        if (!ReadCheckValue(value, ShowWdl))
            WriteLine("info string UCI_ShowWDL takes true or false, not '" + value + "'");
    } else if (name == "uci_chess960") {
        // applies from the next position command: the castling rules are read with the FEN
        if (!ReadCheckValue(value, Chess960))
            WriteLine("info string UCI_Chess960 takes true or false, not '" + value + "'");
    }
}

void PositionCommand(std::string rest) {
    const std::string kind = LowerAscii(NextToken(rest, ' '));
    std::string fen;
    if (kind == "startpos") {
        fen = StartFen;
    } else if (kind == "fen") {
        const size_t at = LowerAscii(rest).find(" moves");
        if (at != std::string::npos) {
            fen = rest.substr(0, at);
            rest = rest.substr(at + 1);
        } else {
            fen = rest;
            rest.clear();
        }
        if (Trim(fen).empty()) return;  // nothing to set up: the position stays as it was
    } else {
        return;
    }
    SetupPosition(fen, true);
    if (LowerAscii(NextToken(rest, ' ')) != "moves") return;
    while (!rest.empty())
        if (!ReadMove(NextToken(rest, ' '))) break;
}

void SetUnlimited() {
    SearchLimits.PonderTimeLimit = SearchLimits.PonderExtendedTimeLimit = SearchLimits.PonderNormalTimeLimit =
        NO_TIME_LIMIT;
    SearchLimits.DepthLimit = MAX_DEPTH;
    SearchLimits.NodeLimit = NO_NODE_LIMIT;
    SearchLimits.ClockTime = NO_TIME_LIMIT;
    SearchLimits.TimeLimit = NO_TIME_LIMIT;
    SearchLimits.ExtendedTimeLimit = NO_TIME_LIMIT;
    SearchLimits.NormalTimeLimit = NO_TIME_LIMIT;
}

// The words that open a `go` argument; the move list of searchmoves runs until the next of them.
constexpr const char* GO_WORDS[] = {"wtime", "btime", "winc", "binc",   "movestogo", "movetime",
                                    "depth", "nodes", "mate", "ponder", "infinite",  "searchmoves"};

bool IsGoWord(const std::string& token) {
    return std::find_if(std::begin(GO_WORDS), std::end(GO_WORDS),
                        [&token](const char* word) { return token == word; }) != std::end(GO_WORDS);
}

// The legal move written as token in coordinate notation, or 0.
TMove LegalMoveFromText(const std::string& token) {
    TMoveList list;
    const int n = Game().GenerateLegal(0, list);
    for (int i = 0; i < n; i++)
        if (MoveToUci(EntryMove(list.Entries[i])) == token) return EntryMove(list.Entries[i]);
    return 0;
}

// The arguments of one `go`, in any order and combination; a missing or bad clock value counts as 0.
struct TGoArguments {
    int32_t wtime = 0, btime = 0, winc = 0, binc = 0, movetime = 0, movestogo = 0;
    bool clock = false;  // some clock argument was given
    int32_t depth = MAX_DEPTH;
    int64_t nodes = static_cast<int64_t>(NO_NODE_LIMIT);
    int32_t mate = 0;
    bool infinite = false, ponder = false;
    // False for "go depth" or "go nodes" without a number of at least 1: nothing is searched. Elsewhere in
    // the line such a value (and a mate limit below 1) is no limit, and the search answers as usual.
    bool valid = true;
};

// The positive value after depth, nodes or mate (held at the type's end when huge), or 0 when it has none.
template <typename T>
T PositiveArgument(std::string& rest) {
    T value = 0;
    if (!ParseSaturated(NextToken(rest, ' '), value) || value < 1) return 0;
    return value;
}

TGoArguments ReadGoArguments(std::string rest) {
    TGoArguments go;
    SearchLimits.SearchMoveCount = 0;
    std::string token = NextToken(rest, ' ');
    bool first = true;  // the token is the first of the line
    while (!token.empty()) {
        int32_t* clockValue = token == "wtime"       ? &go.wtime
                              : token == "btime"     ? &go.btime
                              : token == "winc"      ? &go.winc
                              : token == "binc"      ? &go.binc
                              : token == "movetime"  ? &go.movetime
                              : token == "movestogo" ? &go.movestogo
                                                     : nullptr;
        if (clockValue) {
            go.clock = true;
            if (!ParseSaturated(NextToken(rest, ' '), *clockValue)) *clockValue = 0;
        } else if (token == "depth") {
            const int32_t depth = std::min(PositiveArgument<int32_t>(rest), MAX_DEPTH);
            if (depth >= 1) go.depth = depth;
            else go.valid = go.valid && !first;
        } else if (token == "nodes") {
            // Node budgets beyond 32 bits are real requests, so the count is read 64 bits wide.
            const int64_t nodes = PositiveArgument<int64_t>(rest);
            if (nodes >= 1) go.nodes = nodes;
            else go.valid = go.valid && !first;
        } else if (token == "mate") {
            go.mate = PositiveArgument<int32_t>(rest);
        } else if (token == "infinite") {
            go.infinite = true;
        } else if (token == "ponder") {
            go.ponder = true;
        } else if (token == "searchmoves") {
            // Moves that are not legal here are left out; the next argument word ends the list.
            for (token = NextToken(rest, ' '); !token.empty() && !IsGoWord(token); token = NextToken(rest, ' ')) {
                const TMove m = LegalMoveFromText(token);
                TMove* end = SearchLimits.SearchMoves + SearchLimits.SearchMoveCount;
                if (m != 0 && std::find(SearchLimits.SearchMoves, end, m) == end)
                    SearchLimits.SearchMoves[SearchLimits.SearchMoveCount++] = m;
            }
            first = false;
            continue;
        }
        first = false;
        token = NextToken(rest, ' ');
    }
    return go;
}

void GoCommand(const std::string& rest) {
    const TGoArguments go = ReadGoArguments(LowerAscii(rest));
    if (!go.valid) {
        SearchLimits.SearchMoveCount = 0;
        return;
    }
    SetUnlimited();
    SearchLimits.DepthLimit = go.depth;
    SearchLimits.NodeLimit = static_cast<uint64_t>(go.nodes);
    SearchLimits.MateLimit = go.mate;
    SearchLimits.Infinite = go.infinite;
    SearchLimits.Pondering = go.ponder;
    if (go.clock) {
        const bool black = Game().Position.SideToMove == BLACK;
        SetClockLimits(black ? go.btime : go.wtime, black ? go.binc : go.winc, go.movestogo, go.movetime);
        // Analysis and pondering ignore the clock: a ponder search takes it up at "ponderhit".
        SearchLimits.PonderTimeLimit = SearchLimits.TimeLimit;
        SearchLimits.PonderExtendedTimeLimit = SearchLimits.ExtendedTimeLimit;
        SearchLimits.PonderNormalTimeLimit = SearchLimits.NormalTimeLimit;
        if (go.infinite || go.ponder)
            SearchLimits.TimeLimit = SearchLimits.ExtendedTimeLimit = SearchLimits.NormalTimeLimit = NO_TIME_LIMIT;
        if (go.infinite)
            SearchLimits.PonderTimeLimit = SearchLimits.PonderExtendedTimeLimit = SearchLimits.PonderNormalTimeLimit =
                NO_TIME_LIMIT;
    }
    RunSearch();
}

void MoveCommand(const std::string& rest) {
    if (!rest.empty()) {
        int32_t seconds = 0;
        DEFAULT_MOVE_TIME = ParseInteger(rest, seconds) ? seconds : 5;
    }
    SetUnlimited();
    // Kept within the no-limit value, so that a huge number of seconds cannot overflow the deadline.
    int64_t ms = static_cast<int64_t>(DEFAULT_MOVE_TIME) * 1000;
    if (ms > NO_TIME_LIMIT) ms = NO_TIME_LIMIT;
    SearchLimits.TimeLimit = static_cast<int32_t>(ms);
    SearchLimits.ExtendedTimeLimit = SearchLimits.TimeLimit;
    SearchLimits.NormalTimeLimit = SearchLimits.TimeLimit;
    SearchLimits.ClockTime = SearchLimits.TimeLimit;
    RunSearch();
    if (MainWorker().BestMove != NO_MOVE) ReadMove(MoveToCoordinate(MainWorker().BestMove));
    ShowBoard();
}

void HelpCommand(std::string rest) {
    if (LowerAscii(NextToken(rest, ' ')) == "go") {
        for (const char* line : HELP_GO) WriteLine(line);
        return;
    }
    PrintLogo();
    for (const char* line : HELP_COMMANDS) WriteLine(line);
}

int32_t DepthArgument(std::string& rest) {
    int32_t depth = 0;
    if (!ParseInteger(NextToken(rest, ' '), depth)) depth = 0;
    return depth;
}

}  // namespace

std::string BannerText() {
    const std::string t = TORVEX_BUILD_TIME;  // "YYYY-MM-DD HH:MM:SS", UTC
    auto field = [&t](size_t at, size_t len) {
        int64_t v = 0;
        if (at + len <= t.size()) std::from_chars(t.data() + at, t.data() + at + len, v);
        return v;
    };
    int64_t y = field(0, 4), mo = field(5, 2), d = field(8, 2);
    int64_t h = field(11, 2) + 1, mi = field(14, 2), s = field(17, 2);
    // The banner shows UTC plus one hour; the extra hour may carry into the next day.
    if (h >= 24) {
        h -= 24;
        CivilFromDays(DaysFromCivil(y, mo, d) + 1, y, mo, d);
    }
    return std::string(BUILD_TAG) + " compiled at " + std::to_string(y) + TwoDigits(mo) + TwoDigits(d) + " " +
           TwoDigits(h) + TwoDigits(mi) + TwoDigits(s);
}

void InitConsole() {
    InitPlatformConsole();
    if (!IsConsole) return;
    ConsoleWrite("\u2654 ");
    ConsoleWriteLine(BannerText());
    ConsoleWriteLine();
    ConsoleWriteLine("Type ? or HELP to get a list of commands");
    ConsoleWriteLine();
}

void MainLoop(const std::vector<std::string>& startCommands) {
    NewGame();
    for (const std::string& command : startCommands) {
        const std::string word = LowerAscii(command);
        if (word == "quit" || word == "q") return;
        SetCommandLineRunning(true);
        InterpretCommand(command);
        for (const std::string& option : TakeDeferredOptions()) InterpretCommand(option);
        SetCommandLineRunning(false);
    }
    for (;;) {
        const int n = InputAvailable();
        if (n == 0) {
            if (InputEnded()) return;
            WaitForInput(1000);
            continue;
        }
        const std::string line = ReadInputLine(n);
        const std::string word = LowerAscii(line);
        if (word == "quit" || word == "q") return;
        InterpretCommand(line);
        // Options sent while that command searched take effect now that it is done.
        for (const std::string& option : TakeDeferredOptions()) InterpretCommand(option);
    }
}

void NewGame() {
    SetupPosition(StartFen, true);
    ClearSearchMemory();
    SearchLimits.TimeLimit = 0;
    ClearGameRecord();
}

void InterpretCommand(const std::string& line) {
    if (line.empty()) return;
    std::string rest = line;
    const std::string command = NextToken(rest, ' ');
    const std::string word = LowerAscii(command);
    if (word.empty()) return;

    if (word == "isready") {
        WriteLine("readyok");
    } else if (word == "setoption") {
        SetOptionCommand(rest);
    } else if (word == "ucinewgame") {
        NewGame();
    } else if (word == "position") {
        PositionCommand(rest);
    } else if (word == "go") {
        GoCommand(rest);
    } else if (word == "quit" || word == "q") {
        // only a bare "quit" line ends the program, and the main loop sees that one first
    } else if (word == "perftsuite" || word == "pe") {
        RunPerftSuite();
    } else if (word == "perft" || word == "p") {
        PerftCommand(DepthArgument(rest));
    } else if (word == "divide" || word == "d") {
        DivideCommand(DepthArgument(rest));
    } else if (word == "genfens") {
        GenFensCommand(rest);
    } else if (word == "bench" || word == "be") {
        RunBenchmark();
    } else if (word == "eval") {
        ShowEvaluation();
    } else if (word == "board" || word == "b") {
        ShowBoard();
    } else if (word == "kiwi" || word == "k") {
        SetupPosition(KiwipeteFen, true);
        WriteLine(std::string("Kiwipete: ") + KiwipeteFen);
        ShowBoard();
    } else if (word == "setboard" || word == "s") {
        if (SetupPosition(rest, true)) ShowBoard();
    } else if (word == "uci") {
        UciHandshake();
    } else if (word == "list" || word == "l") {
        ListLegalMoves();
    } else if (word == "valsuite" || word == "v") {
        RunEvalSuite();
    } else if (word == "testsuite" || word == "t") {
        RunTestSuite();
    } else if (word == "new" || word == "n") {
        NewGame();
        if (IsConsole) ShowBoard();
    } else if ((word == "unmake" || word == "u") && GameRecordCount > 0) {
        TakeBack();
        ShowBoard();
    } else if (word == "fen" || word == "f") {
        WriteLine("FEN of current position: " + Game().GetFen());
    } else if (word == "move" || word == "m") {
        MoveCommand(rest);
    } else if (word == "help" || word == "h" || word == "?") {
        HelpCommand(rest);
    } else if (ReadMove(command) && IsConsole) {
        ShowBoard();
    }
}
