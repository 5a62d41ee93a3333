// Searches of several lines (MultiPV): one info line per line per iteration, best first, each line a legal
// move of its own; with one line the output has no multipv field.
#include <map>
#include <regex>
#include <set>

#include "SearchFixture.h"

#include "frontend/GameRecord.h"

namespace {

struct TInfo {
    int depth;
    int multiPv;  // 0 when the line has no multipv field
    int score;    // centipawns, or 100000 - n for mate in n
    std::vector<std::string> pv;
    bool final;
};

const std::regex MULTI_INFO(
    "info depth (\\d+) seldepth \\d+( multipv (\\d+))? score (cp|mate) (-?\\d+) time \\d+ nodes "
    "\\d+ nps \\d+( hashfull \\d+)? pv (.*)");

std::vector<TInfo> InfoLines(const std::vector<std::string>& lines) {
    std::vector<TInfo> infos;
    for (const std::string& line : lines) {
        std::smatch m;
        if (!std::regex_match(line, m, MULTI_INFO)) continue;
        TInfo info{std::stoi(m[1]), m[3].matched ? std::stoi(m[3]) : 0, 0, {}, m[6].matched};
        const int value = std::stoi(m[5]);
        info.score = m[4] == "cp" ? value : (value > 0 ? 100000 - value : -100000 - value);
        std::string moves = m[7];
        for (size_t at = 0; at < moves.size();) {
            const size_t blank = moves.find(' ', at);
            info.pv.push_back(moves.substr(at, blank - at));
            at = blank == std::string::npos ? moves.size() : blank + 1;
        }
        infos.push_back(info);
    }
    return infos;
}

}  // namespace

class MultiPv : public SearchFixture {
  protected:
    int32_t savedMultiPv = MultiPV;
    void TearDown() override {
        MultiPV = savedMultiPv;
        SearchFixture::TearDown();
    }

    // Output of a search of the position to the depth with the given MultiPV, every info line shown.
    std::vector<std::string> SearchLines(const std::string& fen, int lines, int depth) {
        Setup(fen);
        MIN_TIME_TO_SHOW_STATS = -1;
        MIN_TIME_TO_SHOW_MOVE_STATS = 1000000;
        MultiPV = lines;
        SearchLimits.DepthLimit = depth;
        return Lines(Capture([] { RunSearch(); }));
    }
};

TEST_F(MultiPv, EachIterationGivesTheBestLinesInOrder) {
    struct Case {
        const char* fen;
        int multiPv;
        int expectedLines;
    };
    const Case cases[] = {
        {StartFen, 3, 3},
        {StartFen, 20, 20},
        {"4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", 2, 2},
        // four legal moves (the promotions): fewer lines than asked for
        {"8/1P6/8/8/8/1k6/p7/K7 w - - 0 1", 10, 4},
        {"8/1P6/8/8/8/1k6/p7/K7 w - - 0 1", 256, 4},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> out = SearchLines(c.fen, c.multiPv, 7);
        const std::vector<TInfo> infos = InfoLines(out);
        std::map<int, std::vector<TInfo>> byDepth;
        for (const TInfo& info : infos)
            if (!info.final) byDepth[info.depth].push_back(info);
        ASSERT_EQ(byDepth.size(), 7u) << c.fen;
        for (const auto& [depth, lines] : byDepth) {
            ASSERT_EQ(static_cast<int>(lines.size()), c.expectedLines) << c.fen << " depth " << depth;
            std::set<std::string> firstMoves;
            for (int k = 0; k < c.expectedLines; k++) {
                EXPECT_EQ(lines[k].multiPv, k + 1) << c.fen << " depth " << depth;
                if (k > 0) {
                    EXPECT_LE(lines[k].score, lines[k - 1].score) << c.fen << " depth " << depth;
                }
                ASSERT_FALSE(lines[k].pv.empty());
                EXPECT_TRUE(IsLegalRootMove(lines[k].pv[0])) << lines[k].pv[0];
                firstMoves.insert(lines[k].pv[0]);
            }
            EXPECT_EQ(static_cast<int>(firstMoves.size()), c.expectedLines) << c.fen << " depth " << depth;
        }
        // the final report repeats every line of the last depth; bestmove is the first line's move
        const std::vector<TInfo>& last = byDepth.rbegin()->second;
        ASSERT_GE(infos.size(), last.size());
        for (int k = 0; k < c.expectedLines; k++) {
            const TInfo& final = infos[infos.size() - c.expectedLines + k];
            EXPECT_TRUE(final.final) << c.fen;
            EXPECT_EQ(final.multiPv, k + 1) << c.fen;
            EXPECT_EQ(final.pv[0], last[k].pv[0]) << c.fen;
        }
        EXPECT_EQ(out.back(), "bestmove " + last[0].pv[0]) << c.fen;
    }
}

