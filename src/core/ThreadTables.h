// Storage for the large tables of a search worker (histories, pawn and material tables): zeroed,
// committed page by page as the search touches it, freed with the worker.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

struct TFreeBlock {
    void operator()(void* block) const { std::free(block); }
};
template <typename T>
using TThreadBlock = std::unique_ptr<T[], TFreeBlock>;

// Gives owner a zeroed block of count entries and returns it; a failed allocation ends the program.
template <typename T>
T* AllocateThreadTable(TThreadBlock<T>& owner, size_t count, const char* what) {
    owner.reset(static_cast<T*>(std::calloc(count, sizeof(T))));
    if (owner == nullptr) {
        std::fprintf(stderr, "out of memory for %s\n", what);
        std::exit(EXIT_FAILURE);
    }
    return owner.get();
}
