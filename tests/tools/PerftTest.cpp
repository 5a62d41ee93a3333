// Perft and divide: counts with and without the cache, the number formats and the table layouts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "tools/Perft.h"

namespace {

const std::string DASHES(82, '-');
const std::string BOX = "\xE2\x94\x82";

// getline takes off the LF but leaves a CR, so divide's move lines are compared with their "\r". A
// newline at the end of the text adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct TCounts {
    const char* fen;
    std::vector<int64_t> counts;  // depth 1, 2, ...
};

const TCounts COUNTS[] = {
    {StartFen, {20, 400, 8902, 197281}},
    {KiwipeteFen, {48, 2039, 97862}},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238}},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467}},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379}},
};

TEST(Perft, CountsAreTheSameWithAndWithoutTheCache) {
    for (const TCounts& c : COUNTS) {
        SetupPosition(c.fen, false);
        // Taken from GetFen rather than c.fen, so that the comparison at the end is between two
        // strings written by the same code.
        const std::string fen = Game().GetFen();
        for (size_t i = 0; i < c.counts.size(); i++) {
            const int depth = static_cast<int>(i) + 1;
            // Both counters run without a cache here. The release is repeated at each depth, so it
            // must also work when no cache is held.
            ReleasePerftCache();
            EXPECT_EQ(Perft(Game(), depth), c.counts[i]) << c.fen << " depth " << depth << " uncached";
            EXPECT_EQ(PerftTree(Game(), depth), c.counts[i]) << c.fen << " depth " << depth << " uncached tree";
        }
        // one cache kept over all depths, as the perft command and the suite keep it
        CreatePerftCache();
        // Entries from the shallower depths are still in the cache when a deeper count starts, so
        // a count stored for one depth must not be used for another.
        for (size_t i = 0; i < c.counts.size(); i++)
            EXPECT_EQ(PerftTree(Game(), static_cast<int>(i) + 1), c.counts[i]) << c.fen << " cached tree";
        ReleasePerftCache();
        // A new cache keeps Perft from reading what PerftTree stored. Pass 0 fills it; pass 1 asks
        // for depth 1 again after the deepest count and can be answered from stored entries.
        CreatePerftCache();
        for (int pass = 0; pass < 2; pass++)
            for (size_t i = 0; i < c.counts.size(); i++)
                EXPECT_EQ(Perft(Game(), static_cast<int>(i) + 1), c.counts[i]) << c.fen << " cached, pass " << pass;
        ReleasePerftCache();
        EXPECT_EQ(Game().GetFen(), fen) << "perft must leave the position as it was";
    }
}

TEST(Perft, NumberFormats) {
    struct Thousands {
        int64_t value;
        int width;
        const char* text;
    };
    // The width is a minimum and pads on the left: 1,234,567 has nine characters, so width 16 puts
    // seven spaces before it. A width that is too small cuts nothing, and a negative one adds
    // nothing.
    const Thousands thousands[] = {
        {0, 0, "0"},
        {999, 0, "999"},
        {1000, 0, "1,000"},
        {1000005, 0, "1,000,005"},
        {-1234, 0, "-1,234"},
        {1234567, 16, "       1,234,567"},
        {1234567, 3, "1,234,567"},
        {42, -6, "42"},
        {8031647685LL, 0, "8,031,647,685"},
    };
    for (const Thousands& t : thousands) EXPECT_EQ(FormatThousands(t.value, t.width), t.text) << t.value;

    // The sign of the width picks the side: negative pads on the left, positive on the right.
    // Longer text comes back whole.
    EXPECT_EQ(PadText("ab", -5), "   ab");
    EXPECT_EQ(PadText("ab", 5), "ab   ");
    EXPECT_EQ(PadText("abcdef", -3), "abcdef");
    EXPECT_EQ(PadText("abcdef", 3), "abcdef");

    struct Elapsed {
        uint32_t ms;
        const char* text;
    };
    // Minutes and hours appear only once they are reached, and the parts after the leading one
    // keep their zeros: 3725004 ms is 3600000 + 2 * 60000 + 5004, hence 1h02m05.004.
    const Elapsed elapsed[] = {
        {0, "0.000"},
        {7, "0.007"},
        {1234, "1.234"},
        {59999, "59.999"},
        {61005, "1m01.005"},
        {600000, "10m00.000"},
        {3725004, "1h02m05.004"},
        {3600000, "1h00m00.000"},
        {36061001, "10h01m01.001"},
    };
    for (const Elapsed& e : elapsed) EXPECT_EQ(FormatElapsed(e.ms), e.text) << e.ms;

    struct Nps {
        uint64_t ms;
        uint64_t nodes;
        const char* text;
    };
    // Speed is nodes * 1000 / ms, shown to three figures: 1234567 nodes in 1000 ms give 1.23M.
    // Zero milliseconds print a fixed text instead of dividing. M is the largest unit here, so
    // 8031647685 per second becomes 8032M.
    const Nps nps[] = {
        {0, 0, "o-o"},
        {0, 123456789, "o-o"},
        {1000, 12345678, "12.3M"},
        {1000, 1234567, "1.23M"},
        {1000, 123456, "123k"},
        {1000, 5432, "5.43k"},
        {1000, 54321, "54.3k"},
        {1000, 999, "999"},
        {1000, 150000000, "150M"},
        {2000, 3, "2"},                  // 1.5 rounds to the even neighbour
        {1000, 8031647685ULL, "8032M"},  // counts beyond 32 bits keep their speed
        {10000, 80316476850ULL, "8032M"},
    };
    for (const Nps& n : nps) EXPECT_EQ(FormatNps(n.ms, n.nodes), n.text) << n.ms << " " << n.nodes;
}

