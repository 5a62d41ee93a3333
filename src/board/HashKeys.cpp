/*
 * Fills the random-key tables behind the position, pawn and material hashes by dealing out one
 * block of resource words in sequence; LoadHashKeys has to run before any such key is computed.
 */
#include "board/HashKeys.h"

#include "core/Global_Functions.h"

_hash PieceKeys[2][7][64];
_hash EpKeys[64];
_hash CastlingKeys[16];
_hash MaterialKeys[2][6][11];
_hash SideKey;

void LoadHashKeys() {
    static uint64_t words[HASH_KEY_WORDS];
    LoadResourceData("R11", words, sizeof(words));
    int i = 0;
    // The loop order below is the data's layout: 768 piece words, 64 en passant, 16 castling, 110
    // material, 1 side, 959 in all.
    auto next = [&]() { return static_cast<_hash>(words[i++]); };
    for (int c = 0; c < 2; ++c)
        for (int t = PAWN; t <= KING; ++t)
            for (int sq = 0; sq < 64; ++sq) PieceKeys[c][t][sq] = next();
    for (int sq = 0; sq < 64; ++sq) EpKeys[sq] = next();
    for (int r = 0; r < 16; ++r) CastlingKeys[r] = next();
    for (int c = 0; c < 2; ++c)
        for (int t = PAWN; t <= QUEEN; ++t)
            for (int n = 0; n <= MAX_MATERIAL_COUNT; ++n) MaterialKeys[c][t][n] = next();
    SideKey = next();
}
