// Syzygy probing: the engine's verdicts against Fathom's command-line prober, the in-search probe and its
// table entry, play from table positions, and the options through the protocol.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "SearchFixture.h"
#include "frontend/EngineProcess.h"
#include "frontend/GameRecord.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/Tablebase.h"

#ifdef TORVEX_SYZYGY

namespace {

const std::string TABLES = std::string(TORVEX_SOURCE_DIR) + "/tests/data/syzygy";
const char* const WDL_NAMES[5] = {"Loss", "BlessedLoss", "Draw", "CursedWin", "Win"};

// What the prober prints for a position: its WDL and DTZ and the moves of its best class (winning, else
// drawing, else losing), in SAN without check marks.
struct TProberVerdict {
    std::string Wdl;
    int Dtz = -1;
    std::set<std::string> BestMoves;
};

std::string ProberCommand() { return std::filesystem::exists("/usr/games/fathom") ? "/usr/games/fathom" : "fathom"; }

std::string Field(const std::string& output, const std::string& name) {
    const std::regex tag("\\[" + name + " \"([^\"]*)\"\\]");
    std::smatch m;
    return std::regex_search(output, m, tag) ? m[1].str() : std::string();
}

std::string WithoutMarks(std::string san) {
    std::erase_if(san, [](char c) { return c == '+' || c == '#' || c == '='; });
    return san;
}

std::set<std::string> MoveSet(const std::string& list) {
    std::set<std::string> moves;
    std::regex word("[^, ]+");
    for (std::sregex_iterator it(list.begin(), list.end(), word), end; it != end; ++it)
        moves.insert(WithoutMarks(it->str()));
    return moves;
}

bool RunProber(const std::string& fen, TProberVerdict& verdict) {
    const std::string command = ProberCommand() + " --path=" + TABLES + " \"" + fen + "\" 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    std::string output;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
    if (pclose(pipe) != 0) return false;
    verdict.Wdl = Field(output, "WDL");
    verdict.Dtz = std::atoi(Field(output, "DTZ").c_str());
    for (const char* kind : {"WinningMoves", "DrawingMoves", "LosingMoves"}) {
        verdict.BestMoves = MoveSet(Field(output, kind));
        if (!verdict.BestMoves.empty()) break;
    }
    return !verdict.Wdl.empty();
}

// The class of a score the in-search probe gives.
std::string WdlOfScore(int32_t value) {
    if (value > MATE_BOUND - 256) return "Win";
    if (value < 256 - MATE_BOUND) return "Loss";
    return value == 1 ? "CursedWin" : value == -1 ? "BlessedLoss" : "Draw";
}

std::set<std::string> KeptRootMoves() {
    TMoveList list;
    int32_t n = Game().GenerateLegal(0, list);
    if (!RankRootMoves(Game().Position, list, n, false)) return {};
    std::string san[MAX_MOVES];
    MovesToSan(list, n, san);
    std::set<std::string> kept;
    for (int i = 0; i < n; i++) kept.insert(WithoutMarks(san[i]));
    return kept;
}

}  // namespace

class Tablebase : public SearchFixture {
  protected:
    void SetUp() override { ASSERT_NE(LoadTablebases(TABLES).find("largest has 4 pieces"), std::string::npos); }
    void TearDown() override {
        LoadTablebases("");
        SyzygyProbeDepth = 1;
        SyzygyProbeLimit = 7;
        Syzygy50MoveRule = true;
        SearchFixture::TearDown();
    }

    // How often the current position stood in the game before, since the last capture or pawn move.
    static int OccurredBefore() {
        int count = 0;
        for (int i = std::max(0, GameRecordCount - Game().Position.Rule50); i < GameRecordCount; i++)
            count += GameRecord[i].Undo.Key == Game().Position.Key;
        return count;
    }

