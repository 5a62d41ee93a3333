// Transposition table: one flat array of 16-byte entries in buckets of four (one cache line per bucket),
// sized in megabytes, aged per search; plus the score constants the whole search shares.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/UTypes.h"

constexpr int32_t MATE_SCORE = 32700;
constexpr int32_t INFINITE_SCORE = 32701;
constexpr int32_t NO_SCORE = -32701;
constexpr int32_t MATE_BOUND = 32572;  // MATE_SCORE - 128: at or beyond this a score is a mate score

// Bound codes in the low two bits of THashEntry::typ; bit 0 = usable as lower bound, bit 1 = as upper bound.
constexpr uint8_t BOUND_NONE = 0;
constexpr uint8_t BOUND_LOWER = 1;
constexpr uint8_t BOUND_UPPER = 2;
constexpr uint8_t BOUND_EXACT = 3;
constexpr uint8_t BOUND_MASK = 3;
constexpr uint8_t AGE_MASK = 0xFC;  // the age in the other six bits of typ
// The deepest remaining depth an entry holds (its int8 field).
constexpr int32_t MAX_HASH_DEPTH = 127;

#pragma pack(push, 1)
struct THashEntry {
    _hash key;      // full position key (possibly XORed with an excluded move); 0 = empty
    int16_t move;   // low 16 bits of the best move; read back with HashMove()
    int16_t value;  // search score, already passed through ValueToHash
    int16_t eval;   // static evaluation, or NO_SCORE when in check
    int8_t depth;   // remaining depth of the search that stored it
    uint8_t typ;    // bits 0-1 bound code, bits 2-7 age (multiple of 4)
};
#pragma pack(pop)
static_assert(sizeof(THashEntry) == 16, "a bucket of four entries must fill one 64-byte line");

inline int HashBound(const THashEntry& e) { return e.typ & BOUND_MASK; }

// One entry as the search threads share it: two words, each read and written whole (relaxed atomics, so
// no data race). Data packs the fields after the key in their THashEntry order; Check is the key XOR-ed
// with Data. Two threads writing the same slot at once can leave one's Check beside the other's Data:
// the key such a slot yields is then no position's key, so the probe misses instead of mixing two
// positions' moves and bounds.
struct THashSlot {
    std::atomic<uint64_t> Check;
    std::atomic<uint64_t> Data;
};
static_assert(sizeof(THashSlot) == 16 && std::atomic<uint64_t>::is_always_lock_free);

extern THashSlot* HashTable;  // HASH_SIZE * 65536 + 1 entries
extern uint64_t HashMask;     // number of buckets - 1
// The age stamped into every entry stored: 0, 4, ... 252, advanced by every search, so that an entry of
// an older search is replaced first. Written between searches only.
extern int32_t HashAge;

// The entry in slot index, decoded (a torn slot decodes to a key no position has).
THashEntry LoadHashEntry(int64_t index);
void SaveHashEntry(int64_t index, const THashEntry& entry);

// The stored 16 bits taken as unsigned, so the hash move of a capture equals the generated capture.
inline TMove HashMove(const THashEntry& e) { return static_cast<TMove>(static_cast<uint16_t>(e.move)); }

// Mate scores are stored relative to the node, not the root.
inline int32_t ValueToHash(int32_t v, int32_t ply) {
    if (v >= MATE_BOUND) return v + ply;
    if (v <= -MATE_BOUND) return v - ply;
    return v;
}
inline int32_t ValueFromHash(int32_t v, int32_t ply) {
    if (v >= MATE_BOUND) return v - ply;
    if (v <= -MATE_BOUND) return v + ply;
    return v;
}

// Makes the table sizeMb megabytes (a power of two, 16..8192) and empty; a table of that size already
// there is only emptied. False when the system has no block that large: the old table stays as it was.
bool ResizeHash(int32_t sizeMb);
// Empties the table without making it anew.
void ClearHash();
// The table's size in megabytes, 0 while there is none.
int32_t HashSizeMb();
// Index of the entry holding key (refreshing its age), or -1; on a hit entry is a copy of it.
int64_t ProbeHash(_hash key, THashEntry& entry);
// Stores into the key's bucket, replacing the shallowest / oldest entry when the bucket is full.
void StoreHash(_hash key, int32_t value, int32_t depth, int32_t bound, TMove move, int32_t eval);
// Per mille of the first 1000 entries stamped with the current age.
int32_t HashFull();
