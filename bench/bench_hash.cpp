// Emptying the transposition table, as a new game does: milliseconds per clear at each size (megabytes,
// from the command line; 128 and 1024 by default), after the table has been written all over.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "search/UnitHash.h"

namespace {

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {128, 1024};
    for (int mb : sizes) {
        auto start = std::chrono::steady_clock::now();
        if (!ResizeHash(mb)) {
            std::printf("%5d MB: no memory for the table\n", mb);
            continue;
        }
        const double made = Milliseconds(start);
        double clearMs = 0, refillMs = 0;
        constexpr int ROUNDS = 3;
        for (int round = 0; round < ROUNDS; ++round) {
            // every page written, as a long game leaves it
            start = std::chrono::steady_clock::now();
            for (uint64_t b = 0; b <= HashMask; b += 64) StoreHash(static_cast<_hash>(b | (1ULL << 40)), 1, 1, 3, 0, 0);
            refillMs += Milliseconds(start);
            start = std::chrono::steady_clock::now();
            ResizeHash(mb);
            clearMs += Milliseconds(start);
        }
        std::printf("%5d MB: made in %.1f ms, emptied in %.1f ms (mean of %d), written all over in %.1f ms\n", mb, made,
                    clearMs / ROUNDS, ROUNDS, refillMs / ROUNDS);
    }
    return 0;
}