    // Plays the search's move on the game (so that the record knows the repetitions); false if none.
    static bool PlaySearchMove(uint64_t nodes) {
        SearchLimits.TimeLimit = SearchLimits.ExtendedTimeLimit = SearchLimits.NormalTimeLimit = 500000000;
        SearchLimits.NodeLimit = nodes;
        SearchLimits.DepthLimit = 128;
        Capture([] { RunSearch(); });
        return MainWorker().BestMove != 0 && ReadMove(MoveToUci(MainWorker().BestMove));
    }
};

TEST_F(Tablebase, VerdictsAgreeWithTheCommandLineProber) {
    const char* const fens[] = {
        "8/8/8/8/8/3k4/8/K1Q5 w - - 0 1",     // KQvK, won
        "8/8/8/8/8/3k4/8/K1Q5 b - - 0 1",     // the same, lost for the side to move
        "8/8/8/4k3/8/8/8/R3K3 w - - 0 1",     // KRvK
        "k7/8/8/8/8/8/P7/K7 w - - 0 1",       // KPvK, rook pawn, the king in front holds
        "8/8/8/8/8/8/P7/K6k w - - 0 1",       // KPvK, rook pawn, the king is too far
        "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1",    // KPvK, centre pawn, two moves win and two draw
        "4k3/8/4K3/4P3/8/8/8/8 b - - 0 1",    // the same with the opposition lost
        "4k3/8/8/8/8/8/2b5/R3K3 w - - 0 1",   // KRvKB, a draw
        "8/8/8/4k3/8/8/3r4/Q3K3 b - - 0 1",   // KQvKR, a long win
        "8/8/8/8/8/8/8/KBN4k w - - 0 1",      // KBNvK
        "8/8/8/8/8/8/8/KBN4k b - - 0 1",      //
        "8/8/8/8/2pP4/8/8/k5K1 b - d3 0 1",   // KPvKP with an en-passant capture among the wins
        "8/3k4/8/2pP4/8/8/8/6K1 w - c6 0 1",  // KPvKP: only the en-passant capture or the king holds
        "8/3k4/8/2pP4/8/8/8/6K1 w - - 0 1",   // the same without the right to capture
        "8/8/8/8/8/3k4/8/K1Q5 w - - 95 1",    // KQvK too late for the fifty-move rule
    };
    TProberVerdict probe;
    if (!RunProber(fens[0], probe)) GTEST_SKIP() << "the fathom command-line prober is not installed";
    for (const char* fen : fens) {
        ASSERT_TRUE(SetupPosition(fen, false)) << fen;
        ASSERT_TRUE(RunProber(fen, probe)) << fen;
        int32_t wdl = -1, dtz = -1;
        ASSERT_TRUE(ProbeDtz(Game().Position, wdl, dtz)) << fen;
        EXPECT_EQ(WDL_NAMES[wdl], probe.Wdl) << fen;
        EXPECT_EQ(dtz, probe.Dtz) << fen;
        // The root keeps moves of the best class: all the wins within the fifty-move rule, otherwise those
        // of the longest resistance or the best chance.
        const std::set<std::string> kept = KeptRootMoves();
        EXPECT_FALSE(kept.empty()) << fen;
        EXPECT_TRUE(std::includes(probe.BestMoves.begin(), probe.BestMoves.end(), kept.begin(), kept.end())) << fen;
        if (probe.Wdl == "Win") {
            EXPECT_EQ(kept, probe.BestMoves) << fen;
        }
        // The search's probe ignores the fifty-move counter: only a position just after a zeroing move.
        if (Game().Position.Rule50 != 0) continue;
        int32_t value = 0;
        int bound = -1;
        ASSERT_TRUE(ProbeWdl(Game().Position, 3, value, bound)) << fen;
        EXPECT_EQ(WdlOfScore(value), probe.Wdl) << fen;
        EXPECT_EQ(bound, probe.Wdl == "Win" ? BOUND_LOWER : probe.Wdl == "Loss" ? BOUND_UPPER : BOUND_EXACT) << fen;
    }
}

