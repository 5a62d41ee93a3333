// Transposition table: probing, the replacement rules, ageing, the fill figure and mate-score storage.
#include <gtest/gtest.h>

#include "search/SearchLimits.h"
#include "search/UnitHash.h"

namespace {

// A fresh minimum-size table at a chosen age; the previous age is put back afterwards.
class HashTable16 : public testing::Test {
  protected:
    int32_t savedAge = SearchLimits.HashAge;
    void SetUp() override {
        ResizeHash(16);
        SearchLimits.HashAge = 0;
    }
    void TearDown() override { SearchLimits.HashAge = savedAge; }

    // Keys that share one bucket: the same low bits, different high bits.
    static _hash BucketKey(uint64_t bucket, int n) {
        return static_cast<_hash>(bucket | (static_cast<uint64_t>(n + 1) << 40));
    }
    static THashEntry& Slot(uint64_t bucket, int i) { return HashTable[bucket * 4 + i]; }
};

constexpr _hash K = static_cast<_hash>(0x123456789ABCDEF1ULL);
const TMove QUIET = MakeMoveCode(12, 28);  // e2e4
const TMove OTHER = MakeMoveCode(6, 21);   // g1f3

}  // namespace

TEST_F(HashTable16, SizeAndEmptyTable) {
    EXPECT_EQ(HashMask, 16u * 16384 - 1);
    for (_hash key : {K, static_cast<_hash>(1), static_cast<_hash>(-1), static_cast<_hash>(0x4000)})
        EXPECT_EQ(ProbeHash(key), -1);
    // emptied entries carry age 0, the age of a new game
    EXPECT_EQ(HashFull(), 1000);
    SearchLimits.HashAge = 4;
    EXPECT_EQ(HashFull(), 0);
    // sizes out of the valid set are brought down to a power of two in range
    ResizeHash(100);
    EXPECT_EQ(HashMask, 64u * 16384 - 1);
    ResizeHash(0);
    EXPECT_EQ(HashMask, 16u * 16384 - 1);
}

TEST_F(HashTable16, StoreAndProbeRoundTrip) {
    SearchLimits.HashAge = 8;
    StoreHash(K, -123, 7, BOUND_EXACT, QUIET, 45);
    int64_t i = ProbeHash(K);
    ASSERT_GE(i, 0);
    const THashEntry& e = HashTable[i];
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
        int64_t i = ProbeHash(K);
        ASSERT_GE(i, 0);
        const THashEntry& e = HashTable[i];
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " bound " << c.bound);
        EXPECT_EQ(HashMove(e), c.expectedMove);
        EXPECT_EQ(e.depth, c.overwritten ? c.depth : 10);
        EXPECT_EQ(e.value, c.overwritten ? -50 : 300);
        EXPECT_EQ(e.eval, c.overwritten ? -7 : 20);
        EXPECT_EQ(e.typ & 3, c.overwritten ? c.bound : BOUND_LOWER);
        // the same key never takes a second slot
        int copies = 0;
        for (int j = 0; j < 4; j++) copies += HashTable[i / 4 * 4 + j].key == K;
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
        for (int i = 0; i < 4; i++) {
            THashEntry& e = Slot(bucket, i);
            e.key = BucketKey(bucket, i);
            e.depth = static_cast<int8_t>(c.depth[i]);
            e.typ = static_cast<uint8_t>(c.age[i] | BOUND_LOWER);
        }
        SearchLimits.HashAge = c.hashAge;
        const _hash newKey = BucketKey(bucket, 9);
        StoreHash(newKey, 1, 3, BOUND_UPPER, 0, 0);
        SCOPED_TRACE(testing::Message() << "expected slot " << c.replaced);
        for (int i = 0; i < 4; i++) EXPECT_EQ(Slot(bucket, i).key, i == c.replaced ? newKey : BucketKey(bucket, i));
        EXPECT_EQ(Slot(bucket, c.replaced).typ, c.hashAge | BOUND_UPPER);
    }
}

TEST_F(HashTable16, EmptySlotIsTakenBeforeReplacing) {
    const uint64_t bucket = 5;
    Slot(bucket, 0).key = BucketKey(bucket, 0);
    Slot(bucket, 0).depth = -100;  // would be the replacement victim
    Slot(bucket, 2).key = BucketKey(bucket, 2);
    StoreHash(BucketKey(bucket, 7), 0, 1, BOUND_LOWER, 0, 0);
    EXPECT_EQ(Slot(bucket, 0).key, BucketKey(bucket, 0));
    EXPECT_EQ(Slot(bucket, 1).key, BucketKey(bucket, 7));
}

TEST_F(HashTable16, ProbeRefreshesAge) {
    SearchLimits.HashAge = 4;
    StoreHash(K, 0, 9, BOUND_UPPER, 0, 0);
    const int64_t i = ProbeHash(K);
    // an old entry probed by a later search belongs to that search and keeps its bound
    SearchLimits.HashAge = 12;
    ASSERT_EQ(ProbeHash(K), i);
    EXPECT_EQ(HashTable[i].typ, 12 | BOUND_UPPER);
    // and defends its slot as a current entry: depth 9 now beats a fresh depth 3 neighbour
    const uint64_t bucket = static_cast<uint64_t>(K) & HashMask;
    for (int j = 0, n = 0; j < 4; j++) {
        if (bucket * 4 + j == static_cast<uint64_t>(i)) continue;
        THashEntry& e = Slot(bucket, j);
        e.key = BucketKey(bucket, n++);
        e.depth = 3;
        e.typ = 12 | BOUND_LOWER;
    }
    StoreHash(BucketKey(bucket, 50), 0, 1, BOUND_LOWER, 0, 0);
    EXPECT_EQ(HashTable[i].key, K);
}

TEST_F(HashTable16, HashFullCountsFirstThousandEntriesOfCurrentAge) {
    SearchLimits.HashAge = 4;
    for (int i = 0; i < 1000; i += 4) HashTable[i].typ = 4 | BOUND_EXACT;
    HashTable[1000].typ = 4;  // beyond the sample
    HashTable[1].typ = 8;
    EXPECT_EQ(HashFull(), 250);
}

TEST_F(HashTable16, CaptureMovesReadBackUnsigned) {
    // bit 15 is the capture flag, not a sign; promotions fill bits 12-14 as well
    const TMove moves[] = {MakeMoveCode(28, 35, 0, true), MakeMoveCode(52, 61, 5, true), MakeMoveCode(52, 60, 2, false),
                           MakeMoveCode(63, 0, 0, true)};
    for (TMove m : moves) {
        ResizeHash(16);
        StoreHash(K, 0, 1, BOUND_LOWER, m, 0);
        int64_t i = ProbeHash(K);
        ASSERT_GE(i, 0);
        EXPECT_EQ(HashMove(HashTable[i]), m);
    }
}

TEST_F(HashTable16, DepthBeyondFieldIsCapped) {
    StoreHash(K, 0, 130, BOUND_EXACT, 0, 0);
    EXPECT_EQ(HashTable[ProbeHash(K)].depth, 127);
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
