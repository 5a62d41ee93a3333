#include "search/SearchThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "board/BoardChanges.h"
#include "board/UnitMoves.h"
#include "eval/UnitEval.h"
#include "search/SearchLimits.h"
#include "search/SearchWorker.h"
#include "search/UnitHash.h"
#include "search/UnitHistory.h"
#include "search/UnitSearch.h"

namespace {

// What a helper's search leaves for the vote.
struct TThreadResult {
    TMove Move;
    int32_t Score;
    int32_t CompletedDepth;
    int32_t IterationDepth;
    int32_t SelDepth;
    TPv Pv;
};

struct TSearchThread {
    std::unique_ptr<TSearchWorker> Worker;
    uint64_t JobsBefore = 0;  // jobs posted before the thread was made, which are not its own
    std::thread Thread;
    TThreadResult Result{};  // written by the helper, read by the main thread once the helper is idle
};

// The root as the main thread hands it over: the game keys of the plies before the root (for
// repetitions), the root moves as the front end restricted and ranked them, the poll interval.
struct TSearchStart {
    TPosition Position;
    _hash GameKeys[1 - MIN_STACK_PLY];  // plies MIN_STACK_PLY..0
    TMoveList RootMoves;
    int32_t RootMoveCount;
    int32_t PollInterval;
    bool TrackChanges;
};

enum class TJob { Search, ClearHistory, Exit };

// Jobs go to every helper at once; the main thread posts the next one only when all have finished.
struct TPool {
    std::mutex Mutex;
    std::condition_variable JobPosted;
    std::condition_variable JobFinished;
    uint64_t JobNumber = 0;  // guarded by Mutex, as are Job and Busy
    TJob Job = TJob::Search;
    int Busy = 0;
    bool Searching = false;  // main thread only: the helpers are on a search job
    std::unique_ptr<TSearchWorker> Main = std::make_unique<TSearchWorker>(0);
    std::vector<std::unique_ptr<TSearchThread>> Helpers;
    TSearchStart Start{};
};

// Never destroyed: idle helpers wait on it until the process ends, and "quit" may end it inside a search.
TPool& Pool = *new TPool;
std::vector<std::unique_ptr<TSearchThread>>& Helpers = Pool.Helpers;
TSearchStart& Start = Pool.Start;

// Threads searching each depth right now.
std::atomic<int> SearchersAtDepth[MAX_DEPTH + 2];

void HelperSearch(TSearchThread& self) {
    TSearchWorker& w = *self.Worker;
    w.Position = Start.Position;
    for (int ply = MIN_STACK_PLY; ply <= 0; ply++) w.SearchStack[ply].PositionKey = Start.GameKeys[ply - MIN_STACK_PLY];
    w.RootMoves = Start.RootMoves;
    w.RootMoveCount = Start.RootMoveCount;
    w.NodeCount = 0;
    w.TbHits = 0;
    w.PollInterval = w.PollCountdown = Start.PollInterval;
    w.BoardChanges.Track = Start.TrackChanges;
    w.IterativeDeepening();
    PublishCounters(w);
    self.Result = {w.BestMove, w.BestScore, w.CompletedDepth, w.IterationDepth, w.SelDepth, w.RootPV};
}

void HelperLoop(TSearchThread* self) {
    uint64_t done = self->JobsBefore;
    for (;;) {
        TJob job;
        {
            std::unique_lock<std::mutex> lock(Pool.Mutex);
            Pool.JobPosted.wait(lock, [&] { return Pool.JobNumber != done; });
            done = Pool.JobNumber;
            job = Pool.Job;
        }
        if (job == TJob::Search) HelperSearch(*self);
        else if (job == TJob::ClearHistory) self->Worker->ClearHistory();
        {
            std::lock_guard<std::mutex> lock(Pool.Mutex);
            if (--Pool.Busy == 0) Pool.JobFinished.notify_all();
        }
        if (job == TJob::Exit) return;
    }
}

void PostJob(TJob job) {
    std::lock_guard<std::mutex> lock(Pool.Mutex);
    Pool.Job = job;
    Pool.Busy = static_cast<int>(Helpers.size());
    Pool.JobNumber++;
    Pool.JobPosted.notify_all();
}

void WaitForJob() {
    std::unique_lock<std::mutex> lock(Pool.Mutex);
    Pool.JobFinished.wait(lock, [] { return Pool.Busy == 0; });
}

}  // namespace

TSearchWorker& MainWorker() { return *Pool.Main; }

int ThreadCount() { return static_cast<int>(Helpers.size()) + 1; }

