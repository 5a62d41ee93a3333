// Transposition table: one flat array of 16-byte entries in buckets of four (one cache line per bucket),
// sized in megabytes, aged per search; plus the score constants the whole search shares.
#pragma once

#include <atomic>
#include <cstddef>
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

// One table: its slots (Mask + 1 buckets of four, plus one spare entry), size and age. The engine's
// searches share SharedHash; a tool running independent searches on several threads gives each its own.
struct THashTable {
    THashSlot* Slots = nullptr;
    uint64_t Mask = 0;  // number of buckets - 1
    // The age stamped into every entry stored: 0, 4, ... 252, advanced by every search, so that an entry
    // of an older search is replaced first. Written between searches only.
    int32_t Age = 0;
    size_t Bytes = 0;  // the size of the block Slots points to
    int32_t Mb = 0;    // and in megabytes (0: no table)

    // Makes the table sizeMb megabytes (a power of two, 16..8192) and empty; a table of that size already
    // there is only emptied. False when the system has no block that large: the old table stays as it was.
    bool Resize(int32_t sizeMb);
    // Gives the block back; the table is then empty and has no size.
    void Free();
    // Empties the table without making it anew.
    void Clear();
    // The entry in slot index, decoded (a torn slot decodes to a key no position has).
    THashEntry Load(int64_t index) const;
    void Save(int64_t index, const THashEntry& entry);
    // Index of the entry holding key (refreshing its age), or -1; on a hit entry is a copy of it.
    int64_t Probe(_hash key, THashEntry& entry);
    // Asks the processor for the key's bucket, so that the probe a little later finds it in the cache.
    void Prefetch(_hash key) const {
        if (Slots != nullptr) __builtin_prefetch(&Slots[(static_cast<uint64_t>(key) & Mask) * 4]);
    }
    // Stores into the key's bucket, replacing the shallowest / oldest entry when the bucket is full.
    void Store(_hash key, int32_t value, int32_t depth, int32_t bound, TMove move, int32_t eval);
    // Per mille of the first 1000 entries stamped with the current age.
    int32_t Full() const;
};

extern THashTable SharedHash;
// The shared table's fields under their old names.
extern THashSlot*& HashTable;
extern uint64_t& HashMask;
extern int32_t& HashAge;

inline THashEntry LoadHashEntry(int64_t index) { return SharedHash.Load(index); }
inline void SaveHashEntry(int64_t index, const THashEntry& entry) { SharedHash.Save(index, entry); }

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

// The shared table's operations.
inline bool ResizeHash(int32_t sizeMb) { return SharedHash.Resize(sizeMb); }
inline void ClearHash() { SharedHash.Clear(); }
// The table's size in megabytes, 0 while there is none.
inline int32_t HashSizeMb() { return SharedHash.Mb; }
inline int64_t ProbeHash(_hash key, THashEntry& entry) { return SharedHash.Probe(key, entry); }
inline void StoreHash(_hash key, int32_t value, int32_t depth, int32_t bound, TMove move, int32_t eval) {
    SharedHash.Store(key, value, depth, bound, move, eval);
}
inline int32_t HashFull() { return SharedHash.Full(); }
