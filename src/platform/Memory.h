// Large zero-filled blocks (the transposition table) straight from the system: their pages read as zeros
// until written, and a block can be zeroed again by handing its pages back instead of writing them.
#pragma once

#include <cstddef>

// A zeroed block of size bytes, aligned to at least 64; nullptr when the system has no such block.
void* AllocateZeroedBlock(size_t size);
// Gives back a block of AllocateZeroedBlock with the size it was asked for (nullptr is ignored).
void FreeZeroedBlock(void* block, size_t size);
// Makes the whole block zeros again.
void ZeroBlock(void* block, size_t size);
