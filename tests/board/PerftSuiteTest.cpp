// Move generation checked against the known perft counts of the suite positions.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TestData.h"
#include "board/UnitMoves.h"

namespace {

uint64_t Perft(int depth) {
    TMoveList list;
    const int n = GenerateLegal(0, list);
    if (depth == 1) return static_cast<uint64_t>(n);
    TUndoInfo undo;
    SaveState(undo);
    TCheckInfo ci;
    InitCheckInfo(ci);
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        const TMove m = EntryMove(list.Entries[i]);
        MakeMove(m, undo, GivesCheck(m, ci));
        total += Perft(depth - 1);
        UnmakeMove(m, undo);
    }
    return total;
}

struct TSuiteLine {
    std::string Fen;
    std::vector<uint64_t> Counts;  // Counts[d - 1] = perft(d)
};

std::vector<TSuiteLine> ReadSuite() {
    std::vector<TSuiteLine> suite;
    std::ifstream in = OpenTestData("perftsuite.epd");
    std::string line;
    while (std::getline(in, line)) {
        size_t semi = line.find(';');
        if (semi == std::string::npos) continue;
        TSuiteLine entry;
        entry.Fen = Trim(line.substr(0, semi));
        size_t pos = semi;
        while ((pos = line.find(";D", pos)) != std::string::npos) {
            pos += 2;
            size_t blank = line.find(' ', pos);
            entry.Counts.push_back(std::stoull(line.substr(blank + 1)));
        }
        suite.push_back(entry);
    }
    return suite;
}

// Checks every suite position up to maxDepth, but skips depths whose count exceeds nodeCap.
void CheckSuite(int maxDepth, uint64_t nodeCap) {
    const std::vector<TSuiteLine> suite = ReadSuite();
    ASSERT_GT(suite.size(), 100u);
    int unreachable = 0;
    for (const TSuiteLine& entry : suite) {
        // one position has bishops checking from both sides of the king, which no move can give
        if (ParseFen(entry.Fen) == "Impossible check") {
            unreachable++;
            continue;
        }
        ASSERT_TRUE(SetFen(entry.Fen, true)) << entry.Fen;
        const std::string before = GetFen();
        for (int d = 1; d <= maxDepth && d <= static_cast<int>(entry.Counts.size()); ++d) {
            if (entry.Counts[d - 1] > nodeCap) break;
            EXPECT_EQ(Perft(d), entry.Counts[d - 1]) << entry.Fen << " depth " << d;
        }
        EXPECT_EQ(GetFen(), before);
    }
    EXPECT_EQ(unreachable, 1);
    SetFen(StartFen, false);
}

}  // namespace

// The fast run stops below the largest counts; unoptimised (sanitizer) builds take a smaller share.
#ifdef NDEBUG
constexpr uint64_t FAST_NODE_CAP = 120000000;
#else
constexpr uint64_t FAST_NODE_CAP = 1000000;
#endif

TEST(PerftSuite, CountsToModerateDepth) { CheckSuite(6, FAST_NODE_CAP); }

TEST(PerftSuite, SlowAllDepths) { CheckSuite(99, ~0ULL); }
