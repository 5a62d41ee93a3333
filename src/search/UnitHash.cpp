#include "search/UnitHash.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Memory.h"

THashTable SharedHash;
THashSlot*& HashTable = SharedHash.Slots;
uint64_t& HashMask = SharedHash.Mask;
int32_t& HashAge = SharedHash.Age;

namespace {

constexpr int64_t ENTRIES_PER_MB = 65536;
constexpr int64_t BUCKETS_PER_MB = 16384;
constexpr int32_t MIN_HASH_MB = 16;
constexpr int32_t MAX_HASH_MB = 8192;

inline uint64_t PackData(const THashEntry& e) {
    return static_cast<uint64_t>(static_cast<uint16_t>(e.move)) |
           static_cast<uint64_t>(static_cast<uint16_t>(e.value)) << 16 |
           static_cast<uint64_t>(static_cast<uint16_t>(e.eval)) << 32 |
           static_cast<uint64_t>(static_cast<uint8_t>(e.depth)) << 48 | static_cast<uint64_t>(e.typ) << 56;
}

inline THashEntry Unpack(uint64_t check, uint64_t data) {
    THashEntry e;
    e.key = static_cast<_hash>(check ^ data);
    e.move = static_cast<int16_t>(data & 0xFFFF);
    e.value = static_cast<int16_t>((data >> 16) & 0xFFFF);
    e.eval = static_cast<int16_t>((data >> 32) & 0xFFFF);
    e.depth = static_cast<int8_t>((data >> 48) & 0xFF);
    e.typ = static_cast<uint8_t>(data >> 56);
    return e;
}

inline THashEntry LoadSlot(const THashSlot& slot) {
    return Unpack(slot.Check.load(std::memory_order_relaxed), slot.Data.load(std::memory_order_relaxed));
}

inline void SaveSlot(THashSlot& slot, const THashEntry& e) {
    const uint64_t data = PackData(e);
    slot.Data.store(data, std::memory_order_relaxed);
    slot.Check.store(static_cast<uint64_t>(e.key) ^ data, std::memory_order_relaxed);
}

// A full bucket gives up its entry with the least depth, counting each search of age as 2 plies.
inline int ReplaceScore(const THashEntry& e, int32_t age) {
    int ageDiff = age - (e.typ & AGE_MASK);
    return e.depth - 2 * (ageDiff < 0 ? -ageDiff : ageDiff);
}

}  // namespace

bool THashTable::Resize(int32_t sizeMb) {
    // Callers pass a power of two in range; anything else is brought to the nearest valid size below.
    int32_t mb = MIN_HASH_MB;
    while (mb < MAX_HASH_MB && mb * 2 <= sizeMb) mb *= 2;
    if (Slots != nullptr && mb == Mb) {
        Clear();
        return true;
    }
    // One spare entry beyond the last bucket. The new table is made before the old one goes, so that a
    // failure leaves the old one in use.
    const size_t bytes = static_cast<size_t>(mb * ENTRIES_PER_MB + 1) * sizeof(THashSlot);
    void* block = AllocateZeroedBlock(bytes);
    if (block == nullptr) return false;
    FreeZeroedBlock(Slots, Bytes);
    Slots = static_cast<THashSlot*>(block);
    Bytes = bytes;
    Mb = mb;
    Mask = static_cast<uint64_t>(mb * BUCKETS_PER_MB - 1);
    return true;
}

void THashTable::Free() {
    FreeZeroedBlock(Slots, Bytes);
    Slots = nullptr;
    Bytes = 0;
    Mb = 0;
    Mask = 0;
}

void THashTable::Clear() {
    if (Slots != nullptr) ZeroBlock(Slots, Bytes);
}

THashEntry THashTable::Load(int64_t index) const { return LoadSlot(Slots[index]); }

void THashTable::Save(int64_t index, const THashEntry& entry) { SaveSlot(Slots[index], entry); }

int64_t THashTable::Probe(_hash key, THashEntry& entry) {
    if (Slots == nullptr) return -1;
    int64_t first = static_cast<int64_t>((static_cast<uint64_t>(key) & Mask) * 4);
    for (int64_t i = first; i < first + 4; i++) {
        THashEntry e = LoadSlot(Slots[i]);
        if (e.key == key) {
            assert(HashBound(e) != BOUND_NONE);  // every stored entry carries a bound
            const uint8_t typ = static_cast<uint8_t>(HashBound(e) | (Age & AGE_MASK));
            // Rewritten only when the age changes: other threads' copies of the line stay valid.
            if (typ != e.typ) {
                e.typ = typ;
                SaveSlot(Slots[i], e);
            }
            entry = e;
            return i;
        }
    }
    return -1;
}

void THashTable::Store(_hash key, int32_t value, int32_t depth, int32_t bound, TMove move, int32_t eval) {
    // A stored entry carries a bound and scores within the 16-bit fields (depth is capped below).
    assert(bound >= BOUND_LOWER && bound <= BOUND_EXACT);
    assert(value >= -INFINITE_SCORE && value <= INFINITE_SCORE);
    assert(eval >= -INFINITE_SCORE && eval <= INFINITE_SCORE);
    if (Slots == nullptr) return;
    THashSlot* bucket = &Slots[(static_cast<uint64_t>(key) & Mask) * 4];
    int slot = -1;
    int candidate = 0;
    int candidateScore = 0;
    THashEntry e;
    for (int i = 0; i < 4; i++) {
        e = LoadSlot(bucket[i]);
        if (e.key == key || e.key == 0) {
            slot = i;
            break;
        }
        const int score = ReplaceScore(e, Age);
        if (i == 0 || score < candidateScore) {
            candidate = i;
            candidateScore = score;
        }
    }
    if (slot < 0) {
        slot = candidate;
        e = LoadSlot(bucket[slot]);
    }

    // A store without a move keeps the move already known for the same position.
    const int16_t oldMove = e.move;
    if (move != 0 || e.key != key) e.move = static_cast<int16_t>(static_cast<uint16_t>(move & 0xFFFF));
    // A much shallower inexact result does not overwrite a deeper one of the same position.
    if (e.key == key && depth <= e.depth - 4 && bound != BOUND_EXACT) {
        if (e.move != oldMove) SaveSlot(bucket[slot], e);
        return;
    }

    // The depth field holds -128..127; deeper searches than that are recorded as 127.
    if (depth > MAX_HASH_DEPTH) depth = MAX_HASH_DEPTH;
    if (depth < -128) depth = -128;
    e.value = static_cast<int16_t>(value);
    e.depth = static_cast<int8_t>(depth);
    e.typ = static_cast<uint8_t>((Age & AGE_MASK) | (bound & BOUND_MASK));
    e.key = key;
    e.eval = static_cast<int16_t>(eval);
    SaveSlot(bucket[slot], e);
}

int32_t THashTable::Full() const {
    if (Slots == nullptr) return 0;
    int32_t count = 0;
    for (int i = 0; i < 1000; i++)
        if (((Slots[i].Data.load(std::memory_order_relaxed) >> 56) & 0xFC) == static_cast<uint64_t>(Age)) count++;
    return count;
}
