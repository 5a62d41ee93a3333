// Transposition table: probing, the replacement rules, ageing, the fill figure and mate-score storage.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "search/SearchLimits.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/UnitHash.h"

namespace {

// A fresh minimum-size table at a chosen age; the previous age is put back afterwards.
class HashTable16 : public testing::Test {
  protected:
    int32_t savedAge = HashAge;
    void SetUp() override {
        ResizeHash(16);
        HashAge = 0;
    }
    void TearDown() override { HashAge = savedAge; }

    // Keys that share one bucket: the same low bits, different high bits.
    static _hash BucketKey(uint64_t bucket, int n) {
        return static_cast<_hash>(bucket | (static_cast<uint64_t>(n + 1) << 40));
    }
    static THashEntry Slot(uint64_t bucket, int i) { return LoadHashEntry(static_cast<int64_t>(bucket * 4 + i)); }
    static void SetSlot(uint64_t bucket, int i, _hash key, int depth, int typ) {
        THashEntry e = Slot(bucket, i);
        e.key = key;
        e.depth = static_cast<int8_t>(depth);
        e.typ = static_cast<uint8_t>(typ);
        SaveHashEntry(static_cast<int64_t>(bucket * 4 + i), e);
    }
};

constexpr _hash K = static_cast<_hash>(0x123456789ABCDEF1ULL);
const TMove QUIET = MakeMoveCode(12, 28);  // e2e4
const TMove OTHER = MakeMoveCode(6, 21);   // g1f3

}  // namespace

TEST_F(HashTable16, SizeAndEmptyTable) {
    THashEntry probed;
    EXPECT_EQ(HashMask, 16u * 16384 - 1);
    for (_hash key : {K, static_cast<_hash>(1), static_cast<_hash>(-1), static_cast<_hash>(0x4000)})
        EXPECT_EQ(ProbeHash(key, probed), -1);
    // emptied entries carry age 0, the age of a new game
    EXPECT_EQ(HashFull(), 1000);
    HashAge = 4;
    EXPECT_EQ(HashFull(), 0);
    // sizes out of the valid set are brought down to a power of two in range
    ResizeHash(100);
    EXPECT_EQ(HashMask, 64u * 16384 - 1);
    ResizeHash(0);
    EXPECT_EQ(HashMask, 16u * 16384 - 1);
}

TEST_F(HashTable16, StoreAndProbeRoundTrip) {
    HashAge = 8;
    StoreHash(K, -123, 7, BOUND_EXACT, QUIET, 45);
    THashEntry e;
    int64_t i = ProbeHash(K, e);
    ASSERT_GE(i, 0);
    EXPECT_EQ(e.key, K);
    EXPECT_EQ(HashMove(e), QUIET);
    EXPECT_EQ(e.value, -123);
    EXPECT_EQ(e.eval, 45);
    EXPECT_EQ(e.depth, 7);
    EXPECT_EQ(e.typ, 8 | BOUND_EXACT);
    EXPECT_EQ(static_cast<uint64_t>(i / 4), static_cast<uint64_t>(K) & HashMask);
}

TEST_F(HashTable16, StoreOverSameKey) {
    struct Case {
        int depth, bound;
        TMove move;
        bool overwritten;
        TMove expectedMove;
    };
    const Case cases[] = {
        {6, BOUND_UPPER, 0, false, QUIET},      // 6 <= 10 - 4: the deeper entry stays
        {6, BOUND_UPPER, OTHER, false, OTHER},  // ... but a new move is still recorded
        {7, BOUND_UPPER, 0, true, QUIET},       // deep enough: overwritten, the known move kept
        {1, BOUND_EXACT, 0, true, QUIET},       // an exact result overwrites at any depth
        {12, BOUND_LOWER, OTHER, true, OTHER},
    };
    for (const Case& c : cases) {
        ResizeHash(16);
        StoreHash(K, 300, 10, BOUND_LOWER, QUIET, 20);
        StoreHash(K, -50, c.depth, c.bound, c.move, -7);
        THashEntry e;
        int64_t i = ProbeHash(K, e);
        ASSERT_GE(i, 0);
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " bound " << c.bound);
        EXPECT_EQ(HashMove(e), c.expectedMove);
        EXPECT_EQ(e.depth, c.overwritten ? c.depth : 10);
        EXPECT_EQ(e.value, c.overwritten ? -50 : 300);
        EXPECT_EQ(e.eval, c.overwritten ? -7 : 20);
        EXPECT_EQ(e.typ & 3, c.overwritten ? c.bound : BOUND_LOWER);
        // the same key never takes a second slot
        int copies = 0;
        for (int j = 0; j < 4; j++) copies += LoadHashEntry(i / 4 * 4 + j).key == K;
        EXPECT_EQ(copies, 1);
    }
}