// Every line is reported at the end of every search: a search too short for the iteration lines, and one
// stopped in the middle of an iteration by its node budget.
TEST_F(MultiPv, TheFinalReportHasEveryLine) {
    struct Case {
        int depth;
        uint64_t nodes;
        int32_t minTimeToShow;  // milliseconds before iteration lines are shown
    };
    const Case cases[] = {{6, NO_NODE_LIMIT, 3600000}, {MAX_DEPTH, 30000, 3600000}, {MAX_DEPTH, 30000, -1}};
    for (const Case& c : cases) {
        Setup("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        MIN_TIME_TO_SHOW_STATS = c.minTimeToShow;
        MultiPV = 3;
        SearchLimits.DepthLimit = c.depth;
        SearchLimits.NodeLimit = c.nodes;
        const std::vector<std::string> out = Lines(Capture([] { RunSearch(); }));
        std::vector<TInfo> finals;
        for (const TInfo& info : InfoLines(out))
            if (info.final) finals.push_back(info);
        ASSERT_EQ(finals.size(), 3u) << c.nodes;
        std::set<std::string> moves;
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(finals[k].multiPv, k + 1) << c.nodes;
            EXPECT_TRUE(IsLegalRootMove(finals[k].pv[0])) << finals[k].pv[0];
            moves.insert(finals[k].pv[0]);
        }
        EXPECT_EQ(moves.size(), 3u) << c.nodes;
        EXPECT_EQ(out.back(), "bestmove " + finals[0].pv[0]) << c.nodes;
    }
}

// The best line of several is the one a single-line search finds; the others are the next best moves.
TEST_F(MultiPv, TheBestLineWinsAndTheOthersFollow) {
    // the queen on d5 hangs: taking it is line 1 at any number of lines
    for (int lines : {1, 2, 5}) {
        const std::vector<std::string> out = SearchLines("4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1", lines, 6);
        EXPECT_EQ(out.back(), "bestmove d1d5") << lines;
    }
    // a mate in one is line 1, and the lines after it are no mates
    const std::vector<TInfo> infos = InfoLines(SearchLines("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 3, 4));
    std::vector<TInfo> lastDepth;
    for (const TInfo& info : infos)
        if (info.multiPv == static_cast<int>(lastDepth.size()) + 1 && info.depth == infos[0].depth)
            lastDepth.push_back(info);
    ASSERT_EQ(lastDepth.size(), 3u);
    EXPECT_EQ(lastDepth[0].pv[0], "a1a8");
    EXPECT_EQ(lastDepth[0].score, 100000 - 1);
    EXPECT_LT(lastDepth[1].score, 50000);
}

TEST_F(MultiPv, OneLineKeepsTheOutputWithoutMultipv) {
    for (const char* fen : {StartFen, "4k3/8/8/3q4/8/8/8/3RK3 w - - 0 1"}) {
        const std::vector<std::string> out = SearchLines(fen, 1, 6);
        ASSERT_GT(out.size(), 6u);
        for (const std::string& line : out) EXPECT_EQ(line.find("multipv"), std::string::npos) << line;
    }
    // a single legal move with several lines asked for: one line, still numbered
    const std::vector<TInfo> infos = InfoLines(SearchLines("k7/8/1K6/8/8/8/8/7R b - - 0 1", 3, 3));
    ASSERT_FALSE(infos.empty());
    for (const TInfo& info : infos) EXPECT_EQ(info.multiPv, 1);
}

// Several lines and the root-move restriction together: the lines come from the named moves only.
TEST_F(MultiPv, LinesComeFromTheSearchMoves) {
    Setup(StartFen);
    const char* const named[] = {"a2a3", "h2h3", "g1h3"};
    SearchLimits.SearchMoveCount = 0;
    for (const char* text : named) {
        TMoveList list;
        const int n = Game().GenerateLegal(0, list);
        for (int i = 0; i < n; i++)
            if (MoveToUci(EntryMove(list.Entries[i])) == text)
                SearchLimits.SearchMoves[SearchLimits.SearchMoveCount++] = EntryMove(list.Entries[i]);
    }
    ASSERT_EQ(SearchLimits.SearchMoveCount, 3);
    MIN_TIME_TO_SHOW_STATS = -1;
    MultiPV = 5;
    SearchLimits.DepthLimit = 5;
    const std::vector<TInfo> infos = InfoLines(Lines(Capture([] { RunSearch(); })));
    std::set<std::string> firstMoves;
    for (const TInfo& info : infos) {
        EXPECT_LE(info.multiPv, 3);
        firstMoves.insert(info.pv[0]);
    }
    EXPECT_EQ(firstMoves, (std::set<std::string>{"a2a3", "h2h3", "g1h3"}));
    // the restriction was for that search only
    EXPECT_EQ(SearchLimits.SearchMoveCount, 0);
}
