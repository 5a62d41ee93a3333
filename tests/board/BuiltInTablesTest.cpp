// The built-in tables are distributed in their documented word order.
#include <set>

#include "BoardTestUtil.h"
#include "board/HashKeys.h"
#include "eval/PsqTables.h"
#include "frontend/GameRecord.h"

// The piece keys fill words 0 to 767 as colour * 384 + (type - 1) * 64 + square. Material keys
// start at 848 with eleven counts per type and 55 words per colour, so ten black queens are at 848
// + 55 + 44 + 10 = 957.
TEST(BuiltInTables, KeyWordOrder) {
    static uint64_t words[HASH_KEY_WORDS];
    LoadResourceData("R11", words, sizeof(words));
    struct {
        int Word;
        _hash Key;
    } cases[] = {
        {0, PieceKeys[WHITE][PAWN][0]},
        {63, PieceKeys[WHITE][PAWN][63]},
        {64, PieceKeys[WHITE][KNIGHT][0]},
        {384, PieceKeys[BLACK][PAWN][0]},
        {767, PieceKeys[BLACK][KING][63]},
        {768, EpKeys[0]},
        {832, CastlingKeys[0]},
        {847, CastlingKeys[15]},
        {848, MaterialKeys[WHITE][PAWN][0]},
        {859, MaterialKeys[WHITE][KNIGHT][0]},
        {903, MaterialKeys[BLACK][PAWN][0]},
        {957, MaterialKeys[BLACK][QUEEN][10]},
        {958, SideKey},
    };
    for (auto c : cases) EXPECT_EQ(static_cast<_hash>(words[c.Word]), c.Key) << c.Word;
    // The set drops duplicates, so equal sizes prove that all words differ. A zero key would
    // change nothing when XORed in.
    std::set<uint64_t> distinct(words, words + HASH_KEY_WORDS);
    EXPECT_EQ(distinct.size(), static_cast<size_t>(HASH_KEY_WORDS));
    EXPECT_EQ(distinct.count(0), 0u);
}

TEST(BuiltInTables, PieceSquareWordOrder) {
    static uint32_t words[PSQ_WORDS];
    LoadResourceData("R17", words, sizeof(words));
    // Words carry a bias of 30000, so a smaller word stands for a negative score.
    auto value = [&](int word) { return static_cast<TScore>(words[word] - 30000u); };
    struct {
        int Word, Code;
        const char* Square;
    } cases[] = {
        {0, BISHOP, "a1"},  {3, BISHOP, "d1"},  {4, BISHOP, "a2"}, {31, BISHOP, "d8"},
        {32, KING, "a1"},   {64, KNIGHT, "a1"}, {96, PAWN, "a2"},  {143, PAWN, "h7"},
        {144, QUEEN, "a1"}, {176, ROOK, "a1"},  {207, ROOK, "d8"},
    };
    for (auto c : cases) {
        EXPECT_EQ(PsqTables[c.Code][ParseSquare(c.Square)], value(c.Word)) << c.Word;
        // XOR 7 mirrors the file, a1 (0) to h1 (7), as only files a to d are stored. Pawns have
        // all eight files, so their square stays.
        EXPECT_EQ(PsqTables[c.Code][ParseSquare(c.Square) ^ (c.Code == PAWN ? 0 : 7)], value(c.Word)) << c.Word;
    }
    // the key of a material configuration does not depend on where the pieces stand
    ASSERT_TRUE(SetupPosition("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false));
    const _hash material = Game().Position.MaterialKey;
    ASSERT_TRUE(SetupPosition("4k3/8/8/8/8/8/8/4K2R w - - 0 1", false));
    EXPECT_EQ(Game().Position.MaterialKey, material);
    _hash bare = 0;
    for (int c = 0; c < 2; ++c)
        for (int t = PAWN; t <= QUEEN; ++t) bare ^= MaterialKeys[c][t][0];
    // Each type contributes the key of its count, even for zero; one rook swaps key 0 for key 1.
    EXPECT_EQ(Game().Position.MaterialKey, bare ^ MaterialKeys[WHITE][ROOK][0] ^ MaterialKeys[WHITE][ROOK][1]);
    SetupPosition(StartFen, false);
}
