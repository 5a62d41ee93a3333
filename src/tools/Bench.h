// The command-line benchmark ("torvex bench"): a fixed search whose node count is the engine's signature.
#pragma once

// Searches the fixed positions to a fixed depth from a fresh table, prints one line per position and
// "<N> nodes <M> nps" last. Returns the process exit code.
int RunBenchSignature(int depth);

constexpr int BENCH_SIGNATURE_DEPTH = 12;
constexpr int BENCH_SIGNATURE_HASH_MB = 16;