TEST_F(Tablebase, WinsScoreInTheBandBelowTheMatesByPly) {
    ASSERT_TRUE(SetupPosition("8/8/8/8/8/3k4/8/K1Q5 w - - 0 1", false));
    int32_t near = 0, far = 0;
    int bound = 0;
    ASSERT_TRUE(ProbeWdl(Game().Position, 2, near, bound));
    ASSERT_TRUE(ProbeWdl(Game().Position, 40, far, bound));
    EXPECT_EQ(near, TB_WIN_SCORE - 2);
    EXPECT_EQ(far, TB_WIN_SCORE - 40);
    EXPECT_LT(near, MATE_BOUND);
    EXPECT_GT(far, 32000);  // above every evaluation
    ASSERT_TRUE(SetupPosition("8/8/8/8/8/3k4/8/K1Q5 b - - 0 1", false));
    ASSERT_TRUE(ProbeWdl(Game().Position, 5, near, bound));
    EXPECT_EQ(near, 5 - TB_WIN_SCORE);
    // Positions outside the tables, or with more pieces than they hold, are not answered.
    ASSERT_TRUE(SetupPosition("4k3/8/8/8/8/8/1P6/RN2K3 w - - 0 1", false));
    EXPECT_FALSE(ProbeWdl(Game().Position, 2, near, bound));
    EXPECT_FALSE(ProbeDtz(Game().Position, near, far));
}

TEST_F(Tablebase, SearchStoresTheVerdictWithItsBound) {
    struct Case {
        const char* fen;
        int32_t value;  // at ply 2
        int bound;
    };
    const Case cases[] = {
        {"8/8/8/8/8/3k4/8/K1Q5 w - - 0 1", TB_WIN_SCORE - 2, BOUND_LOWER},
        {"8/8/8/8/8/3k4/8/K1Q5 b - - 0 1", 2 - TB_WIN_SCORE, BOUND_UPPER},
        {"4k3/8/8/8/8/8/2b5/R3K3 w - - 0 1", 0, BOUND_EXACT},
    };
    for (const Case& c : cases) {
        Setup(c.fen);
        PrepareNode(2);
        TPv pv;
        const uint64_t hits = MainWorker().TbHits;
        // A null window around the draw: every verdict decides it.
        EXPECT_EQ(MainWorker().AlphaBeta(false, 0, 1, 4, 2, pv, false, 0, false), c.value) << c.fen;
        EXPECT_EQ(MainWorker().TbHits, hits + 1) << c.fen;
        THashEntry e;
        ASSERT_GE(ProbeHash(Game().Position.Key, e), 0) << c.fen;
        EXPECT_EQ(e.value, c.value) << c.fen;
        EXPECT_EQ(e.typ & 3, c.bound) << c.fen;
        EXPECT_EQ(e.depth, 4 + 6) << c.fen;
    }
    // Not after a quiet move (the counter is not 0), not beyond the piece limit, not below the probe depth
    // at the limit itself.
    struct Skip {
        const char* fen;
        int32_t limit, probeDepth;
    };
    for (const Skip& s : {Skip{"8/8/8/8/8/3k4/8/K1Q5 w - - 1 1", 7, 1}, Skip{"8/8/8/8/8/3k4/8/K1Q5 w - - 0 1", 2, 1},
                          Skip{"8/8/8/8/8/3k4/8/K1Q5 w - - 0 1", 3, 5}}) {
        Setup(s.fen);
        SyzygyProbeLimit = s.limit;
        SyzygyProbeDepth = s.probeDepth;
        EXPECT_FALSE(TbProbeWanted(Game().Position, 4)) << s.fen << " limit " << s.limit;
    }
    Setup("8/8/8/8/8/3k4/8/K1Q5 w - - 0 1");
    SyzygyProbeLimit = 4;
    EXPECT_TRUE(TbProbeWanted(Game().Position, 4));  // fewer pieces than the limit: every depth
}