TEST(Perft, PerftCommandPrintsItsFramedTable) {
    SetupPosition(StartFen, false);
    testing::internal::CaptureStdout();
    PerftCommand(3);
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], DASHES);
    EXPECT_EQ(lines[1], "PERFT " + Game().GetFen());
    EXPECT_EQ(lines[2], DASHES);
    EXPECT_EQ(lines[3], "Depth           Nodes      Time     NPS");
    EXPECT_EQ(lines[4], DASHES);
    const char* counts[] = {"    1              20", "    2             400", "    3           8,902"};
    for (int i = 0; i < 3; i++) {
        // The depth takes 5 columns and the nodes 16, together 21. Time and speed differ from run
        // to run, so only the full width of 39 is checked for them.
        EXPECT_EQ(lines[5 + i].substr(0, 21), counts[i]);
        EXPECT_EQ(lines[5 + i].size(), 39u) << lines[5 + i];
    }
    EXPECT_EQ(lines[8], DASHES);
    EXPECT_EQ(PerftCache, nullptr) << "the command releases its cache";
}

TEST(Perft, DivideListsEveryRootMoveWithItsCount) {
    SetupPosition("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", false);
    testing::internal::CaptureStdout();
    DivideCommand(2);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<std::string> lines = Lines(out);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[1], "DIVIDE " + Game().GetFen());
    EXPECT_EQ(lines[3], "#      Move     Nodes");
    // rook moves first, then the king's, then castling, in generator order; each line ends CR LF
    TMoveList moves;
    const int n = Game().GenerateLegal(0, moves);
    // Five heading lines, n moves, the summary at 5 + n and the closing rule at 6 + n.
    ASSERT_EQ(lines.size(), static_cast<size_t>(n) + 7);
    EXPECT_EQ(lines[5], "a1b1 1 5\r");
    // Castling puts the rook on d1, which takes d7 and d8 from the black king and leaves e7, f7
    // and f8. After a1b1 it has all five squares.
    EXPECT_EQ(lines[5 + n - 1], "e1c1 " + std::to_string(n) + " 3\r");
    int64_t total = 0;
    for (int k = 0; k < n; k++) {
        const std::string& line = lines[5 + k];
        // The count follows the last space; stoll stops at the CR.
        total += std::stoll(line.substr(line.rfind(' ') + 1));
    }
    EXPECT_EQ(total, Perft(Game(), 2));
    EXPECT_EQ(lines[5 + n].substr(5, 16), FormatThousands(total, 16));
    EXPECT_EQ(lines[6 + n], DASHES);
}

