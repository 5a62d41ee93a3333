// The search threads (Lazy SMP): the main thread, which runs the front end, owns the clock and the input
// and prints, and a pool of helper threads, made when the Threads option changes and reused by every
// search. The pool owns one worker per thread (SearchWorker.h); each helper searches the same root with its
// own position, worker and evaluation tables; all of them share the transposition table and StopSearch, and
// only the main thread prints.
#pragma once

#include <cstdint>

#include "core/UTypes.h"

constexpr int MAX_THREADS = 256;

class TSearchWorker;

// The main worker: the front end's searches run on it, in the thread that calls them. Made by the pool at
// its first use, with the same code as the helpers' workers.
TSearchWorker& MainWorker();

// The number of search threads, the main thread included (the UCI option Threads, default 1).
int ThreadCount();
// Makes the pool n - 1 helpers (n brought into 1..MAX_THREADS); only between searches.
void SetThreadCount(int n);

// Main thread, before its own iterative deepening: gives every helper the main worker's root (position,
// game keys, root moves, poll interval) in one set-up record and starts them.
void StartHelpers();
// Main thread: stops the helpers (StopSearch) and waits until every one is idle; nothing without helpers.
void StopHelpers();
// Main thread, after StopHelpers: makes the result of the thread with the best completed search (a vote
// by depth and score) the main worker's own (BestMove, BestScore, RootPV, IterationDepth, SelDepth).
void AdoptBestThreadResult();
// Every helper clears its histories, as a new game does for the main thread's.
void ClearHelperHistories();

// A helper's node and tablebase-hit counts, made visible to the main thread's sums.
void PublishCounters(TSearchWorker& helper);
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
