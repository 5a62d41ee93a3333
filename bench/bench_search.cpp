// Search benchmark: a fixed set of positions, each searched from a new game to a fixed depth.
// Prints nodes, time and nodes per second per position and in total. Usage: bench_search [depth] [nnue]
// ("nnue" searches with the network evaluation).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/UnitMoves.h"
#include "eval/Nnue.h"
#include "frontend/GameRecord.h"
#include "frontend/Settings.h"
#include "frontend/Startup.h"
#include "frontend/UnitOutput.h"
#include "search/SearchLimits.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/UnitSearch.h"
#include "tools/Bench.h"

namespace {

const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 10",
    "2rr2k1/1p3ppp/p1n1p3/q2pP3/3P4/P1PB1N2/5PPP/R2QR1K1 w - - 0 18",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/8/4k3/3p4/2pP1p2/2P2P2/4K3/8 w - - 0 1",
    "8/5pk1/6p1/3R4/7P/6P1/r4PK1/8 w - - 0 40",
    "6k1/5p2/6p1/8/7p/8/6PP/6K1 b - - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 16",
};

// Steady clock, so a change of the system time cannot distort a measurement; the value means
// something only as a difference between two calls.
double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number becomes depth 0, and the evaluation is read from the second
    // argument alone, so choosing the network requires a depth before it.
    const int depth = argc > 1 ? std::atoi(argv[1]) : 12;
    InitEngineTables();
    MIN_TIME_TO_SHOW_STATS = 3600000;
    MIN_TIME_TO_SHOW_MOVE_STATS = 3600000;
    SetUseNnue(argc > 2 && std::strcmp(argv[2], "nnue") == 0);
    std::printf("evaluation: %s\n", UseNnue ? "network" : "hand-made");
#if defined(TORVEX_NO_SELECTIVE) && TORVEX_NO_SELECTIVE
    std::printf("search benchmark, depth %d, selective rules OFF\n", depth);
#else
    std::printf("search benchmark, depth %d, selective rules on\n", depth);
#endif
    uint64_t totalNodes = 0;
    double totalMs = 0;
    int n = 0;
    for (const char* fen : POSITIONS) {
        // Emptying the hash table first keeps a position's node count independent of the ones
        // searched before it.
        NewGame();
        SetupPosition(fen, false);
        // The clock starts after the new game and the set-up, so the time covers the search alone.
        const double start = NowMs();
        const uint64_t nodes = SearchToDepth(depth);
        const double ms = NowMs() - start;
        totalNodes += nodes;
        totalMs += ms;
        // The depth column is the iteration the main worker reports, not the argument. Nodes *
        // 1000 / ms gives the speed: 3,000,000 nodes in 1500 ms print as 2,000,000; a zero time
        // prints 0.
        std::printf("%2d  depth %2d  nodes %11llu  time %9.1f ms  nps %9.0f  score %6d  %s\n", ++n,
                    MainWorker().IterationDepth, static_cast<unsigned long long>(nodes), ms,
                    ms > 0 ? nodes * 1000.0 / ms : 0.0, MainWorker().BestScore, fen);
        std::fflush(stdout);
    }
    // The overall speed is total nodes over total time, so long searches weigh more than in a mean
    // of the rates: 1M nodes in 1000 ms and 1M in 250 ms give 1.6M, not 2.5M.
    std::printf("total: nodes %llu  time %.1f ms  nps %.0f  (time to depth %d over %d positions)\n",
                static_cast<unsigned long long>(totalNodes), totalMs, totalMs > 0 ? totalNodes * 1000.0 / totalMs : 0.0,
                depth, n);
    return 0;
}