TEST(Perft, DivideOneAndBadDepths) {
    SetupPosition(StartFen, false);
    testing::internal::CaptureStdout();
    DivideCommand(1);
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 7u);  // frame and summary, no move lines
    EXPECT_EQ(lines[5].substr(5, 16), "              20");

    struct Bad {
        int depth;
        bool divide;
        const char* text;
    };
    const Bad bad[] = {
        {0, false, "Usage: perft <1..128>\n"},   {129, false, "Usage: perft <1..128>\n"},
        {-3, false, "Usage: perft <1..128>\n"},  {0, true, "Usage: divide <1..128>\n"},
        {129, true, "Usage: divide <1..128>\n"},
    };
    for (const Bad& b : bad) {
        testing::internal::CaptureStdout();
        if (b.divide) DivideCommand(b.depth);
        else PerftCommand(b.depth);
        // The whole output is compared, so a bad depth may print the usage line and nothing else.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), b.text) << b.depth;
    }
}

TEST(Perft, SuiteLinesMarkRightAndWrongCounts) {
    SetupPosition(StartFen, false);
    CreatePerftCache();
    PerftExpected[3] = 8902;
    // One more than the true 400, to force a mismatch. The table is indexed by depth.
    PerftExpected[2] = 401;
    testing::internal::CaptureStdout();
    EXPECT_EQ(PerftSuiteCount(3, true), 0);
    EXPECT_EQ(PerftSuiteCount(2, true), 1);
    // With false the count is not judged: the result is 0 and the row carries no verdict, so no
    // expected value is set for depth 1.
    EXPECT_EQ(PerftSuiteCount(1, false), 0);
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
    // Released before the assertions, since a failing ASSERT leaves the test at once and would
    // keep the cache alive.
    ReleasePerftCache();
    ASSERT_EQ(lines.size(), 3u);
    // BOX is three bytes long, so the prefix is 3 + 7 + 3 + 16 + 3 = 32 bytes.
    EXPECT_EQ(lines[0].substr(0, 32), BOX + "     3 " + BOX + "          8,902 " + BOX);
    EXPECT_NE(lines[0].find(BOX + "          8,902 " + BOX + " PERFect! " + BOX), std::string::npos) << lines[0];
    // The figure beside the verdict is the expected 401, not the 400 that were counted.
    EXPECT_NE(lines[1].find(BOX + "            401 " + BOX + " *WRONG!* " + BOX), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].substr(0, 32), BOX + "     1 " + BOX + "             20 " + BOX);
    EXPECT_EQ(lines[2].substr(lines[2].size() - 4), " " + BOX);
}

// A cached subtree count above 2^32 comes back whole.
TEST(Perft, CachedCountsKeepAllSixtyFourBits) {
    SetupPosition(StartFen, false);
    CreatePerftCache();
    TMoveList moves;
    ASSERT_EQ(Game().GenerateLegal(0, moves), 20);
    const TMove first = EntryMove(moves.Entries[0]);
    TUndoInfo undo;
    Game().SaveState(undo);
    Game().MakeMove(first, undo, false);
    // The child's key can only be read while the move is on the board; unmaking it restores the
    // root for the PerftTree call below.
    const _hash child = Game().Position.Key;
    Game().UnmakeMove(first, undo);
    const uint64_t big = (1ULL << 32) + 7;
    // The mask picks the slot from the low bits of the key, which needs a power of two as the
    // cache size. The whole key is stored too, as different positions can share a slot.
    PerftCache[static_cast<uint64_t>(child) & (PERFT_CACHE_SIZE - 1)] = {2, big, child};
    // The planted count stands for the first move's 20 replies, and the other 19 moves add 20
    // each: 4294967303 + 380 = 4294967683. A count cut to 32 bits would give 387.
    EXPECT_EQ(PerftTree(Game(), 2), static_cast<int64_t>(big) + 19 * 20);
    ReleasePerftCache();
}

// Kiwipete at depth 6 has more than 2^32 leaves: the cached subtree counts must hold them.
TEST(Perft, SlowKiwipeteDepthSixBeyond32Bits) {
    SetupPosition(KiwipeteFen, false);
    CreatePerftCache();
    // Cut to 32 bits this total would read 3736680389.
    EXPECT_EQ(PerftTree(Game(), 6), 8031647685LL);
    ReleasePerftCache();
    SetupPosition(StartFen, false);
}

}  // namespace
