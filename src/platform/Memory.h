// Large aligned blocks (the transposition table); the system's own aligned allocator.
#pragma once

#include <cstddef>

// size must be a multiple of alignment; nullptr when the system has no such block.
void* AllocateAligned(size_t alignment, size_t size);
void FreeAligned(void* block);
