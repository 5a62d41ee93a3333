// Perft and divide: leaf counts of the legal move tree, their framed tables, and the perft cache.
#include "tools/Perft.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "board/UnitMoves.h"
#include "core/Global_Functions.h"
#include "frontend/GameRecord.h"
#include "frontend/Notation.h"
#include "platform/Console.h"

TPerftEntry* PerftCache = nullptr;
int64_t PerftExpected[PERFT_MAX_DEPTH + 1];

namespace {

// The vertical box line, U+2502 in UTF-8 (the console writes UTF-8).
const std::string BOX = "\xE2\x94\x82";
const std::string DASH_LINE(82, '-');

inline TPerftEntry& Slot(_hash key) { return PerftCache[static_cast<uint64_t>(key) & (PERFT_CACHE_SIZE - 1)]; }

// Floating point brought to the nearest integer, halves to even.
uint64_t RoundEven(double x) {
    if (!(x < 1.8e19)) return UINT64_MAX;  // beyond any count, and never an out-of-range conversion
    return static_cast<uint64_t>(std::nearbyint(x));
}

std::string FixedText(double value, int decimals, int width) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
    return buffer;
}

// Table columns shared by the perft-suite rows: depth, count, time and speed between box lines.
std::string SuiteColumns(int depth, int64_t count) {
    const uint32_t time = static_cast<uint32_t>(ElapsedMs());
    const uint64_t speedTime = ElapsedMs();
    return BOX + " " + FormatThousands(depth, 5) + " " + BOX + " " + FormatThousands(count, 14) + " " + BOX + " " +
           PadText(FormatElapsed(time), -10) + " " + BOX + " " +
           PadText(FormatNps(speedTime, static_cast<uint64_t>(count)), -8) + " " + BOX;
}

std::string TableLine(int first, int64_t nodes, uint64_t ms) {
    return FormatThousands(first, 5) + FormatThousands(nodes, 16) +
           PadText(FormatElapsed(static_cast<uint32_t>(ms)), -10) +
           PadText(FormatNps(ms, static_cast<uint64_t>(nodes)), -8);
}

// Plays each of the n legal moves of the list in turn, adds up what count(index, move) returns in
// the position after it, and takes the move back.
template <class Count>
inline int64_t SumOverChildren(TBoard& board, const TMoveList& moves, int n, Count count) {
    TUndoInfo undo;
    TCheckInfo checkInfo;
    board.SaveState(undo);
    board.InitCheckInfo(checkInfo);
    int64_t nodes = 0;
    for (int i = 0; i < n; i++) {
        const TMove move = EntryMove(moves.Entries[i]);
        board.MakeMove(move, undo, board.GivesCheck(move, checkInfo));
        nodes += count(i, move);
        board.UnmakeMove(move, undo);
    }
    return nodes;
}

// Sum of the leaf counts below each of the n legal moves in the list.
int64_t PerftChildren(TBoard& board, const TMoveList& moves, int n, int depth) {
    return SumOverChildren(board, moves, n, [&board, depth](int, TMove) { return Perft(board, depth - 1); });
}

}  // namespace

void CreatePerftCache() {
    ReleasePerftCache();
    PerftCache = new TPerftEntry[PERFT_CACHE_SIZE]();
}

void ReleasePerftCache() {
    delete[] PerftCache;
    PerftCache = nullptr;
}

int64_t Perft(TBoard& board, int depth) {
    if (PerftCache != nullptr) {
        const TPerftEntry& e = Slot(board.Position.Key);
        if (e.key == board.Position.Key && e.depth >= static_cast<uint32_t>(depth))
            return static_cast<int64_t>(e.count);
    }
    TMoveList moves;
    const int n = board.GenerateLegal(0, moves);
    // the last ply is counted in bulk: the number of legal moves is the answer
    if (depth <= 1) {
        if (PerftCache != nullptr) Slot(board.Position.Key) = {1, static_cast<uint64_t>(n), board.Position.Key};
        return n;
    }
    return PerftChildren(board, moves, n, depth);
}

int64_t PerftTree(TBoard& board, int depth) {
    TMoveList moves;
    const int n = board.GenerateLegal(0, moves);
    if (depth < 2) return n;
    return SumOverChildren(board, moves, n, [&board, depth](int, TMove) -> int64_t {
        if (PerftCache == nullptr) return PerftTree(board, depth - 1);
        // a child's subtree count is tagged with the parent's depth
        TPerftEntry& e = Slot(board.Position.Key);
        if (e.key == board.Position.Key && e.depth == static_cast<uint32_t>(depth))
            return static_cast<int64_t>(e.count);
        const int64_t c = PerftTree(board, depth - 1);
        Slot(board.Position.Key) = {static_cast<uint32_t>(depth), static_cast<uint64_t>(c), board.Position.Key};
        return c;
    });
}

namespace {

// Both console commands: check the depth, frame the table, and run its body with a fresh cache.
void FramedCommand(int depth, const std::string& name, const std::string& title, const std::string& columns,
                   void (*body)(int)) {
    if (depth < 1 || depth > PERFT_MAX_DEPTH) {
        WriteLine("Usage: " + name + " <1.." + std::to_string(PERFT_MAX_DEPTH) + ">");
        return;
    }
    CreatePerftCache();
    WriteLine(DASH_LINE);
    WriteLine(title + Game().GetFen());
    WriteLine(DASH_LINE);
    WriteLine(columns);
    WriteLine(DASH_LINE);
    body(depth);
    WriteLine(DASH_LINE);
    ReleasePerftCache();
}

}  // namespace

