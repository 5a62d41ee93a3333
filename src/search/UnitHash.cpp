#include "search/UnitHash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Memory.h"
#include "search/SearchLimits.h"

THashEntry* HashTable = nullptr;
uint64_t HashMask = 0;

namespace {

constexpr int64_t ENTRIES_PER_MB = 65536;
constexpr int64_t BUCKETS_PER_MB = 16384;
constexpr int32_t MIN_HASH_MB = 16;
constexpr int32_t MAX_HASH_MB = 8192;

// A full bucket gives up its entry with the least depth, counting each search of age as 2 plies.
inline int ReplaceScore(const THashEntry& e) {
    int ageDiff = SearchLimits.HashAge - (e.typ & 0xFC);
    return e.depth - 2 * (ageDiff < 0 ? -ageDiff : ageDiff);
}

}  // namespace

void ResizeHash(int32_t sizeMb) {
    // Callers pass a power of two in range; anything else is brought to the nearest valid size below.
    int32_t mb = MIN_HASH_MB;
    while (mb < MAX_HASH_MB && mb * 2 <= sizeMb) mb *= 2;

    FreeAligned(HashTable);
    HashTable = nullptr;
    // One spare entry beyond the last bucket; the block is cache-line aligned, so the size is rounded to 64.
    size_t bytes = static_cast<size_t>(mb * ENTRIES_PER_MB + 1) * sizeof(THashEntry);
    bytes = (bytes + 63) & ~static_cast<size_t>(63);
    HashTable = static_cast<THashEntry*>(AllocateAligned(64, bytes));
    if (HashTable == nullptr) {
        std::fputs("out of memory for the transposition table\n", stderr);
        std::exit(EXIT_FAILURE);
    }
    std::memset(static_cast<void*>(HashTable), 0, bytes);
    HashMask = static_cast<uint64_t>(mb * BUCKETS_PER_MB - 1);
}

int64_t ProbeHash(_hash key) {
    if (HashTable == nullptr) return -1;
    int64_t first = static_cast<int64_t>((static_cast<uint64_t>(key) & HashMask) * 4);
    for (int64_t i = first; i < first + 4; i++) {
        THashEntry& e = HashTable[i];
        if (e.key == key) {
            e.typ = static_cast<uint8_t>((e.typ & 3) | (SearchLimits.HashAge & 0xFC));
            return i;
        }
    }
    return -1;
}

void StoreHash(_hash key, int32_t value, int32_t depth, int32_t bound, TMove move, int32_t eval) {
    if (HashTable == nullptr) return;
    THashEntry* bucket = &HashTable[(static_cast<uint64_t>(key) & HashMask) * 4];
    THashEntry* slot = nullptr;
    THashEntry* candidate = &bucket[0];
    int candidateScore = ReplaceScore(bucket[0]);
    for (int i = 0; i < 4; i++) {
        if (bucket[i].key == key || bucket[i].key == 0) {
            slot = &bucket[i];
            break;
        }
        if (i >= 1) {
            int score = ReplaceScore(bucket[i]);
            if (score < candidateScore) {
                candidate = &bucket[i];
                candidateScore = score;
            }
        }
    }
    if (slot == nullptr) slot = candidate;

    // A store without a move keeps the move already known for the same position.
    if (move != 0 || slot->key != key) slot->move = static_cast<int16_t>(static_cast<uint16_t>(move & 0xFFFF));
    // A much shallower inexact result does not overwrite a deeper one of the same position.
    if (slot->key == key && depth <= slot->depth - 4 && bound != BOUND_EXACT) return;

    // The depth field holds -128..127; deeper searches than that are recorded as 127.
    if (depth > 127) depth = 127;
    if (depth < -128) depth = -128;
    slot->value = static_cast<int16_t>(value);
    slot->depth = static_cast<int8_t>(depth);
    slot->typ = static_cast<uint8_t>((SearchLimits.HashAge & 0xFC) | (bound & 3));
    slot->key = key;
    slot->eval = static_cast<int16_t>(eval);
}

int32_t HashFull() {
    if (HashTable == nullptr) return 0;
    int32_t count = 0;
    for (int i = 0; i < 1000; i++)
        if ((HashTable[i].typ & 0xFC) == SearchLimits.HashAge) count++;
    return count;
}