// Slow only under the sanitizers (a few seconds in a release build).
TEST_F(Tablebase, SlowPlayConvertsWinsAndHoldsDraws) {
    struct Case {
        const char* fen;
        int winner;  // the side that must mate within the fifty-move rule; -1: a draw neither side may lose
    };
    const Case cases[] = {
        {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", WHITE},    // KRvK
        {"8/8/8/8/8/8/8/KBN4k w - - 0 1", WHITE},     // KBNvK, 44 plies to mate at best
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", WHITE},   // KPvK through a promotion
        {"8/8/8/4k3/8/8/3r4/Q3K3 b - - 0 1", WHITE},  // KQvKR against the tables' own defence
        {"4k3/8/8/8/8/8/2b5/R3K3 w - - 0 1", -1},     // KRvKB
        {"8/3k4/8/2pP4/8/8/8/6K1 w - c6 0 1", -1},    // KPvKP, drawn only with the right moves
    };
    for (const Case& c : cases) {
        NewGame();
        ASSERT_TRUE(SetupPosition(c.fen, false)) << c.fen;
        int32_t startWdl = 0, wdl = 0, dtz = 0;
        ASSERT_TRUE(ProbeDtz(Game().Position, startWdl, dtz));
        int plies = 0;
        for (; plies < (c.winner >= 0 ? 300 : 80); plies++) {
            TMoveList list;
            if (Game().GenerateLegal(0, list) == 0 || Game().Position.Rule50 >= 100 || OccurredBefore() >= 2) break;
            ASSERT_TRUE(PlaySearchMove(20000)) << c.fen;
            // After every move the side that made it keeps what the tables gave it (the outcome of the side
            // to move mirrored: 4 - wdl).
            if (ProbeDtz(Game().Position, wdl, dtz)) {
                EXPECT_EQ(4 - wdl, plies % 2 == 0 ? startWdl : 4 - startWdl) << c.fen;
            }
        }
        TMoveList list;
        const bool mated = Game().GenerateLegal(0, list) == 0 && Game().Position.Checkers != 0;
        if (c.winner >= 0) {
            EXPECT_TRUE(mated && Game().Position.SideToMove != c.winner) << c.fen << " after " << plies << " plies";
            EXPECT_LT(Game().Position.Rule50, 100) << c.fen;
        } else {
            EXPECT_FALSE(mated) << c.fen;
        }
    }
}

TEST(TablebaseOptions, PathsThroughTheProtocol) {
    const std::string empty = (std::filesystem::temp_directory_path() / "torvex-no-tables").string();
    std::filesystem::create_directories(empty);
    struct Case {
        std::string path;
        const char* message;  // part of the info string
        bool probing;
    };
    // One engine, the path changed between searches.
    const Case cases[] = {
        {TABLES, "the largest has 4 pieces", true},
        {"/nonexistent/syzygy", "no Syzygy tablebases found in /nonexistent/syzygy: probing off", false},
        {"/nonexistent/syzygy:" + TABLES, "the largest has 4 pieces", true},
        {empty, "probing off", false},
        {"<empty>", "Syzygy tablebases off", false},
        {TABLES, "the largest has 4 pieces", true},
        {"", "Syzygy tablebases off", false},
    };
    TEngineProcess engine;
    ASSERT_TRUE(engine.Started());
    for (const Case& c : cases) {
        engine.Send("setoption name SyzygyPath value " + c.path);
        const std::vector<std::string> lines = engine.OutputUntilReady();
        ASSERT_EQ(lines.size(), 1u) << c.path;
        EXPECT_EQ(lines[0].rfind("info string ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
        // Drawn only with Kf1, Kf2 or dxc6: with the tables no other move is searched.
        engine.Send("position fen 8/3k4/8/2pP4/8/8/8/6K1 w - c6 0 1");
        engine.Send("go depth 1");
        std::vector<std::string> seen;
        const std::string best = engine.WaitFor("bestmove", 10000, &seen);
        ASSERT_FALSE(best.empty()) << c.path;
        const std::string last = seen.size() >= 2 ? seen[seen.size() - 2] : "";
        EXPECT_EQ(last.find(" tbhits ") != std::string::npos, c.probing) << last;
        if (c.probing) {
            EXPECT_TRUE(best == "bestmove g1f1" || best == "bestmove g1f2" || best == "bestmove d5c6") << best;
        }
    }
    // Out-of-range values are refused with a line; a good value is taken silently.
    for (const char* bad : {"setoption name SyzygyProbeDepth value 0", "setoption name SyzygyProbeDepth value 101",
                            "setoption name SyzygyProbeLimit value 8", "setoption name SyzygyProbeLimit value many",
                            "setoption name Syzygy50MoveRule value yes"}) {
        engine.Send(bad);
        const std::vector<std::string> lines = engine.OutputUntilReady();
        ASSERT_EQ(lines.size(), 1u) << bad;
        EXPECT_EQ(lines[0].rfind("info string Syzygy", 0), 0u) << lines[0];
    }
    for (const char* good : {"setoption name SyzygyProbeDepth value 100", "setoption name SyzygyProbeLimit value 0",
                             "setoption name Syzygy50MoveRule value false"}) {
        engine.Send(good);
        EXPECT_TRUE(engine.OutputUntilReady().empty()) << good;
    }
    std::filesystem::remove_all(empty);
}

// At a root in the tables every line of every report shows their verdict, whatever the search scored, also
// as UCI_ShowWDL's certain win, draw or loss, and bestmove waits for "stop" under "infinite" even when the ranking leaves one move.
TEST(TablebaseOptions, RootInTheTablesShowsTheirVerdict) {
    enum TVerdict { DRAW, WIN, LOSS, MATE };
    struct Case {
        const char* fen;
        bool rule50;  // Syzygy50MoveRule
        TVerdict verdict;
    };
    const Case cases[] = {
        {"4B1K1/8/8/8/8/8/4k3/7B w - - 0 1", true, DRAW},  // bishops on one colour
        {"8/8/8/4k3/8/8/3KP3/8 w - - 0 1", true, WIN},     // KPK, one winning move
        {"8/8/8/3k4/8/5r2/8/KQ6 b - - 0 1", true, LOSS},   // KQvKR
        {"8/8/8/8/8/2k5/8/KBN5 w - - 90 1", true, DRAW},   // a cursed win under the fifty-move rule ...
        {"8/8/8/8/8/2k5/8/KBN5 w - - 90 1", false, WIN},   // ... and a win without it
        {"k7/8/2K5/8/8/8/8/1Q6 w - - 0 1", true, MATE},    // the mate the search finds stays
    };
    for (const Case& c : cases) {
        TEngineProcess engine;
        engine.Send("setoption name SyzygyPath value " + TABLES);
        engine.Send(std::string("setoption name Syzygy50MoveRule value ") + (c.rule50 ? "true" : "false"));
        engine.Send("setoption name MultiPV value 2");
        engine.Send("setoption name UCI_ShowWDL value true");
        engine.OutputUntilReady();
        engine.Send(std::string("position fen ") + c.fen);
        engine.Send("go depth 10");
        std::vector<std::string> seen;
        ASSERT_FALSE(engine.WaitFor("bestmove", 10000, &seen).empty()) << c.fen;
        int scored = 0;
        const char* wdl = c.verdict == DRAW   ? " wdl 0 1000 0 "
                          : c.verdict == LOSS ? " wdl 0 0 1000 "
                                              : " wdl 1000 0 0 ";
        for (const std::string& line : seen) {
            std::smatch m;
            if (!std::regex_search(line, m, std::regex(" multipv (\\d) score (cp|mate) (-?\\d+) "))) continue;
            scored++;
            EXPECT_NE(line.find(wdl), std::string::npos) << c.fen << ": " << line;
            const int value = std::stoi(m[3].str());
            const bool mate = m[2] == "mate";
            if (c.verdict == MATE && m[1] == "1") {
                EXPECT_TRUE(mate && value == 1) << c.fen << ": " << line;
            } else if (c.verdict == DRAW) {
                EXPECT_TRUE(!mate && value == 0) << c.fen << ": " << line;
            } else if (c.verdict == LOSS) {
                EXPECT_TRUE(mate ? value < 0 : value < -10000) << c.fen << ": " << line;
            } else {
                EXPECT_TRUE(mate ? value > 0 : value > 10000) << c.fen << ": " << line;
            }
            EXPECT_EQ(line.find("bound"), std::string::npos) << line;
        }
        EXPECT_GT(scored, 0) << c.fen;
    }
    // KPK: the ranking leaves d2e3 alone, and the answer still waits for stop
    TEngineProcess engine;
    engine.Send("setoption name SyzygyPath value " + TABLES);
    engine.Send("position fen 8/8/8/4k3/8/8/3KP3/8 w - - 0 1");
    engine.Send("go infinite");
    std::vector<std::string> seen;
    EXPECT_TRUE(engine.WaitFor("bestmove", 1000, &seen).empty());
    engine.Send("stop");
    EXPECT_EQ(engine.WaitFor("bestmove", 5000, &seen), "bestmove d2e3");
}

namespace {

// A folder of copies of the test tables in which the named files are spoilt in the given way.
enum class TSpoil { Scrambled, Truncated, Fifo, Folder };

std::string SpoiltTables(const std::string& name, const std::vector<std::pair<std::string, TSpoil>>& spoilt) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(TABLES))
        fs::copy_file(entry.path(), folder / entry.path().filename());
    for (const auto& [file, how] : spoilt) {
        const fs::path path = folder / file;
        std::string bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        fs::remove(path);
        if (how == TSpoil::Fifo) {
            EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
            continue;
        }
        if (how == TSpoil::Folder) {
            fs::create_directory(path);
            continue;
        }
        // Scrambled behind an intact header, or cut to a table's size rule with half its bytes.
        uint32_t x = 12345;
        for (size_t i = 8; i < bytes.size(); i++) {
            x = x * 1103515245u + 12345u;
            bytes[i] = static_cast<char>(x >> 24);
        }
        if (how == TSpoil::Truncated) bytes.resize((bytes.size() / 2) / 64 * 64 + 16);
        std::ofstream(path, std::ios::binary) << bytes;
    }
    return folder.string();
}

}  // namespace

// Damaged tables and files that are no tables are named and left out; the others are probed, nothing
// blocks or crashes.
TEST(TablebaseOptions, DamagedFilesAreLeftOut) {
    struct Case {
        std::vector<std::pair<std::string, TSpoil>> spoilt;
        const char* fen;  // searched with the tables
    };
    const Case cases[] = {
        {{{"KQvK.rtbw", TSpoil::Scrambled}}, "8/8/8/3k4/8/8/8/KQ6 w - - 0 1"},
        {{{"KRvK.rtbz", TSpoil::Scrambled}, {"KQvKR.rtbw", TSpoil::Scrambled}}, "8/8/8/3k4/8/5r2/8/KQ6 b - - 0 1"},
        {{{"KPvK.rtbw", TSpoil::Truncated}}, "8/8/8/4k3/8/8/3KP3/8 w - - 0 1"},
        {{{"KQvK.rtbw", TSpoil::Fifo}, {"KQvK.rtbz", TSpoil::Folder}}, "8/8/8/3k4/8/8/8/KQ6 w - - 0 1"},
    };
    for (const Case& c : cases) {
        const std::string folder = SpoiltTables("torvex-spoilt-tables", c.spoilt);
        TEngineProcess engine;
        engine.Send("setoption name SyzygyPath value " + folder);
        const std::vector<std::string> lines = engine.OutputUntilReady();
        ASSERT_EQ(lines.size(), 1u) << c.fen;
        EXPECT_NE(lines[0].find("the largest has 4 pieces"), std::string::npos) << lines[0];
        for (const auto& [file, how] : c.spoilt) EXPECT_NE(lines[0].find(file), std::string::npos) << lines[0];
        engine.Send(std::string("position fen ") + c.fen);
        engine.Send("go depth 10");
        const std::string best = engine.WaitFor("bestmove", 20000);
        EXPECT_EQ(best.rfind("bestmove ", 0), 0u) << c.fen;
        EXPECT_TRUE(engine.OutputUntilReady().empty()) << c.fen;
        std::filesystem::remove_all(folder);
    }
}

// A path of many folders is answered at once with a shortened echo; a new path releases the tables of the
// old one without a word on stderr.
TEST(TablebaseOptions, LongPathsAndPathChanges) {
    std::string path;
    for (int i = 0; i < 10000; i++) path += "/nonexistent/torvex-" + std::to_string(i) + ":";
    path += TABLES;
    {
        TEngineProcess engine;
        engine.Send("setoption name SyzygyPath value " + path);
        const std::vector<std::string> lines = engine.OutputUntilReady(10000);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("the largest has 4 pieces"), std::string::npos) << lines[0].substr(0, 300);
        EXPECT_LT(lines[0].size(), 400u);
    }
    const std::string other = SpoiltTables("torvex-other-tables", {});
    TEngineProcess engine;
    for (const std::string& p : {TABLES, other, TABLES, std::string("<empty>")}) {
        engine.Send("setoption name SyzygyPath value " + p);
        engine.Send("position fen 8/8/8/3k4/8/5r2/8/KQ6 b - - 0 1");
        engine.Send("go depth 6");
        EXPECT_FALSE(engine.WaitFor("bestmove", 20000).empty()) << p;
        // the engine maps only the tables of the path in force
        std::ifstream maps("/proc/" + std::to_string(engine.Pid()) + "/maps");
        std::string line;
        while (std::getline(maps, line)) {
            if (line.find(".rtb") == std::string::npos) continue;
            EXPECT_NE(p, "<empty>") << line;
            EXPECT_NE(line.find(p == other ? other : TABLES), std::string::npos) << p << ": " << line;
        }
    }
    // the same changes with standard error kept: nothing on it
    const std::string input = other + "/input.txt", errors = other + "/errors.txt";
    {
        std::ofstream in(input);
        for (const std::string& p : {TABLES, other, TABLES})
            in << "setoption name SyzygyPath value " << p
               << "\nposition fen 8/8/8/3k4/8/5r2/8/KQ6 b - - 0 1\ngo depth 6\n";
        in << "quit\n";
    }
    const std::string command = std::string(TORVEX_BINARY) + " < " + input + " > /dev/null 2> " + errors;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream err(errors);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>()), "");
    std::filesystem::remove_all(other);
}

TEST(TablebaseOptions, ProbingInTheSearchReportsTableScores) {
    // Five pieces, so the root is not in the tables; taking the rook leaves a won KQvKP.
    TEngineProcess engine;
    engine.Send("setoption name SyzygyPath value " + TABLES);
    engine.OutputUntilReady();
    engine.Send("position fen 7k/7p/8/8/3r4/8/8/K2Q4 w - - 0 1");
    engine.Send("go depth 6");
    std::vector<std::string> seen;
    EXPECT_EQ(engine.WaitFor("bestmove", 10000, &seen), "bestmove d1d4");
    ASSERT_GE(seen.size(), 2u);
    const std::string last = seen[seen.size() - 2];
    std::smatch m;
    ASSERT_TRUE(std::regex_search(last, m, std::regex(" score cp (\\d+) .* tbhits (\\d+) "))) << last;
    EXPECT_GT(std::stoi(m[1].str()), 20000) << last;  // far above any evaluation, yet no mate
    EXPECT_GT(std::stoi(m[2].str()), 0) << last;
}

#endif