TEST_F(HashTable16, FullBucketReplacesLowestScore) {
    struct Case {
        int hashAge;
        int depth[4];
        int age[4];
        int replaced;
    };
    const Case cases[] = {
        // scores -6, 3, 3, 9
        {8, {10, 3, 3, 9}, {0, 8, 8, 8}, 0},
        // equal lowest scores: the lowest index goes
        {8, {5, 2, 2, 9}, {8, 8, 8, 8}, 1},
        {8, {4, 4, 4, 4}, {8, 8, 8, 8}, 0},
        // a search-old entry loses 8 points: depth 9 at age 4 scores 1, below depth 2 of now
        {8, {5, 2, 9, 7}, {8, 8, 4, 8}, 2},
        // after the age wraps to 0, an entry stamped 252 counts as 63 searches old
        {0, {0, 5, 100, 5}, {0, 0, 252, 0}, 2},
        // negative depths from quiescence
        {4, {0, -1, 0, 0}, {4, 4, 4, 4}, 1},
    };
    const uint64_t bucket = 77;
    for (const Case& c : cases) {
        ResizeHash(16);
        for (int i = 0; i < 4; i++) SetSlot(bucket, i, BucketKey(bucket, i), c.depth[i], c.age[i] | BOUND_LOWER);
        HashAge = c.hashAge;
        const _hash newKey = BucketKey(bucket, 9);
        StoreHash(newKey, 1, 3, BOUND_UPPER, 0, 0);
        SCOPED_TRACE(testing::Message() << "expected slot " << c.replaced);
        for (int i = 0; i < 4; i++) EXPECT_EQ(Slot(bucket, i).key, i == c.replaced ? newKey : BucketKey(bucket, i));
        EXPECT_EQ(Slot(bucket, c.replaced).typ, c.hashAge | BOUND_UPPER);
    }
}

TEST_F(HashTable16, EmptySlotIsTakenBeforeReplacing) {
    const uint64_t bucket = 5;
    SetSlot(bucket, 0, BucketKey(bucket, 0), -100, 0);  // would be the replacement victim
    SetSlot(bucket, 2, BucketKey(bucket, 2), 0, 0);
    StoreHash(BucketKey(bucket, 7), 0, 1, BOUND_LOWER, 0, 0);
    EXPECT_EQ(Slot(bucket, 0).key, BucketKey(bucket, 0));
    EXPECT_EQ(Slot(bucket, 1).key, BucketKey(bucket, 7));
}

TEST_F(HashTable16, ProbeRefreshesAge) {
    HashAge = 4;
    StoreHash(K, 0, 9, BOUND_UPPER, 0, 0);
    THashEntry e;
    const int64_t i = ProbeHash(K, e);
    // an old entry probed by a later search belongs to that search and keeps its bound
    HashAge = 12;
    ASSERT_EQ(ProbeHash(K, e), i);
    EXPECT_EQ(e.typ, 12 | BOUND_UPPER);
    EXPECT_EQ(LoadHashEntry(i).typ, 12 | BOUND_UPPER);
    // and defends its slot as a current entry: depth 9 now beats a fresh depth 3 neighbour
    const uint64_t bucket = static_cast<uint64_t>(K) & HashMask;
    for (int j = 0, n = 0; j < 4; j++)
        if (bucket * 4 + j != static_cast<uint64_t>(i)) SetSlot(bucket, j, BucketKey(bucket, n++), 3, 12 | BOUND_LOWER);
    StoreHash(BucketKey(bucket, 50), 0, 1, BOUND_LOWER, 0, 0);
    EXPECT_EQ(LoadHashEntry(i).key, K);
}

