// FEN reading: every validation message in its order, the derived fields, and FEN writing.
#include <sstream>

#include "BoardTestUtil.h"
#include "frontend/GameRecord.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/UnitHistory.h"

namespace {

struct TFenCase {
    const char* Fen;
    // Empty when the FEN must be accepted.
    const char* Message;
};

// Rows with two faults fix the order of the checks. Nine white pawns with one on a1 give "Too many
// pawns"; with eight, the same a1 pawn gives the rank message. In K3K2x the second white king is
// reported before the x is reached. The promotion rows count pieces beyond the starting set: a
// third knight is one promotion, which fits beside seven pawns but not beside eight. An en passant
// field that does not read as a square, such as x9 or D6, is let through, while a1 is a square and
// is refused.
const TFenCase FenCases[] = {
    {"rnbqkbnr/pppppppp/44/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - 0 1", "Illegal board definition"},
    {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Illegal board definition"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1", "Illegal board definition"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", "Illegal board definition"},
    {"", "Illegal board definition"},
    {"rnbqkbnr/pppppppp/97/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Illegal character \"9\" in board definition"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1", "Illegal character \"X\" in board definition"},
    {"4k3/8/8/8/8/8/8/K3K2x w - - 0 1", "Too many Kings"},
    {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", ""},
    {"8/8/8/8/8/8/8/4K3 w - - 0 1", "Illegal number of Kings"},
    {"8/8/8/4k3/4K3/8/8/8 w - - 0 1", "Kings are too close"},
    {"4k3/8/8/8/8/8/8/4K1k1 w - - 0 1", "Too many Kings"},
    {"4k3/p7/8/8/8/8/PPPPPPPP/P3K3 w - - 0 1", "Too many pawns"},
    {"4k3/p7/8/8/8/8/PPPPPPP1/P3K3 w - - 0 1", "Pawns on first or eighth rank"},
    {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", "Too many pawns"},
    {"4k3/8/8/8/8/N7/NNNNNNNN/NNNNNNNK w - - 0 1", "Too many white pieces"},
    {"nnnnnnnk/nnnnnnnn/n7/8/8/8/8/4K3 w - - 0 1", "Too many black pieces"},
    {"3Pk3/8/8/8/8/8/8/4K3 w - - 0 1", "Pawns on first or eighth rank"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR W KQkq - 0 1", "Illegal side to move"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "Illegal side to move"},
    {"4k3/8/8/8/8/8/8/4K2R b - - 0 1", ""},
    {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "Side not to move is in check"},
    {"4k3/4R3/8/8/8/8/8/4K3 b - - 0 1", ""},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqK - 0 1", "Illegal castling rights"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkx - 0 1", "Illegal castling rights"},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w qkQK - 0 1", ""},
    {"4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", "Illegal King or Rook positions according to castling rights"},
    {"4k3/8/8/8/8/8/8/R2K4 w Q - 0 1", "Illegal King or Rook positions according to castling rights"},
    {"r3k3/8/8/8/8/8/8/4K3 w k - 0 1", "Illegal King or Rook positions according to castling rights"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", ""},
    {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", "Illegal en passant square"},
    {"4k3/8/8/8/8/8/8/4K3 w - x9 0 1", ""},
    {"4k3/8/8/8/8/8/8/4K3 w - D6 0 1", ""},
    // the square must be empty and on the third rank of the side that moved
    {"4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1", "Illegal en passant square"},
    {"4k3/8/8/8/3p4/3P4/8/4K3 w - d5 0 1", "Illegal en passant square"},
    {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", ""},
    {"4k3/8/8/8/3Pp3/8/8/4K3 b - d6 0 1", "Illegal en passant square"},
    {"4k3/8/8/8/8/8/8/4K3 w - a1 0 1", "Illegal en passant square"},
    {"4k3/8/8/8/8/8/8/4K3 b - h8 0 1", "Illegal en passant square"},
    // more pieces than promotions could have produced
    {"4k3/8/8/8/8/8/PPPPPPPP/NNN1K3 w - - 0 1", "Too many promoted pieces"},
    {"4k3/8/8/8/8/8/1PPPPPPP/NNN1K3 w - - 0 1", ""},
    {"4k3/8/8/8/8/8/2PPPPPP/NNN1K3 w - - 0 1", ""},
    {"QQQQQQQQ/QQQk4/8/8/8/8/8/4K3 w - - 0 1", "Too many promoted pieces"},
    {"bbb1k3/pppppppp/8/8/8/8/8/4K3 w - - 0 1", "Too many promoted pieces"},
    // checks that no move of the opponent could have given
    {"8/PR4kR/8/8/8/8/QK4QP/8 b - - 0 1", "Too many checkers"},
    {"4k3/8/8/8/8/8/5P1P/r5Kq w - - 0 1", "Impossible check"},
    {"4k3/8/8/3p1p2/4K3/8/8/8 w - - 0 1", "Impossible check"},
    {"4k3/8/8/3p4/4K3/2n5/8/8 w - - 0 1", "Impossible check"},
    {"4k3/8/8/8/4K3/2n5/3n4/4r3 w - - 0 1", "Too many checkers"},
    {"4k3/8/8/8/4K3/2n5/8/4r3 w - - 0 1", ""},
    {"4k3/8/8/8/4K3/8/8/1b2r3 w - - 0 1", ""},
    {"4k3/8/8/8/r3K2r/8/8/8 w - - 0 1", "Impossible check"},
    // after a double step the check comes from that pawn or through the square it left
    {"4k3/8/8/3p4/4K3/8/8/8 w - d6 0 1", ""},
    {"k1b5/8/8/3p4/6K1/8/8/8 w - d6 0 1", ""},
    {"4k3/8/8/3p4/8/8/8/r3K3 w - d6 0 1", "Impossible check"},
    {"4k3/8/8/3p4/4K3/2n5/8/8 w - d6 0 1", "Impossible check"},
    {"8/8/8/4k3/3P4/8/8/4K3 b - d3 0 1", ""},
    {"8/8/8/R3k3/3P4/8/8/4K3 b - d3 0 1", "Impossible check"},
};

TEST(Fen, MessagesInTheirOrder) {
    for (const TFenCase& c : FenCases) EXPECT_EQ(Game().ParseFen(c.Fen), c.Message) << c.Fen;
    // ParseFen works on the game position that the tests share, so the start position is put back
    // for the tests that follow.
    SetupPosition(StartFen, false);
}

TEST(Fen, StartPositionFields) {
    ASSERT_TRUE(SetupPosition(StartFen, false));
    const TPosition& p = Game().Position;
    // One bit for each right: 1 and 2 for White's king and queen side, 4 and 8 for Black's.
    EXPECT_EQ(p.Castling, 15);
    EXPECT_EQ(p.EpSquare, NO_SQUARE);
    EXPECT_EQ(p.Rule50, 0);
    // The ply is twice the move number, plus one when Black is to move: 2 * 1 + 0 = 2.
    EXPECT_EQ(p.GamePly, 2);
    EXPECT_EQ(p.Checkers, 0u);
    EXPECT_EQ(p.NonPawnMaterial[WHITE], 8302);
    EXPECT_EQ(p.NonPawnMaterial[BLACK], 8302);
    // Squares count from a1 = 0 along each rank, so e1 is 4 and e8 is 7 * 8 + 4 = 60.
    EXPECT_EQ(p.KingSq[WHITE], 4);
    EXPECT_EQ(p.KingSq[BLACK], 60);
    EXPECT_EQ(p.Occupied, 0xFFFF00000000FFFFULL);
    EXPECT_EQ(p.Pieces[PAWN], 0x00FF00000000FF00ULL);
    EXPECT_EQ(p.Board[3], QUEEN);
    // A black piece is stored as its type plus 8; square 59 is d8.
    EXPECT_EQ(p.Board[59], QUEEN + 8);
    // The set-up position's key belongs at index 1 of the search stack. The two entries below it,
    // down to index -1, must read zero and not hold a key from an earlier position.
    EXPECT_EQ(MainWorker().SearchStack[1].PositionKey, p.Key);
    EXPECT_EQ(MainWorker().SearchStack[0].PositionKey, 0);
    EXPECT_EQ(MainWorker().SearchStack[-1].PositionKey, 0);
    // GetFen ends with move number 0 although the ply is 2, so the written text is not the text
    // that was read.
    EXPECT_EQ(Game().GetFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0");
}

// A counter that is no number, or is too large to read, counts as 1: "abc" gives Rule50 1, and
// move "x" gives ply 2. A negative clock becomes 0, and the ply never falls below 1 in these rows.
// The huge move number is cut so that doubling it stays within 32 bits: 2 * 1000000000 + 1 =
// 2000000001 with Black to move.
TEST(Fen, CountersAndMissingFields) {
    struct {
        const char* Fen;
        int Rule50, GamePly;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0, 1},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 b - - 12 40", 12, 81},
        {"4k3/8/8/8/8/8/8/4K3 w - - 12 40", 12, 80},
        {"4k3/8/8/8/8/8/8/4K3 w - - abc 3", 1, 6},
        {"4k3/8/8/8/8/8/8/4K3 w - - 7 x", 7, 2},
        {"4k3/8/8/8/8/8/8/4K3 w - - - -", 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - -5 3", 0, 6},
        {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999 3", 1, 6},
        {"4k3/8/8/8/8/8/8/4K3 b - - 3 2147483647", 3, 2000000001},
        {"  4k3/8/8/8/8/8/8/4K3    w  -   -  5   9  extra fields ", 5, 18},
    };
    for (auto c : cases) {
        ASSERT_EQ(Game().ParseFen(c.Fen), "") << c.Fen;
        EXPECT_EQ(Game().Position.Rule50, c.Rule50) << c.Fen;
        EXPECT_EQ(Game().Position.GamePly, c.GamePly) << c.Fen;
        // A FEN tells nothing about null moves, so this counter starts level with the fifty-move
        // clock.
        EXPECT_EQ(Game().Position.PliesFromNull, c.Rule50) << c.Fen;
    }
    SetupPosition(StartFen, false);
}

TEST(Fen, WritingRoundTrips) {
    // These texts must already be in the form GetFen writes, with castling letters in KQkq order
    // and a final 0; any other spelling would be read but would not compare equal.
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 0",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 0",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 3 0",
        "4k3/8/8/8/8/8/8/4K3 b - - 0 0",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Kq - 0 0",
    };
    for (const char* fen : fens) {
        ASSERT_TRUE(SetupPosition(fen, false)) << fen;
        EXPECT_EQ(Game().GetFen(), fen);
    }
    SetupPosition(StartFen, false);
}

// Castling fields under the Chess960 rules: X-FEN letters (K and Q for the outermost rook, a file for any
// other) and Shredder-FEN files are read; X-FEN is written. Standard rules keep refusing files.
TEST(Fen, Chess960CastlingFields) {
    // Two letters may not name the same rook: with rooks on a1 and h1, HK is refused because both
    // mean h1. Nor may one side of the king have two rights, as in qb with rooks on a8 and b8. A
    // file letter must point at a rook, so G on an empty g1 and E on the king's own square fail
    // with the position message.
    struct {
        bool Chess960;
        const char* Fen;
        const char* Message;
        const char* Written;  // the castling field GetFen writes back
    } cases[] = {
        {true, "bqnbnrkr/pppppppp/8/8/8/8/PPPPPPPP/BQNBNRKR w HFhf - 0 1", "", "KQkq"},
        {true, "bqnbnrkr/pppppppp/8/8/8/8/PPPPPPPP/BQNBNRKR w KQkq - 0 1", "", "KQkq"},
        {true, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", "", "KQkq"},
        {false, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", "Illegal castling rights", ""},
        // the inner of two rooks on one side is named by its file; K names the outer one
        {true, "4k3/8/8/8/8/8/8/4KR1R w F - 0 1", "", "F"},
        {true, "4k3/8/8/8/8/8/8/4KR1R w K - 0 1", "", "K"},
        {true, "4k3/8/8/8/8/8/8/4KR1R w H - 0 1", "", "K"},
        {true, "rr2k3/8/8/8/8/8/8/4K3 w b - 0 1", "", "b"},
        {true, "rr2k3/8/8/8/8/8/8/4K3 w qb - 0 1", "Illegal castling rights", ""},  // two rooks, one right
        {true, "1r1k2r1/8/8/8/8/8/8/RK2R3 w EAgb - 0 1", "", "KQkq"},
        {true, "4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", "", "K"},
        {false, "4k3/8/8/8/8/8/8/4K1R1 w K - 0 1", "Illegal King or Rook positions according to castling rights", ""},
        {true, "4k3/8/8/8/8/8/8/4KR1R w G - 0 1", "Illegal King or Rook positions according to castling rights", ""},
        {true, "4k3/8/8/8/8/8/8/4KR1R w E - 0 1", "Illegal King or Rook positions according to castling rights", ""},
        {true, "4k3/8/8/8/8/8/7K/R6R w A - 0 1", "Illegal King or Rook positions according to castling rights", ""},
        {true, "4k3/8/8/8/8/8/8/R3K2R w KKQ - 0 1", "Illegal castling rights", ""},
        {true, "4k3/8/8/8/8/8/8/R3K2R w HK - 0 1", "Illegal castling rights", ""},
        {true, "4k3/8/8/8/8/8/8/R3K2R w I - 0 1", "Illegal castling rights", ""},
    };
    // Each row sets the flag itself; this object is here for its destructor, which restores
    // standard rules however the test ends.
    const TChess960Rules rules;
    for (const auto& c : cases) {
        Chess960 = c.Chess960;
        EXPECT_EQ(Game().ParseFen(c.Fen), c.Message) << c.Fen;
        // A refused FEN has no castling field to compare.
        if (*c.Message) continue;
        // The castling rights are the third field of a FEN, so the first two are read only to get
        // past them.
        std::istringstream fields(Game().GetFen());
        std::string board, side, castling;
        fields >> board >> side >> castling;
        EXPECT_EQ(castling, c.Written) << c.Fen;
    }
    SetupPosition(StartFen, false);
}

TEST(Fen, SetFenFailureLeavesStartPosition) {
    ASSERT_TRUE(SetupPosition("4k3/8/8/8/8/8/8/4K3 w - - 0 1", false));
    // A marker value: it must survive the blank input below and be reset to 0 by the real failure.
    GameRecordCount = 5;
    // all blank: nothing changes
    EXPECT_FALSE(SetupPosition("  \t ", true));
    EXPECT_EQ(Game().GetFen(), "4k3/8/8/8/8/8/8/4K3 w - - 0 0");
    EXPECT_EQ(GameRecordCount, 5);
    // a failure sets the start position and empties the record
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SetupPosition("4k3/8/8/8/8/8/8/4K3 x - - 0 1 ", true));
    const std::string out = testing::internal::GetCapturedStdout();
    // The FEN is echoed exactly as given, including its trailing space.
    EXPECT_EQ(out, "info setboard error Illegal side to move in FEN 4k3/8/8/8/8/8/8/4K3 x - - 0 1 \n");
    EXPECT_EQ(Game().GetFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0");
    EXPECT_EQ(GameRecordCount, 0);
    testing::internal::CaptureStdout();
    // With false as the second argument the same kind of failure prints nothing. The failed set-up
    // leaves the start position behind, so this test needs no restoring call.
    EXPECT_FALSE(SetupPosition("8/8/8/8/8/8/8/8 w - - 0 1", false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A board with as many moves as material allows must stay within one move list; boards beyond
// what promotions can give are refused before they could overflow one.
TEST(Fen, ExtremePositionsFitTheMoveList) {
    const char* accepted[] = {
        "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
        "3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/3Q4/1Q4Q1/k3K3 w - - 0 1",
        "QQQQQQQQ/QQ6/8/8/8/8/8/k3K3 w - - 0 1",
    };
    for (const char* fen : accepted) {
        std::string message = Game().ParseFen(fen);
        // The second and third boards have 11 and 10 white queens, more than the nine that one
        // queen and eight promotions allow. A refusal for that reason, or for too many moves, also
        // keeps the list from overflowing; any other message is a failure.
        if (!message.empty()) {
            EXPECT_TRUE(message == "Too many moves" || message == "Too many promoted pieces") << fen << message;
            continue;
        }
        TMoveList list;
        const int captures = Game().GenerateCaptures(0, Game().Position.Colors[Game().Position.SideToMove ^ 1], list);
        // Quiet moves are appended after the captures, starting at index captures, and the return
        // value counts only the added ones. The sum is therefore the full list before illegal
        // moves are dropped, which can be longer than the legal list checked next.
        const int quiets = Game().GenerateQuiets(captures, ~Game().Position.Occupied, list);
        EXPECT_LE(captures + quiets, 240) << fen;
        EXPECT_LE(Game().GenerateLegal(0, list), 240) << fen;
    }
    // 218 legal moves: the largest number known for a reachable position
    ASSERT_EQ(Game().ParseFen("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1"), "");
    EXPECT_EQ(LegalMoves().size(), 218u);
    // random games from the richest boards stay within the list (the sanitizers watch the writes)
    const char* rich[] = {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
                          "qqqqqnnk/qqqqrrbb/8/8/8/8/QQQQRRBB/QQQQQNNK b - - 0 1"};
    // A fixed seed makes every run play the same games, so a failure can be repeated.
    uint64_t seed = 7;
    for (const char* fen : rich) {
        ASSERT_EQ(Game().ParseFen(fen), "") << fen;
        TUndoInfo undos[60];
        TMove played[60];
        int ply = 0;
        for (; ply < 60; ++ply) {
            TMoveList list;
            // A side in check gets its moves from the evasion generator alone; otherwise captures
            // and quiets share the list, as above.
            int n = Game().Position.Checkers
                        ? Game().GenerateEvasions(0, list)
                        : Game().GenerateCaptures(0, Game().Position.Colors[Game().Position.SideToMove ^ 1], list);
            if (!Game().Position.Checkers) n += Game().GenerateQuiets(n, ~Game().Position.Occupied, list);
            ASSERT_LE(n, MAX_MOVES);
            // This refills the list from index 0, so the move played below is always a legal one.
            const int legal = Game().GenerateLegal(0, list);
            // Mate or stalemate ends the game early, which also avoids a remainder by zero below.
            // After the loop, ply is the number of moves played.
            if (legal == 0) break;
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            // The upper bits are used because the low bits of such a generator repeat after short
            // periods.
            played[ply] = EntryMove(list.Entries[(seed >> 33) % legal]);
            TCheckInfo ci;
            Game().InitCheckInfo(ci);
            // The check information and the saved state must be taken before the move, since both
            // describe the position it is played from.
            Game().SaveState(undos[ply]);
            Game().MakeMove(played[ply], undos[ply], Game().GivesCheck(played[ply], ci));
        }
        // Moves are taken back last first, because each undo record fits only the position right
        // after its own move.
        while (ply > 0) {
            --ply;
            Game().UnmakeMove(played[ply], undos[ply]);
        }
    }
    // the most material the reader accepts keeps the piece-square sums well inside 16 bits
    ASSERT_EQ(Game().ParseFen("QQQQQQQQ/QRRBBNN1/8/8/8/8/8/k3K3 b - - 0 1"), "");
    EXPECT_GT(Game().Position.PsqEg, 30000);
    // A signed 16-bit value ends at 32767, so this bound keeps more than 1700 points of room.
    // Larger piece-square values would use that up.
    EXPECT_LT(Game().Position.PsqEg, 31000);
    EXPECT_LT(Game().Position.PsqMg, 29500);
    // Sixteen queens and a king make 17 pieces, so the piece count is reported before the
    // promotions. The next board has 12 queens and a king, passes that count and fails on its 11
    // extra queens.
    EXPECT_EQ(Game().ParseFen("QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/k3K3 w - - 0 1"), "Too many white pieces");
    EXPECT_EQ(Game().ParseFen("Q1Q1Q1Q1/1Q1Q1Q1Q/Q1Q1Q1Q1/8/8/8/8/k3K3 w - - 0 1"), "Too many promoted pieces");
    SetupPosition(StartFen, false);
}

}  // namespace