void PerftCommand(int depth) {
    FramedCommand(depth, "perft", "PERFT ", "Depth           Nodes      Time     NPS", PerftTable);
}

void DivideCommand(int depth) { FramedCommand(depth, "divide", "DIVIDE ", "#      Move     Nodes", DivideTable); }

void PerftTable(int depth) {
    for (int i = 1; i <= depth; i++) {
        StartClock();
        const int64_t nodes = PerftTree(Game(), i);
        WriteLine(TableLine(i, nodes, ElapsedMs()));
    }
}

void DivideTable(int depth) {
    StartClock();
    TMoveList moves;
    const int rootMoves = Game().GenerateLegal(0, moves);
    const int64_t total = DivideList(depth);
    // the summary line's first column shows the number of root moves
    WriteLine(TableLine(rootMoves, total, ElapsedMs()));
}

int64_t DivideList(int depth) {
    StartClock();
    TBoard& board = Game();
    TMoveList moves;
    const int n = board.GenerateLegal(0, moves);
    if (depth <= 1) return n;
    return SumOverChildren(board, moves, n, [&board, depth](int i, TMove move) {
        const int64_t c = Perft(board, depth - 1);
        WriteText(MoveToCoordinate(move) + " " + std::to_string(i + 1) + " " + std::to_string(c) + "\r\n");
        return c;
    });
}

int PerftSuiteCount(int depth, bool compare) {
    StartClock();
    TBoard& board = Game();
    TMoveList moves;
    const int n = board.GenerateLegal(0, moves);
    const int64_t count = depth > 1 ? PerftChildren(board, moves, n, depth) : n;
    if (!compare) {
        PrintPerftLine(depth, count);
        return 0;
    }
    const int64_t expected = depth >= 1 && depth <= PERFT_MAX_DEPTH ? PerftExpected[depth] : 0;
    return PrintPerftSuiteLine(depth, count, expected) ? 1 : 0;
}

bool PrintPerftSuiteLine(int depth, int64_t count, int64_t expected) {
    WriteText(SuiteColumns(depth, count) + " " + FormatThousands(expected, 14) + " " + BOX + " ");
    if (count == expected) {
        WriteLine("PERFect! " + BOX);
        return false;
    }
    SetColour(0);
    WriteText("*WRONG!*");
    SetColour(5);
    WriteLine(" " + BOX);
    return true;
}

void PrintPerftLine(int depth, int64_t count) { WriteLine(SuiteColumns(depth, count)); }

std::string FormatThousands(int64_t value, int width) {
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string text;
    do {
        const unsigned group = static_cast<unsigned>(magnitude % 1000);
        magnitude /= 1000;
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, magnitude > 0 ? "%03u" : "%u", group);
        text = text.empty() ? std::string(buffer) : std::string(buffer) + "," + text;
    } while (magnitude > 0);
    if (value < 0) text = "-" + text;
    if (width > 0 && static_cast<int>(text.size()) < width) text = std::string(width - text.size(), ' ') + text;
    return text;
}

std::string PadText(const std::string& text, int width) {
    const int size = static_cast<int>(text.size());
    if (width < 0 && size < -width) return std::string(-width - size, ' ') + text;
    if (width >= 0 && size < width) return text + std::string(width - size, ' ');
    return text;
}

std::string FormatElapsed(uint32_t ms) {
    // hours, minutes and seconds appear only when needed; below the first shown unit fields have two digits
    char h[16] = "", m[16] = "", s[16] = "";
    if (ms >= 3600000) {
        std::snprintf(h, sizeof h, "%uh", ms / 3600000);
        ms %= 3600000;
    }
    if (ms < 60000) {
        if (h[0] != 0) std::snprintf(m, sizeof m, "00m");
    } else {
        std::snprintf(m, sizeof m, h[0] != 0 ? "%02um" : "%um", ms / 60000);
        ms %= 60000;
    }
    const bool longer = h[0] != 0 || m[0] != 0;
    if (ms < 1000) {
        std::snprintf(s, sizeof s, longer ? "00." : "0.");
    } else {
        std::snprintf(s, sizeof s, longer ? "%02u." : "%u.", ms / 1000);
        ms %= 1000;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s%s%s%03u", h, m, s, ms);
    return text;
}

std::string FormatNps(uint64_t ms, uint64_t nodes) {
    if (ms == 0) return "o-o";
    const uint64_t r = RoundEven(static_cast<double>(nodes) / static_cast<double>(ms) * 1000.0);
    if (r >= 100000000) return std::to_string(RoundEven(r / 1000000.0)) + "M";
    if (r >= 10000000) return FixedText(RoundEven(r / 100000.0) / 10.0, 1, 4) + "M";
    if (r >= 1000000) return FixedText(RoundEven(r / 10000.0) / 100.0, 2, 4) + "M";
    if (r >= 100000) return std::to_string(RoundEven(r / 1000.0)) + "k";
    if (r >= 10000) return FixedText(RoundEven(r / 100.0) / 10.0, 1, 4) + "k";
    if (r >= 1000) return FixedText(RoundEven(r / 10.0) / 100.0, 2, 4) + "k";
    return std::to_string(r);
}