void SetThreadCount(int n) {
    n = std::clamp(n, 1, MAX_THREADS);
    if (n == ThreadCount()) return;
    if (!Helpers.empty()) {
        PostJob(TJob::Exit);
        WaitForJob();
        for (auto& helper : Helpers) helper->Thread.join();
        Helpers.clear();
    }
    for (int i = 1; i < n; i++) {
        auto helper = std::make_unique<TSearchThread>();
        helper->Worker = std::make_unique<TSearchWorker>(i);
        {
            std::lock_guard<std::mutex> lock(Pool.Mutex);
            helper->JobsBefore = Pool.JobNumber;
        }
        helper->Thread = std::thread(HelperLoop, helper.get());
        Helpers.push_back(std::move(helper));
    }
}

void StartHelpers() {
    if (Helpers.empty()) return;
    const TSearchWorker& main = MainWorker();
    Start.Position = main.Position;
    for (int ply = MIN_STACK_PLY; ply <= 0; ply++)
        Start.GameKeys[ply - MIN_STACK_PLY] = main.SearchStack.Plies[ply - MIN_STACK_PLY].PositionKey;
    Start.RootMoves = main.RootMoves;
    Start.RootMoveCount = main.RootMoveCount;
    Start.PollInterval = main.PollInterval;
    Start.TrackChanges = main.BoardChanges.Track;
    for (auto& helper : Helpers) {
        helper->Worker->PublishedNodes.store(0, std::memory_order_relaxed);
        helper->Worker->PublishedTbHits.store(0, std::memory_order_relaxed);
    }
    PostJob(TJob::Search);
    Pool.Searching = true;
}

void StopHelpers() {
    if (!Pool.Searching) return;
    StopSearch = true;
    WaitForJob();
    Pool.Searching = false;
}

void ClearHelperHistories() {
    if (Helpers.empty()) return;
    PostJob(TJob::ClearHistory);
    WaitForJob();
}

void PublishCounters(TSearchWorker& helper) {
    helper.PublishedNodes.store(helper.NodeCount, std::memory_order_relaxed);
    helper.PublishedTbHits.store(helper.TbHits, std::memory_order_relaxed);
}

uint64_t TotalNodes() {
    uint64_t n = MainWorker().NodeCount;
    for (const auto& helper : Helpers) n += helper->Worker->PublishedNodes.load(std::memory_order_relaxed);
    return n;
}

uint64_t TotalTbHits() {
    uint64_t n = MainWorker().TbHits;
    for (const auto& helper : Helpers) n += helper->Worker->PublishedTbHits.load(std::memory_order_relaxed);
    return n;
}

void AdoptBestThreadResult() {
    // Several lines are the main thread's own report; so is a search nobody helped with.
    if (Helpers.empty() || MultiPV > 1) return;
    TSearchWorker& main = MainWorker();
    std::vector<TThreadResult> results;
    results.reserve(Helpers.size() + 1);
    results.push_back(
        {main.BestMove, main.BestScore, main.CompletedDepth, main.IterationDepth, main.SelDepth, main.RootPV});
    for (const auto& helper : Helpers) results.push_back(helper->Result);

    const auto usable = [](const TThreadResult& r) { return r.Move != 0 && r.CompletedDepth > 0; };
    int32_t minScore = INFINITE_SCORE;
    for (const TThreadResult& r : results)
        if (usable(r)) minScore = std::min(minScore, r.Score);
    // Each thread votes for its move with the depth it completed, weighted by how far its score is above
    // the worst: a move that several deep searches agree on wins.
    const auto votes = [&](TMove move) {
        int64_t v = 0;
        for (const TThreadResult& r : results)
            if (usable(r) && r.Move == move) v += static_cast<int64_t>(r.Score - minScore + 14) * r.CompletedDepth;
        return v;
    };
    size_t best = 0;
    for (size_t i = 1; i < results.size(); i++) {
        const TThreadResult& r = results[i];
        if (!usable(r)) continue;
        const TThreadResult& b = results[best];
        bool better;
        if (!usable(b)) better = true;
        else if (b.Score >= MATE_BOUND || r.Score >= MATE_BOUND) better = r.Score > b.Score;  // the shorter mate
        else if (r.Move != b.Move) better = votes(r.Move) > votes(b.Move);
        else better = r.CompletedDepth > b.CompletedDepth;  // the same move: the deeper line is printed
        if (better) best = i;
    }
    if (best == 0) return;
    const TThreadResult& r = results[best];
    main.BestMove = r.Move;
    main.BestScore = r.Score;
    main.RootPV = r.Pv;
    main.IterationDepth = r.IterationDepth;
    main.SelDepth = r.SelDepth;
}

TIterationClaim::TIterationClaim(int depth) : Depth(std::clamp(depth, 0, MAX_DEPTH + 1)) {
    SearchersAtDepth[Depth].fetch_add(1, std::memory_order_relaxed);
}

TIterationClaim::~TIterationClaim() { SearchersAtDepth[Depth].fetch_sub(1, std::memory_order_relaxed); }

bool HelperSkipsDepth(int depth) {
    if (depth <= 1 || depth > MAX_DEPTH) return false;
    return 2 * SearchersAtDepth[depth].load(std::memory_order_relaxed) >= ThreadCount();
}
