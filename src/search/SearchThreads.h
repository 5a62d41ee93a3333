// The search threads (Lazy SMP): the main thread, which runs the front end, owns the clock and the input
// and prints, and a pool of helper threads, made when the Threads option changes and reused by every
// search. Each helper searches the same root with its own position, stack, histories and evaluation
// tables; all of them share the transposition table and StopSearch, and only the main thread prints.
#pragma once

#include <cstdint>

#include "core/UTypes.h"

constexpr int MAX_THREADS = 256;

// 0 for the main thread, 1, 2, ... for the helpers.
extern constinit thread_local int ThreadIndex;
inline bool IsMainThread() { return ThreadIndex == 0; }

// The number of search threads, the main thread included (the UCI option Threads, default 1).
int ThreadCount();
// Makes the pool n - 1 helpers (n brought into 1..MAX_THREADS); only between searches.
void SetThreadCount(int n);

// Main thread, before its own iterative deepening: gives every helper the root (position, game keys,
// root moves, limits) and starts them.
void StartHelpers();
// Main thread: stops the helpers (StopSearch) and waits until every one is idle; nothing without helpers.
void StopHelpers();
// Main thread, after StopHelpers: makes the result of the thread with the best completed search (a vote
// by depth and score) the main thread's own (BestMove, BestScore, RootPV, IterationDepth, SelDepth).
void AdoptBestThreadResult();
// Every helper clears its histories, as a new game does for the main thread's.
void ClearHelperHistories();

// A helper's node and tablebase-hit counts, made visible to the main thread's sums.
void PublishCounters();
// The current search's nodes and tablebase hits over all threads (the helpers' as last published).
uint64_t TotalNodes();
uint64_t TotalTbHits();

// Lazy SMP depth spreading: a thread about to search depth d counts itself in for d while it does.
struct TIterationClaim {
    explicit TIterationClaim(int depth);
    ~TIterationClaim();
    TIterationClaim(const TIterationClaim&) = delete;
    TIterationClaim& operator=(const TIterationClaim&) = delete;
    int Depth;
};
// A helper leaves a depth that half of the threads are already searching to the others.
bool HelperSkipsDepth(int depth);
