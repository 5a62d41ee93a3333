// Evaluations per second over a fixed set of middlegame and endgame positions with warm hash
// tables. Reports the positions that reach the piece terms (full evaluations) and the whole set;
// then the network on each code path this processor has: built from nothing, and kept incrementally
// through make, evaluate, unmake of every legal move as in a search. "bench_eval [NETWORK]": another
// network file than the built-in one.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "board/UnitMoves.h"
#include "eval/Nnue.h"
#include "eval/UnitEval.h"
#include "eval/UnitMaterial.h"
#include "eval/UnitPawns.h"
#include "frontend/GameRecord.h"
#include "frontend/Startup.h"

namespace {

const char* const BenchFens[] = {
    "r1bn1rk1/ppp1qppp/3pp3/3P4/2P1n3/2B2NP1/PP2PPBP/2RQK2R w K - 0 1",
    "r2q1rk1/1bppbppp/p4n2/n2Np3/Pp2P3/1B1P1N2/1PP2PPP/R1BQ1RK1 w - - 0 1",
    "rnb2rk1/1pq1bppp/p3pn2/3p4/3NPP2/2N1B3/PPP1B1PP/R3QRK1 w - - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/2pP4/P1P2N2/2P2PPP/R1BQKB1R w KQ - 0 9",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 12",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r2qr1k1/1b1nbppp/p2p1n2/1pp1p3/4P3/2PP1N1P/PPBN1PP1/R1BQR1K1 w - - 0 13",
    "rnbqkb1r/pp3ppp/4pn2/2pp4/3P4/2P1PN2/PP3PPP/RNBQKB1R w KQkq - 0 5",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPP3PP/R2Q1R1K w - - 0 14",
    "8/5pk1/6p1/3R4/7P/r5P1/5PK1/8 w - - 0 40",
    "8/8/4k3/3p4/3P1K2/8/8/8 w - - 0 50",
    "6k1/5ppp/8/8/3B4/8/5PPP/6K1 w - - 0 35",
    "8/3k4/2p5/1pPp4/1P1P4/4K3/8/8 w - - 0 45",
    "4r1k1/pp3ppp/2p5/8/3P4/2N2Q2/PP3PPP/6K1 w - - 0 28",
    "2r3k1/5ppp/p3p3/1p6/3n4/1P2B3/P4PPP/3R2K1 w - - 0 30",
    "8/p4k2/1p3p2/2p1p3/2P1P3/1P3P2/P4K2/8 w - - 0 38",
    "3q2k1/5pp1/7p/8/8/6P1/5P1P/3Q2K1 w - - 0 42",
    "8/5k2/8/2N5/8/5K2/8/3b4 w - - 0 60",
    "r5k1/5ppp/8/8/8/8/5PPP/2R3K1 w - - 0 33",
};

// Cycles through the positions, copying each into the global record before evaluating it,
// so that consecutive evaluations see different positions as in a search.
double EvalsPerSecond(const std::vector<TPosition>& positions, int rounds, int& sink) {
    const auto start = std::chrono::steady_clock::now();
    uint64_t evals = 0;
    for (int r = 0; r < rounds; ++r)
        for (const TPosition& p : positions) {
            Game().Position = p;
            sink += Game().Evaluate();
            ++evals;
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return evals / seconds;
}

// Network evaluations of the positions from nothing.
double FreshPerSecond(const std::vector<std::string>& fens, int rounds, int& sink) {
    std::vector<TPosition> positions;
    for (const std::string& fen : fens) {
        SetupPosition(fen, false);
        positions.push_back(Game().Position);
    }
    const auto start = std::chrono::steady_clock::now();
    uint64_t evals = 0;
    for (int r = 0; r < rounds; ++r)
        for (const TPosition& p : positions) {
            Game().Position = p;
            sink += Game().NnueEvaluateFresh();
            ++evals;
        }
    return evals / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Make, evaluate, unmake of every legal move: one accumulator update and one output each.
double IncrementalPerSecond(const std::vector<std::string>& fens, int rounds, int& sink) {
    double seconds = 0;
    uint64_t evals = 0;
    for (const std::string& fen : fens) {
        SetupPosition(fen, false);
        Game().NnueStartSearch();  // the board records its moves for the accumulators, as in a search
        sink += Game().NnueEvaluate();
        TMoveList list;
        const int n = Game().GenerateLegal(0, list);
        TCheckInfo ci;
        Game().InitCheckInfo(ci);
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r)
            for (int i = 0; i < n; ++i) {
                const TMove m = EntryMove(list.Entries[i]);
                TUndoInfo undo;
                Game().SaveState(undo);
                Game().MakeMove(m, undo, Game().GivesCheck(m, ci));
                sink += Game().NnueEvaluate();
                Game().UnmakeMove(m, undo);
                ++evals;
            }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return evals / seconds;
}

}  // namespace

// The argument, where given, is a network file to measure instead of the built-in one.
int main(int argc, char** argv) {
    InitEngineTables();
    if (argc > 1) {
        const std::string refused = LoadNetworkFile(argv[1]);
        if (!refused.empty()) {
            std::fprintf(stderr, "bench_eval: %s: %s\n", argv[1], refused.c_str());
            return 1;
        }
    }
    std::vector<TPosition> all, full;
    for (const char* fen : BenchFens) {
        SetupPosition(fen, false);
        Game().ProbeMaterial();
        Game().ProbePawns();
        all.push_back(Game().Position);
        // Full evaluations: the first lazy test does not stop this position.
        const int imb = Game().CurrentMaterialEntry->Imbalance;
        const TScore base = MakeScore(Game().Position.PsqMg + imb + ScoreMg(Game().CurrentPawnEntry->PawnScore[WHITE]) -
                                          ScoreMg(Game().CurrentPawnEntry->PawnScore[BLACK]),
                                      Game().Position.PsqEg + imb + ScoreEg(Game().CurrentPawnEntry->PawnScore[WHITE]) -
                                          ScoreEg(Game().CurrentPawnEntry->PawnScore[BLACK]));
        if (!Game().LazyCutoff(base, LAZY_MARGIN_PIECES)) full.push_back(Game().Position);
    }
    int sink = 0;
    EvalsPerSecond(all, 1000, sink);  // warm the hash tables and caches
    const double fullRate = EvalsPerSecond(full, 200000, sink);
    const double allRate = EvalsPerSecond(all, 200000, sink);
    std::printf("positions: %zu (%zu reach the piece terms)\n", all.size(), full.size());
    std::printf("full evaluations per second: %.0f\n", fullRate);
    std::printf("all positions, evaluations per second: %.0f\n", allRate);
    const std::vector<std::string> fens(std::begin(BenchFens), std::end(BenchFens));
    SetUseNnue(true);
    const TNnuePath best = NnueBestPath();
    for (TNnuePath path : {TNnuePath::Portable, TNnuePath::Avx2, TNnuePath::Avx512}) {
        if (!NnueUsePath(path)) continue;
        const double freshRate = FreshPerSecond(fens, 50000, sink);
        const double incrementalRate = IncrementalPerSecond(fens, 5000, sink);
        std::printf("network (%s%s) from nothing, evaluations per second: %.0f\n", NnuePathName(path),
                    path == best ? ", the engine's" : "", freshRate);
        std::printf(
            "network (%s%s) kept through make/unmake, evaluations per second: %.0f (with the make and unmake)\n",
            NnuePathName(path), path == best ? ", the engine's" : "", incrementalRate);
    }
    NnueUsePath(best);
    SetUseNnue(false);
    std::printf("checksum: %d\n", sink);
    return 0;
}
