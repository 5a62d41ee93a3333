// Bit, score, square, text and resource helpers.
#include <gtest/gtest.h>

#include "core/Global_Functions.h"

TEST(Helpers, BitsScoresAndSquares) {
    EXPECT_EQ(PopCount(0x8000000000000001ULL), 2);
    EXPECT_EQ(Lsb(0x8000000000000100ULL), 8);
    EXPECT_EQ(Msb(0x8000000000000100ULL), 63);
    struct { int Mg, Eg; } scores[] = {{-5, 7}, {3, -2}, {-32768, 32767}, {32767, -32768}, {0, -1}, {-1, 0}};
    for (auto s : scores) {
        TScore packed = MakeScore(s.Mg, s.Eg);
        EXPECT_EQ(ScoreMg(packed), s.Mg);
        EXPECT_EQ(ScoreEg(packed), s.Eg);
    }
    EXPECT_EQ(RelativeRank(BLACK, ParseSquare("a2")), 6);
    EXPECT_EQ(RelativeRank(WHITE, ParseSquare("a2")), 1);
    EXPECT_EQ(SquareBB(NO_SQUARE), 0u);
    EXPECT_EQ(SquareBB(63), 1ULL << 63);
    EXPECT_EQ(TypeOf(14), KING);
    EXPECT_EQ(ColorOf(14), BLACK);
    EXPECT_EQ(ColorOf(6), WHITE);
}

TEST(Helpers, SquareNamesAndPieceLetters) {
    struct { const char* Text; int Square; } cases[] = {
        {"e3", 20}, {"h8", 63}, {"a1", 0}, {"E3", -1}, {"e9", -1}, {"e", -1}, {"i1", -1}, {"e33", -1}, {"", -1},
    };
    for (auto c : cases) EXPECT_EQ(ParseSquare(c.Text), c.Square) << c.Text;
    EXPECT_EQ(SquareName(0), "a1");
    EXPECT_EQ(SquareName(28), "e4");
    EXPECT_EQ(SquareName(63), "h8");
    const char* letters = "PNBRQKpnbrqk";
    const int codes[] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(PieceFromChar(letters[i]), codes[i]);
        EXPECT_EQ(PIECE_CHARS[codes[i]], letters[i]);
    }
    EXPECT_EQ(PieceFromChar('x'), 0);
    EXPECT_EQ(PieceFromChar(' '), 0);
}

TEST(Helpers, NextTokenAndTrim) {
    struct { const char* Rest; char Sep; const char* Field; const char* Left; } cases[] = {
        {"  e2e4   e7e5 ", ' ', "e2e4", "e7e5"},
        {"e2e4", ' ', "e2e4", ""},
        {"", ' ', "", ""},
        {"   \t ", ' ', "", ""},
        {"a ; b ; c", ';', "a", "b ; c"},
        {"; x", ';', "", "x"},
        {"name=value", '=', "name", "value"},
        {"\tgo  depth\t5\r\n", ' ', "go", "depth\t5"},
    };
    for (auto c : cases) {
        std::string rest = c.Rest;
        EXPECT_EQ(NextToken(rest, c.Sep), c.Field) << '"' << c.Rest << '"';
        EXPECT_EQ(rest, c.Left) << '"' << c.Rest << '"';
    }
    EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
}

TEST(Helpers, ClockCountsMillisecondsForward) {
    StartClock();
    uint64_t first = ElapsedMs();
    EXPECT_LT(first, 1000u);
    EXPECT_GE(ElapsedMs(), first);
}

TEST(Helpers, ResourcesHaveTheirExactSizes) {
    static unsigned char keys[7672], psq[832];
    LoadResourceData("R11", keys, sizeof(keys));
    LoadResourceData("R17", psq, sizeof(psq));
    EXPECT_DEATH(LoadResourceData("R99", keys, 8), "R99");
    EXPECT_DEATH(LoadResourceData("R11", keys, 8), "R11");
}
