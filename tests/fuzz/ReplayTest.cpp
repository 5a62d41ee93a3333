// The seed corpus of each fuzz entry replayed, then a few thousand mutations of it (bytes flipped,
// inserted, dropped and pieces of other seeds spliced in), so that the normal tests and the sanitizer
// build exercise the readers the way the fuzzer does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzEntries.h"

namespace {

std::vector<std::string> Seeds(const std::string& entry) {
    std::vector<std::string> seeds;
    const std::filesystem::path dir = std::filesystem::path(TORVEX_SOURCE_DIR) / "tests/fuzz/corpus" / entry;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
        // Binary mode keeps carriage returns and other odd bytes exactly as they are in the seed.
        std::ifstream in(file.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        seeds.push_back(text.str());
    }
    return seeds;
}

// A linear congruential step that wraps modulo 2^64. The upper 31 bits are returned because the
// low bits of such a generator repeat after short periods, and callers take small remainders.
uint64_t Next(uint64_t& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
}

// Applies one to four edits to its own copy of the text. seeds must not be empty, since its size
// is used as a divisor.
std::string Mutate(std::string text, const std::vector<std::string>& seeds, uint64_t& state) {
    static const char BYTES[] = {' ', '/', '\n', '\r', '\0', '\x1b', '\xff', '8', 'k', 'K', '-', 'e', '='};
    for (int edits = 1 + static_cast<int>(Next(state) % 4); edits > 0; --edits) {
        const size_t at = text.empty() ? 0 : Next(state) % text.size();
        switch (Next(state) % 5) {
            case 0:
                if (!text.empty()) text[at] = static_cast<char>(Next(state) & 0xFF);
                break;
            case 1: text.insert(at, 1, BYTES[Next(state) % sizeof BYTES]); break;
            case 2:
                // erase stops at the end of the text: asked for four bytes at index 2 of "abc", it
                // removes just the "c".
                if (!text.empty()) text.erase(at, 1 + Next(state) % 4);
                break;
            case 3: {
                const std::string& other = seeds[Next(state) % seeds.size()];
                const size_t from = other.empty() ? 0 : Next(state) % other.size();
                text.insert(at, other.substr(from, 1 + Next(state) % 24));
                break;
            }
            default:
                // Flips a single bit; bit 5, for example, turns 'k' into 'K'.
                if (!text.empty()) text[at] = static_cast<char>(text[at] ^ (1 << (Next(state) % 8)));
        }
    }
    return text;
}

// The engine's output goes to a null device while the entries run.
class QuietOutput {
  public:
    // Redirects the descriptor itself, so output through C stdio and through C++ streams is
    // silenced alike.
    QuietOutput() : saved_(dup(STDOUT_FILENO)) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietOutput() {
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

  private:
    // Duplicate of the original standard output, owned by this object until the destructor
    // restores and closes it.
    int saved_;
};

class FuzzReplay : public testing::TestWithParam<const char*> {};

TEST_P(FuzzReplay, SeedsAndTheirMutations) {
    const TFuzzEntry entry = FuzzEntryNamed(GetParam());
    ASSERT_NE(entry, nullptr);
    const std::vector<std::string> seeds = Seeds(GetParam());
    ASSERT_FALSE(seeds.empty());
    // Created after the assertions above, so their failure messages still reach the real output.
    QuietOutput quiet;
    auto run = [entry](const std::string& text) { entry(reinterpret_cast<const uint8_t*>(text.data()), text.size()); };
    for (const std::string& seed : seeds) run(seed);
#ifdef NDEBUG
    constexpr int MUTATIONS = 3000;
#else
    constexpr int MUTATIONS = 600;  // unoptimised sanitizer builds
#endif
    // A fixed start value makes the generator give the same number sequence on each run.
    uint64_t state = 2026;
    for (int i = 0; i < MUTATIONS; ++i) run(Mutate(seeds[i % seeds.size()], seeds, state));
}

// Each value serves three times: as entry name, as corpus directory and as the suffix of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Readers, FuzzReplay, testing::Values("fen", "moves", "settings", "commands", "pgn"),
                         [](const testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace
