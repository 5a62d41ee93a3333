// The search's ply counter, kept by the board: the design has make and unmake count the plies of the
// current search. This is all that the board sees of the search's state.
#pragma once

#include <cstdint>

// One pair per search thread.
extern constinit thread_local int32_t SearchPly;  // moves made since the current root move started (MakeMove counts it)
extern constinit thread_local int32_t SelDepth;   // largest SearchPly reached in this search
