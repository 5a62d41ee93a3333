// Bit, score, square, text and resource helpers.
#include <gtest/gtest.h>

#include "core/Global_Functions.h"

// Checks the low-level helpers against hand-worked constants or against reference values rebuilt
// slowly from file and rank. Squares run from a1 = 0 to h8 = 63, eight to a rank, and a black
// piece code is the white one plus 8. Several tests walk a local table of inputs and expected
// results, so a new case is usually one more row.
TEST(Helpers, BitsScoresAndSquares) {
    EXPECT_EQ(PopCount(0x8000000000000001ULL), 2);
    EXPECT_EQ(Lsb(0x8000000000000100ULL), 8);
    EXPECT_EQ(Msb(0x8000000000000100ULL), 63);
    struct {
        int Mg, Eg;
    } scores[] = {{-5, 7}, {3, -2}, {-32768, 32767}, {32767, -32768}, {0, -1}, {-1, 0}};
    // The pairs sit at the 16-bit limits and around zero, where a sign in one half could most
    // easily spoil the other: (0, -1) must not come back as (-1, -1).
    for (auto s : scores) {
        TScore packed = MakeScore(s.Mg, s.Eg);
        EXPECT_EQ(ScoreMg(packed), s.Mg);
        EXPECT_EQ(ScoreEg(packed), s.Eg);
    }
    // Ranks count from 0, so a2 is rank 1 for White and 7 - 1 = 6 from Black's side.
    EXPECT_EQ(RelativeRank(BLACK, ParseSquare("a2")), 6);
    EXPECT_EQ(RelativeRank(WHITE, ParseSquare("a2")), 1);
    EXPECT_EQ(SquareBB(NO_SQUARE), 0u);
    EXPECT_EQ(SquareBB(63), 1ULL << 63);
    EXPECT_EQ(TypeOf(14), KING);
    EXPECT_EQ(ColorOf(14), BLACK);
    EXPECT_EQ(ColorOf(6), WHITE);
}

// Every mask and shift against a square-by-square reference: nothing wraps round a board edge.
TEST(Helpers, BitboardMasksAndPawnShiftsMatchSquareCoordinates) {
    for (int sq = 0; sq < 64; ++sq) {
        uint64_t file = 0, rank = 0, adjacent = 0, ahead[2] = {0, 0}, up[2] = {0, 0}, attacks[2] = {0, 0};
        for (int t = 0; t < 64; ++t) {
            // Working from coordinate differences keeps the reference free of shifts that could
            // wrap: from a2 (8), h2 (15) is the neighbouring number of a3 (16), yet df is 7, so it
            // never counts as adjacent.
            const int df = FileOf(t) - FileOf(sq), dr = RankOf(t) - RankOf(sq);
            const uint64_t bit = 1ULL << t;
            if (df == 0) file |= bit;
            if (dr == 0) rank |= bit;
            if (df == 1 || df == -1) adjacent |= bit;
            if (dr > 0) ahead[WHITE] |= bit;
            if (dr < 0) ahead[BLACK] |= bit;
            if (df == 0 && dr == 1) up[WHITE] |= bit;
            if (df == 0 && dr == -1) up[BLACK] |= bit;
            if ((df == 1 || df == -1) && dr == 1) attacks[WHITE] |= bit;
            if ((df == 1 || df == -1) && dr == -1) attacks[BLACK] |= bit;
        }
        const uint64_t b = 1ULL << sq;
        EXPECT_EQ(FileBB(sq), file) << sq;
        EXPECT_EQ(RankBB(sq), rank) << sq;
        EXPECT_EQ(AdjacentFilesBB(sq), adjacent) << sq;
        EXPECT_EQ(ShiftSideways(b), adjacent & rank) << sq;
        for (int c = WHITE; c <= BLACK; ++c) {
            EXPECT_EQ(RanksAhead(c, sq), ahead[c]) << sq << " colour " << c;
            EXPECT_EQ(ShiftUp(c, b), up[c]) << sq << " colour " << c;
            // One colour's step back is the other's step forward, so the same reference serves
            // both directions.
            EXPECT_EQ(ShiftDown(c ^ 1, b), up[c]) << sq << " colour " << c;
            // Only the union is compared, so this does not settle which of the two shifts goes to
            // which side.
            EXPECT_EQ(ShiftUpLeft(c, b) | ShiftUpRight(c, b), attacks[c]) << sq << " colour " << c;
            EXPECT_EQ(PawnAttacksOf(c, b), attacks[c]) << sq << " colour " << c;
            EXPECT_EQ(PawnAttacks[c][sq], attacks[c]) << sq << " colour " << c;
        }
        EXPECT_EQ((DARK_SQUARES & b) != 0, (FileOf(sq) + RankOf(sq)) % 2 == 0) << sq;
        EXPECT_EQ((KING_SIDE & b) != 0, FileOf(sq) >= 4) << sq;
    }
    // Squares hit twice: b3 only by both a2 and c2, and nothing by two pawns on the edge files.
    EXPECT_EQ(PawnDoubleAttacksOf(WHITE, SquareBB(8) | SquareBB(10)), SquareBB(17));
    // The black mirror: pawns on a7 (48) and c7 (50) both hit b6 (41), while a5-style single hits
    // such as d6 must drop out.
    EXPECT_EQ(PawnDoubleAttacksOf(BLACK, SquareBB(48) | SquareBB(50)), SquareBB(41));
    EXPECT_EQ(PawnDoubleAttacksOf(WHITE, FILE_A_BB | FILE_H_BB), 0u);
    const int edge[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    for (int f = 0; f < 8; ++f) EXPECT_EQ(FileEdgeDistance(f), edge[f]) << f;
}

TEST(Helpers, SquareNamesAndPieceLetters) {
    // A square is rank * 8 + file, so e3 is 2 * 8 + 4 = 20. Upper case, off-board coordinates and
    // any length but two give -1.
    struct {
        const char* Text;
        int Square;
    } cases[] = {
        {"e3", 20}, {"h8", 63}, {"a1", 0}, {"E3", -1}, {"e9", -1}, {"e", -1}, {"i1", -1}, {"e33", -1}, {"", -1},
    };
    for (auto c : cases) EXPECT_EQ(ParseSquare(c.Text), c.Square) << c.Text;
    EXPECT_EQ(SquareName(0), "a1");
    EXPECT_EQ(SquareName(28), "e4");
    EXPECT_EQ(SquareName(63), "h8");
    const char* letters = "PNBRQKpnbrqk";
    // Codes 7 and 8 are skipped between the white king (6) and the black pawn (9).
    const int codes[] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(PieceFromChar(letters[i]), codes[i]);
        EXPECT_EQ(PIECE_CHARS[codes[i]], letters[i]);
    }
    EXPECT_EQ(PieceFromChar('x'), 0);
    EXPECT_EQ(PieceFromChar(' '), 0);
}

