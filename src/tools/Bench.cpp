/*
 * Runs a fixed list of positions through the search and adds up nodes and time, so that a change
 * in search behaviour shows as a change in the node total. RunBenchSignature takes the positions
 * in turn: a new game, the FEN set up, then SearchToDepth, which fills the global SearchLimits and
 * drives the main worker directly instead of going through RunSearch. The position has to be on
 * Game() before SearchToDepth is called, because the root moves are generated from there. Time
 * feeds only the speed figure, never the signature.
 */
#include "tools/Bench.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "board/UnitMoves.h"
#include "eval/Nnue.h"
#include "frontend/GameRecord.h"
#include "frontend/Settings.h"
#include "frontend/UnitOutput.h"
#include "search/SearchLimits.h"
#include "search/SearchReport.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/UnitHash.h"
#include "search/UnitSearch.h"

namespace {

// Openings, middlegames, endgames and a few tactical positions; each is searched from a new game.
constexpr const char* BENCH_FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
    "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 3 5",
    "rnbqk2r/ppp1ppbp/3p1np1/8/2PPP3/2N5/PP3PPP/R1BQKBNR w KQkq - 0 5",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 10",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rr2k1/1p3ppp/p1n1p3/q2pP3/3P4/P1PB1N2/5PPP/R2QR1K1 w - - 0 18",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 16",
    "r1bqkb1r/pp3ppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQK2R b KQkq - 1 6",
    "r2qr1k1/1ppb1pbp/p1np1np1/4p3/2PPP3/2N1BP2/PPQ1N1PP/2KR1B1R w - - 4 11",
    "rq3rk1/ppp2ppp/1bnpb3/3N2B1/3NP3/7P/PPPQ1PP1/2KR3R w - - 7 14",
    "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13",
    "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16",
    "4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w - - 1 17",
    "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11",
    "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16",
    "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - - 6 22",
    "r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - - 2 18",
    "4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - - 3 22",
    "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26",
    "6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/3N4 b - - 0 1",
    "3b4/5kp1/1p1p1p1p/pP1PpP1P/P1P1P3/3KN3/8/8 w - - 0 1",
    "2K5/p7/7P/5pR1/8/5k2/r7/8 w - - 0 1",
    "8/6pk/1p6/8/PP3p1p/5P2/4KP1q/3Q4 w - - 0 1",
    "7k/3p2pp/4q3/8/4Q3/5Kp1/P6b/8 w - - 0 1",
    "8/2p5/8/2kPKp1p/2p4P/2P5/3P4/8 w - - 0 1",
    "8/1p3pp1/7p/5P1P/2k3P1/8/2K2P2/8 w - - 0 1",
    "8/pp2r1k1/2p1p3/3pP2p/1P1P1P1P/P5KR/8/8 w - - 0 1",
    "8/3p4/p1bk3p/Pp6/1Kp1PpPp/2P2P1P/2P5/5B2 b - - 0 1",
    "5k2/7R/4P2p/5K2/p1r2P1p/8/8/8 b - - 0 1",
    "6k1/6p1/P6p/r1N5/5p2/7P/1b3PP1/4R1K1 w - - 0 1",
    "8/8/4k3/3p4/2pP1p2/2P2P2/4K3/8 w - - 0 1",
    "8/5pk1/6p1/3R4/7P/6P1/r4PK1/8 w - - 0 40",
    "6k1/5p2/6p1/8/7p/8/6PP/6K1 b - - 0 1",
    "1r1q2k1/pBp3p1/4p2B/4br2/3n2Q1/6P1/P4P1P/R4RK1 w - - 0 1",
    "3k1b1r/pp3p1p/5P2/3Bn3/8/2N5/PP5P/2K4R b - - 0 1",
    "5rr1/pp1R3p/k1p5/8/2N4P/P1p5/1PB2qPQ/1K6 w - - 0 1",
    "r7/6R1/8/2K2P2/5kb1/8/7p/7R w - - 0 1",
};

double NowMs() {
    using namespace std::chrono;
    // The clock's epoch is arbitrary, so only the difference of two calls means anything; a steady
    // clock does not jump when the system time is changed.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Overwrites the shared SearchLimits and leaves them that way. With time and nodes unlimited no
// clock can cut the search short, which keeps the count independent of the machine's speed. The
// result is the main worker's own node count.
uint64_t SearchToDepth(int depth) {
    SearchLimits.TimeLimit = SearchLimits.ExtendedTimeLimit = SearchLimits.NormalTimeLimit = NO_TIME_LIMIT;
    SearchLimits.NodeLimit = NO_NODE_LIMIT;
    SearchLimits.DepthLimit = depth;
    TSearchWorker& worker = MainWorker();
    PrepareSearch(worker);
    worker.RootMoveCount = Game().GenerateLegal(0, worker.RootMoves);
    worker.IterativeDeepening();
    return worker.NodeCount;
}

int RunBenchSignature(int depth, bool nnue) {
    // Nothing but the bench lines reaches the output: the searches report to nobody.
    Game().Reporter = &SilentReporter;
    // The table's size affects which entries survive and with them the node count, so signatures
    // compare only at one size.
    HASH_SIZE = BENCH_SIGNATURE_HASH_MB;
    SetUseNnue(nnue);
    uint64_t totalNodes = 0;
    double totalMs = 0;
    int n = 0;
    for (const char* fen : BENCH_FENS) {
        // Without this, what an earlier search left behind could alter later counts, and the total
        // would depend on the order of the list.
        NewGame();
        if (!SetupPosition(fen, false)) {
            // n counts the positions already finished, so the refused one is number n + 1.
            std::printf("bench position %d refused: %s\n", n + 1, fen);
            return 1;
        }
        // The clock covers the search alone; resetting the game and reading the FEN stay out of
        // the speed.
        const double start = NowMs();
        const uint64_t nodes = SearchToDepth(depth);
        const double ms = NowMs() - start;
        totalNodes += nodes;
        totalMs += ms;
        std::printf("position %2d  nodes %10llu  score %6d  %s\n", ++n, static_cast<unsigned long long>(nodes),
                    MainWorker().BestScore, fen);
        std::fflush(stdout);
    }
    // 3,000,000 nodes in 1500 ms give 3,000,000 * 1000 / 1500 = 2,000,000 nps; a total time of
    // zero gives 0 instead of a division by zero.
    const double nps = totalMs > 0 ? totalNodes * 1000.0 / totalMs : 0.0;
    std::printf("%llu nodes %.0f nps\n", static_cast<unsigned long long>(totalNodes), nps);
    std::fflush(stdout);
    return 0;
}