TEST_F(HashTable16, HashFullCountsFirstThousandEntriesOfCurrentAge) {
    HashAge = 4;
    for (int i = 0; i < 1000; i += 4) SetSlot(i / 4, 0, 0, 0, 4 | BOUND_EXACT);
    SetSlot(250, 0, 0, 0, 4);  // beyond the sample
    SetSlot(0, 1, 0, 0, 8);
    EXPECT_EQ(HashFull(), 250);
}

TEST_F(HashTable16, CaptureMovesReadBackUnsigned) {
    // bit 15 is the capture flag, not a sign; promotions fill bits 12-14 as well
    const TMove moves[] = {MakeMoveCode(28, 35, 0, true), MakeMoveCode(52, 61, 5, true), MakeMoveCode(52, 60, 2, false),
                           MakeMoveCode(63, 0, 0, true)};
    for (TMove m : moves) {
        ResizeHash(16);
        StoreHash(K, 0, 1, BOUND_LOWER, m, 0);
        THashEntry e;
        ASSERT_GE(ProbeHash(K, e), 0);
        EXPECT_EQ(HashMove(e), m);
    }
}

TEST_F(HashTable16, DepthBeyondFieldIsCapped) {
    StoreHash(K, 0, 130, BOUND_EXACT, 0, 0);
    THashEntry e;
    ASSERT_GE(ProbeHash(K, e), 0);
    EXPECT_EQ(e.depth, 127);
}

TEST(HashValue, MateScoresAreStoredRelativeToTheNode) {
    struct Case {
        int32_t value, ply, stored;
    };
    const Case toHash[] = {
        {MATE_SCORE - 20, 5, MATE_SCORE - 15}, {-(MATE_SCORE - 20), 5, -(MATE_SCORE - 15)},
        {MATE_BOUND, 3, MATE_BOUND + 3},       {MATE_BOUND - 1, 3, MATE_BOUND - 1},
        {-MATE_BOUND, 3, -MATE_BOUND - 3},     {0, 9, 0},
    };
    for (const Case& c : toHash) EXPECT_EQ(ValueToHash(c.value, c.ply), c.stored) << c.value;
    EXPECT_EQ(ValueFromHash(MATE_SCORE - 15, 7), MATE_SCORE - 22);
    EXPECT_EQ(ValueFromHash(-(MATE_SCORE - 15), 7), -(MATE_SCORE - 22));
    EXPECT_EQ(ValueFromHash(MATE_BOUND - 1, 7), MATE_BOUND - 1);
    // an empty value is a mate-range value too: readers compare after the conversion
    EXPECT_EQ(ValueFromHash(NO_SCORE, 4), NO_SCORE + 4);
}

namespace {

// The two words of slot index as stored.
struct RawSlot {
    uint64_t check, data;
};
RawSlot ReadRaw(int64_t index) {
    return {HashTable[index].Check.load(std::memory_order_relaxed),
            HashTable[index].Data.load(std::memory_order_relaxed)};
}

}  // namespace

TEST_F(HashTable16, TornSlotReadsAsAMiss) {
    // Two positions of one bucket written into the same slot, as two threads would leave it when their
    // stores interleave: one's check word beside the other's data word. Neither key may then hit.
    const _hash other = K ^ static_cast<_hash>(1ULL << 50);
    StoreHash(K, 100, 5, BOUND_LOWER, QUIET, 11);
    THashEntry e;
    const int64_t i = ProbeHash(K, e);
    ASSERT_GE(i, 0);
    const RawSlot a = ReadRaw(i);
    ResizeHash(16);
    StoreHash(other, -200, 9, BOUND_UPPER, OTHER, -22);
    ASSERT_EQ(ProbeHash(other, e), i);
    const RawSlot b = ReadRaw(i);
    for (const RawSlot& torn : {RawSlot{a.check, b.data}, RawSlot{b.check, a.data}}) {
        HashTable[i].Check.store(torn.check);
        HashTable[i].Data.store(torn.data);
        EXPECT_EQ(ProbeHash(K, e), -1);
        EXPECT_EQ(ProbeHash(other, e), -1);
    }
    // the whole words of one store read back as that store
    HashTable[i].Check.store(b.check);
    HashTable[i].Data.store(b.data);
    ASSERT_EQ(ProbeHash(other, e), i);
    EXPECT_EQ(HashMove(e), OTHER);
    EXPECT_EQ(e.value, -200);
}

