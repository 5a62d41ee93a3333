// Move generation checked against the known perft counts of the suite positions and of the Chess960
// positions (every starting arrangement and positions from random play, half in Shredder-FEN).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "BoardTestUtil.h"
#include "TestData.h"
#include "board/UnitMoves.h"

#include "frontend/GameRecord.h"

namespace {

uint64_t Perft(TBoard& board, int depth) {
    TMoveList list;
    const int n = board.GenerateLegal(0, list);
    if (depth == 1) return static_cast<uint64_t>(n);
    TUndoInfo undo;
    board.SaveState(undo);
    TCheckInfo ci;
    board.InitCheckInfo(ci);
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        const TMove m = EntryMove(list.Entries[i]);
        board.MakeMove(m, undo, board.GivesCheck(m, ci));
        total += Perft(board, depth - 1);
        board.UnmakeMove(m, undo);
    }
    return total;
}

struct TSuiteLine {
    std::string Fen;
    std::vector<uint64_t> Counts;  // Counts[d - 1] = perft(d)
};

std::vector<TSuiteLine> ReadSuite(const std::string& file) {
    std::vector<TSuiteLine> suite;
    std::ifstream in = OpenTestData(file);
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

struct TSuite {
    const char* File;
    bool Chess960;
    int Unreachable;  // positions with checks no move can give, which the reader refuses
};
const TSuite STANDARD = {"perftsuite.epd", false, 1};
const TSuite CHESS960 = {"chess960.epd", true, 0};

// Checks every position of the suite from minDepth to maxDepth, but skips depths whose count exceeds nodeCap.
void CheckSuite(const TSuite& suite, int minDepth, int maxDepth, uint64_t nodeCap) {
    const std::vector<TSuiteLine> lines = ReadSuite(suite.File);
    ASSERT_GT(lines.size(), 100u);
    const TChess960Rules rules;
    Chess960 = suite.Chess960;
    TBoard& board = Game();
    int unreachable = 0;
    for (const TSuiteLine& entry : lines) {
        // one position has bishops checking from both sides of the king, which no move can give
        if (board.ParseFen(entry.Fen) == "Impossible check") {
            unreachable++;
            continue;
        }
        ASSERT_TRUE(SetupPosition(entry.Fen, true)) << entry.Fen;
        const std::string before = board.GetFen();
        for (int d = minDepth; d <= maxDepth && d <= static_cast<int>(entry.Counts.size()); ++d) {
            if (entry.Counts[d - 1] > nodeCap) break;
            EXPECT_EQ(Perft(board, d), entry.Counts[d - 1]) << entry.Fen << " depth " << d;
        }
        EXPECT_EQ(board.GetFen(), before);
    }
    EXPECT_EQ(unreachable, suite.Unreachable);
    SetupPosition(StartFen, false);
}

}  // namespace

// The fast run stops below the largest counts; unoptimised (sanitizer) builds take a smaller share.
#ifdef NDEBUG
constexpr uint64_t FAST_NODE_CAP = 120000000;
#else
constexpr uint64_t FAST_NODE_CAP = 1000000;
#endif

TEST(PerftSuite, CountsToModerateDepth) { CheckSuite(STANDARD, 1, 6, FAST_NODE_CAP); }

TEST(PerftSuite, SlowAllDepths) { CheckSuite(STANDARD, 1, 99, ~0ULL); }

TEST(PerftSuite, Chess960ToDepthThree) { CheckSuite(CHESS960, 1, 3, ~0ULL); }

TEST(PerftSuite, SlowChess960DepthFour) { CheckSuite(CHESS960, 4, 4, ~0ULL); }