TEST(Helpers, NextTokenAndTrim) {
    struct {
        const char* Rest;
        char Sep;
        const char* Field;
        const char* Left;
    } cases[] = {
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
        // NextToken cuts the field off the string it is given, so each case needs its own
        // modifiable copy.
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
    // Both readings may fall in the same millisecond, so equality has to pass.
    EXPECT_GE(ElapsedMs(), first);
}

TEST(Helpers, ResourcesHaveTheirExactSizes) {
    // The buffers match the resource sizes exactly, since a different size ends the process, as
    // the last check shows.
    static unsigned char keys[7672], psq[832];
    LoadResourceData("R11", keys, sizeof(keys));
    LoadResourceData("R17", psq, sizeof(psq));
    // EXPECT_DEATH runs the call in a child process and looks for the resource name in its error
    // output, so the test itself carries on.
    EXPECT_DEATH(LoadResourceData("R99", keys, 8), "R99");
    EXPECT_DEATH(LoadResourceData("R11", keys, 8), "R11");
}

TEST(Helpers, PrintableReplacesControlsAndBrokenUtf8) {
    struct {
        // std::string rather than a C string, because one input holds a zero byte that would
        // otherwise end it early.
        std::string In, Out;
    } cases[] = {
        {"plain text 1-0 e2e4", "plain text 1-0 e2e4"},
        {std::string("a\0b", 3), "a?b"},
        {"\x1b[2J\x1b]0;title\x07", "?[2J?]0;title?"},
        {"tab\there\r\nDEL\x7f", "tab?here??DEL?"},
        {"K\xc3\xb6nig \xe2\x99\x94 \xf0\x9f\x98\x80", "K\xc3\xb6nig \xe2\x99\x94 \xf0\x9f\x98\x80"},  // well-formed
        {"\xc2\x9b"
         "31m",
         "??31m"},  // C1 introducer
        {"\xff\xfe", "??"},
        {"\xc3", "?"},                        // cut short at the end
        {"\xe2\x99 x", "?? x"},               // cut short before a blank
        {"\xc0\xaf \xe0\x80\xaf", "?? ???"},  // overlong forms
        {"\xed\xa0\x80", "???"},              // a surrogate
        {"\xf4\x90\x80\x80", "????"},         // beyond U+10FFFF
        {"\x80", "?"},                        // a lone continuation byte
    };
    // Each rejected byte becomes its own question mark, so a bad three-byte sequence gives three.
    for (const auto& c : cases) EXPECT_EQ(Printable(c.In), c.Out) << c.Out;
}