TEST_F(HashTable16, ConcurrentWritersOfOneSlotNeverMixTwoPositions) {
    // Two threads keep storing two positions that compete for the last slot of a bucket whose other slots hold
    // deep entries, while a third probes: a hit always carries the probed position's own move, pseudo-legal in
    // it, with its own value and eval.
    SetupPosition(StartFen, false);
    const _hash mine = Game().Position.Key;
    const _hash theirs = mine ^ static_cast<_hash>(1ULL << 50);
    const TMove myMove = MakeMoveCode(12, 28);             // e2e4
    const TMove theirMove = MakeMoveCode(3, 39, 0, true);  // d1xh5: not possible from the start position
    ASSERT_TRUE(Game().IsPseudoLegal(myMove));
    ASSERT_FALSE(Game().IsPseudoLegal(theirMove));
    const uint64_t bucket = static_cast<uint64_t>(mine) & HashMask;
    for (int j = 0; j < 3; j++) SetSlot(bucket, j, BucketKey(bucket, j), 100, BOUND_EXACT);

    std::atomic<int> ready{0};
    std::atomic<bool> done{false};
    auto writer = [&](_hash key, int32_t value, int bound, TMove move, int32_t eval) {
        ready++;
        for (int n = 0; !done; n++) StoreHash(key, value + (n & 7), 1, bound, move, eval);
    };
    std::thread a(writer, mine, 100, BOUND_LOWER, myMove, 11);
    std::thread b(writer, theirs, -200, BOUND_UPPER, theirMove, -22);
    while (ready < 2) std::this_thread::yield();
    // a hit that is not exactly one of the first writer's entries, kept to be reported after the join
    THashEntry bad{};
    bool mixed = false;
    for (int probes = 0; probes < 2000000 && !mixed; probes++) {
        THashEntry e;
        if (ProbeHash(mine, e) < 0) continue;
        mixed = !Game().IsPseudoLegal(HashMove(e)) || HashMove(e) != myMove || e.eval != 11 || e.value < 100 ||
                e.value >= 108 || (e.typ & 3) != BOUND_LOWER;
        if (mixed) bad = e;
    }
    done = true;
    a.join();
    b.join();
    EXPECT_FALSE(mixed) << "move " << HashMove(bad) << " value " << bad.value << " eval " << bad.eval << " typ "
                        << int(bad.typ);
}

// A new game (or the same size set again) empties the table where it is, without making it anew.
TEST_F(HashTable16, ResizingToTheSameSizeEmptiesTheTableInPlace) {
    const uint64_t buckets = HashMask + 1;
    for (uint64_t b : {uint64_t{0}, buckets / 2, buckets - 1})
        for (int i = 0; i < 4; ++i) StoreHash(BucketKey(b, i), 5, 9, BOUND_EXACT, QUIET, 1);
    THashSlot* const table = HashTable;
    for (int round = 0; round < 2; ++round) {
        if (round == 0) EXPECT_TRUE(ResizeHash(16));
        else ClearHash();
        EXPECT_EQ(HashTable, table);
        EXPECT_EQ(HashSizeMb(), 16);
        THashEntry e;
        for (uint64_t b : {uint64_t{0}, buckets / 2, buckets - 1})
            for (int i = 0; i < 4; ++i) EXPECT_EQ(ProbeHash(BucketKey(b, i), e), -1) << b << " " << i;
        bool allZero = true;
        for (int64_t i = 0; i <= static_cast<int64_t>(buckets * 4); ++i) {
            const THashEntry s = LoadHashEntry(i);
            allZero = allZero && s.key == 0 && s.move == 0 && s.depth == 0 && s.typ == 0;
        }
        EXPECT_TRUE(allZero);
        // the emptied table takes entries again
        StoreHash(K, 7, 3, BOUND_LOWER, OTHER, 2);
        EXPECT_GE(ProbeHash(K, e), 0);
    }
    // another size is a new table
    EXPECT_TRUE(ResizeHash(32));
    EXPECT_EQ(HashSizeMb(), 32);
    EXPECT_EQ(HashMask, 32u * 16384 - 1);
}
