// Storage for the large tables of a search thread other than the main one (the main thread's are
// static arrays): zeroed, committed page by page as the search touches it, freed when the thread ends.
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

// For the pawn and material tables, whose slot 0 starts with key 1 (a key that cannot belong to it, so
// that a key of 0 never meets an entry that was never computed): the calling thread's own empty table.
template <typename T>
void AttachKeyedTable(TThreadBlock<T>& owner, size_t count, T*& table, T*& current, const char* what) {
    table = AllocateThreadTable(owner, count, what);
    table[0].Key = 1;
    current = table;
}
