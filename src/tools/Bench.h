// The command-line benchmark ("torvex bench"): a fixed search whose node count is the engine's signature.
#pragma once

#include <cstdint>

// Searches the fixed positions to a fixed depth from a fresh table, prints one line per position and
// "<N> nodes <M> nps" last. With the network on (nnue) the count is the second signature, the one that
// guards the network's evaluation. Returns the process exit code.
int RunBenchSignature(int depth, bool nnue = false);

// Searches the current position to the given depth with no other limit, as the benchmarks do; returns the
// nodes searched.
uint64_t SearchToDepth(int depth);

constexpr int BENCH_SIGNATURE_DEPTH = 12;
constexpr int BENCH_SIGNATURE_HASH_MB = 16;
