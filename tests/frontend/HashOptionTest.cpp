// The table's size through the protocol and the settings file: a new game empties it without making it
// anew, and a size the system cannot give leaves the engine with the table it has (or the largest it can
// have at start-up).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EngineProcess.h"

namespace {

// The node count of the last info line of a search to the given depth.
long long NodesToDepth(TEngineProcess& engine, const std::string& position, int depth) {
    engine.Send(position);
    engine.Send("go depth " + std::to_string(depth));
    std::vector<std::string> seen;
    // No bestmove within 60 seconds gives -1, as does a search without a node count, so callers
    // must see a positive number before they compare two results.
    if (engine.WaitFor("bestmove", 60000, &seen).empty()) return -1;
    // Read backwards, because the last line with a node count holds the final one; the closing
    // bestmove line yields a negative field and is passed over.
    for (auto line = seen.rbegin(); line != seen.rend(); ++line)
        if (InfoField(*line, "nodes") >= 0) return InfoField(*line, "nodes");
    return -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// __has_feature is called in a nested #if of its own: a preprocessor that lacks it could not parse
// the call on the #elif line, even behind defined().
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

// Enough for the engine with a table of some hundred megabytes, far too little for 4 GB.
constexpr uint64_t MEMORY_LIMIT = 1536ULL << 20;

}  // namespace

TEST(HashOption, NewGameSearchesCountTheNodesOfAFreshStart) {
    const std::string positions[] = {"position startpos",
                                     "position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"};
    for (const std::string& position : positions) {
        TEngineProcess fresh;
        const long long expected = NodesToDepth(fresh, position, 9);
        ASSERT_GT(expected, 0);
        TEngineProcess engine;
        // An unrelated endgame leaves entries in this engine's table. If ucinewgame did not clear
        // them, the next search could count other nodes than the fresh process did.
        NodesToDepth(engine, "position fen 8/5k2/8/8/8/2K5/5P2/8 w - - 0 1", 12);
        engine.Send("ucinewgame");
        EXPECT_EQ(NodesToDepth(engine, position, 9), expected) << position;
        NodesToDepth(engine, "position startpos moves e2e4", 8);
        // 128 MB is the default, so this asks for the size already in force; the new game after it
        // must still empty the table.
        engine.Send("setoption name Hash value 128");
        engine.Send("ucinewgame");
        EXPECT_EQ(NodesToDepth(engine, position, 9), expected) << position << " after the same size again";
    }
}

TEST(HashOption, ASizeTheSystemCannotGiveKeepsTheTable) {
    if (ADDRESS_SANITIZER) GTEST_SKIP() << "the address sanitizer maps more than any limit we could set";
    TEngineProcess engine("", "", false, MEMORY_LIMIT);
    ASSERT_TRUE(engine.Started());
    engine.Send("setoption name Hash value 4096");
    // The whole output up to readyok is compared, so the note must come once and alone.
    EXPECT_EQ(engine.OutputUntilReady(),
              std::vector<std::string>{"info string no memory for a hash table of 4096 MB, keeping the one of 128 MB"});
    engine.Send("uci");
    // The blank after 128 ends the number, so a default such as 1280 would not match.
    EXPECT_FALSE(engine.WaitFor("option name Hash type spin default 128 ").empty());
    engine.Send("go depth 6");
    EXPECT_FALSE(engine.WaitFor("bestmove").empty());
    engine.CloseInput();
    EXPECT_EQ(engine.WaitExit(3000), 0);
}

TEST(HashOption, AtStartUpTheLargestSizeToBeHadIsTaken) {
    if (ADDRESS_SANITIZER) GTEST_SKIP() << "the address sanitizer maps more than any limit we could set";
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("torvex-hash-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // engine starts.
    std::ofstream(dir + "/Torvex.ini") << "HASH_SIZE=8192\n";
    TEngineProcess engine(dir, "", false, MEMORY_LIMIT);
    engine.Send("uci");
    std::vector<std::string> lines;
    ASSERT_FALSE(engine.WaitFor("uciok", 10000, &lines).empty());
    const std::string note = "info string no memory for a hash table of 8192 MB, using ";
    ASSERT_EQ(lines[0].rfind(note, 0), 0u) << lines[0];
    // Cuts out the size: of "1024 MB" the last three characters go, leaving "1024" for stoi and
    // for the option line below.
    const std::string mb = lines[0].substr(note.size(), lines[0].size() - note.size() - 3);
    EXPECT_LT(std::stoi(mb), 8192);
    EXPECT_GE(std::stoi(mb), 16);
    bool advertised = false;
    for (const std::string& line : lines)
        advertised = advertised || line == "option name Hash type spin default " + mb + " min 16 max 8192";
    EXPECT_TRUE(advertised);
    engine.Send("go depth 6");
    EXPECT_FALSE(engine.WaitFor("bestmove").empty());
    std::filesystem::remove_all(dir);
}
