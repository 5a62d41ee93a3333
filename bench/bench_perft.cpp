// Perft speed: leaf nodes per second for the start position and Kiwipete, with and without the cache.
// Usage: bench_perft [start depth] [kiwipete depth] [counters: 0 uncached, 1 leaf cache, 2 tree cache, default all]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "frontend/Startup.h"
#include "tools/Perft.h"

namespace {

enum TCounter { UNCACHED, LEAF_CACHE, TREE_CACHE };

void Run(const char* name, const char* fen, int depth, TCounter counter) {
    SetupPosition(fen, false);
    if (counter == UNCACHED) ReleasePerftCache();
    else CreatePerftCache();
    const auto start = std::chrono::steady_clock::now();
    const int64_t nodes = counter == TREE_CACHE ? PerftTree(Game(), depth) : Perft(Game(), depth);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ReleasePerftCache();
    static const char* counterNames[] = {"uncached", "leaf cache (Perft)", "tree cache (PerftTree)"};
    std::printf("%-9s depth %d  %-24s %15lld nodes  %8.3f s  %8.1f M nodes/s\n", name, depth, counterNames[counter],
                static_cast<long long>(nodes), seconds, seconds > 0 ? nodes / seconds / 1e6 : 0.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int startDepth = argc > 1 ? std::atoi(argv[1]) : 6;
    const int kiwiDepth = argc > 2 ? std::atoi(argv[2]) : 5;
    const int only = argc > 3 ? std::atoi(argv[3]) : -1;
    InitEngineTables();
    for (TCounter counter : {UNCACHED, LEAF_CACHE, TREE_CACHE}) {
        if (only >= 0 && counter != only) continue;
        Run("start", StartFen, startDepth, counter);
        Run("kiwipete", KiwipeteFen, kiwiDepth, counter);
    }
    return 0;
}
