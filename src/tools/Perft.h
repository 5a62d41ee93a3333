// Perft and divide: leaf counts of the legal move tree, framed tables, and the perft cache.
#pragma once

#include <cstdint>
#include <string>

#include "board/UnitMoves.h"
#include "core/UTypes.h"
#include "tools/ToolCommands.h"

constexpr int PERFT_MAX_DEPTH = 128;
constexpr int PERFT_CACHE_SIZE = 1 << 20;

// One cache slot: the count of a position (full key) at a depth. The count is 64 bits wide so that
// subtrees of 2^32 nodes and more are stored exactly.
struct TPerftEntry {
    uint32_t depth;
    uint64_t count;
    _hash key;
};

// Exists only while a perft, divide or perft-suite run is active (nullptr otherwise).
extern TPerftEntry* PerftCache;
// Expected counts of the current perft-suite position, indexed by depth 1..128.
extern int64_t PerftExpected[PERFT_MAX_DEPTH + 1];

void CreatePerftCache();  // all entries zero
void ReleasePerftCache();

// Leaf count; caches the move counts of the positions one ply above the leaves. Works without a cache too.
int64_t Perft(TBoard& board, int depth);
// Leaf count; caches the subtree count of every child position, tagged with its parent's depth.
int64_t PerftTree(TBoard& board, int depth);

// The tables of the console commands "perft" and "divide" (in ToolCommands.h).
void PerftTable(int depth);
void DivideTable(int depth);
int64_t DivideList(int depth);

// One perft-suite depth: counts and prints a table row; returns 1 when the count differs from the expected one.
int PerftSuiteCount(int depth, bool compare);
bool PrintPerftSuiteLine(int depth, int64_t count, int64_t expected);
void PrintPerftLine(int depth, int64_t count);

std::string FormatThousands(int64_t value, int width);
std::string PadText(const std::string& text, int width);
std::string FormatElapsed(uint32_t ms);
std::string FormatNps(uint64_t ms, uint64_t nodes);
