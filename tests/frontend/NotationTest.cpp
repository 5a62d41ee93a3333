// SAN writing and reading, coordinate text, and the repetition keys a read move leaves for the search.
#include <gtest/gtest.h>

#include <string>

#include "TestSetup.h"
#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "frontend/Notation.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/UnitHistory.h"

namespace {

// Runs tables of positions and move texts through the notation code in both directions: a legal
// move is written as coordinate text and SAN, and a text is read and played. Each table row sets
// up its FEN on the process-wide game, then calls SanOf to write or ReadMove to read, and the
// result is checked against the text, the game record and the position key. Game, record and
// Chess960 flag are shared by the whole process, so a row must set up its position before it reads
// or writes, and again after a move has been played.
const char* TWO_ROOKS = "4k3/8/8/8/8/8/4K3/R6R w - - 0 1";
// Rooks on a1 and a5 share the file, so only the rank digit can tell them apart on a3.
const char* ROOKS_ON_A_FILE = "4k3/8/8/R7/8/8/4K3/R7 w - - 0 1";
const char* TWO_KNIGHTS = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";
// The knight on h1 reaches only f2 and g3, so the one on b1 needs no file letter for d2.
const char* ONE_KNIGHT_TO_D2 = "4k3/8/8/8/8/8/8/1N2K2N w - - 0 1";
// Queens on e4, h4 and h1 all reach e1. The one on h4 shares its rank with e4 and its file with
// h1, so it alone needs the full square.
const char* THREE_QUEENS = "2k5/8/8/8/4Q2Q/K7/8/7Q w - - 0 1";
const char* PAWN_CAPTURE = "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1";
const char* EN_PASSANT = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
const char* PROMOTION = "3r4/4P2k/8/8/8/8/8/4K3 w - - 0 1";
// The king on h8 stands on the promotion rank, so a new queen on e8 gives check; in PROMOTION it
// is on h7, out of that queen's reach.
const char* PROMOTION_CHECK = "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1";
const char* CASTLING = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
// Castling brings the rook to f1, on the open file of the king on f8.
const char* CASTLING_CHECK = "5k2/8/8/8/8/8/8/4K2R w K - 0 1";
const char* BACK_RANK = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
const char* STALEMATE_NEXT = "7k/8/8/6Q1/8/8/8/K7 w - - 0 1";
const char* BLACK_TO_MOVE = "r3k2r/pppppppp/8/8/4P3/8/PPPP1PPP/4K3 b kq e3 0 1";
const char* PAWN_OR_BISHOP = "4k3/8/8/8/8/2n5/1P1B4/4K3 w - - 0 1";

// The SAN that the writer gives the move with this coordinate text, or "" when it is not legal.
std::string SanOf(const std::string& coordinate) {
    TMoveList moves;
    const int n = Game().GenerateLegal(0, moves);
    std::string texts[MAX_MOVES];
    // The writer fills texts in step with the move list, so the index of the entry with the wanted
    // coordinates is also the index of its SAN.
    MovesToSan(moves, n, texts);
    for (int i = 0; i < n; i++)
        if (MoveToCoordinate(EntryMove(moves.Entries[i])) == coordinate) return texts[i];
    return "";
}

TEST(Notation, CoordinateTextWritesPromotionsUpperCaseAndUciLowerCase) {
    struct Case {
        TMove move;
        const char* coordinate;
        const char* uci;
    };
    // Squares count from a1 = 0 along the ranks, file + 8 * rank: e2 is 4 + 8 = 12 and e4 is 4 +
    // 24 = 28. The codes are built by hand, so no position is needed.
    const Case cases[] = {
        {MakeMoveCode(12, 28), "e2e4", "e2e4"},
        {MakeMoveCode(4, 6), "e1g1", "e1g1"},
        {MakeMoveCode(60, 58), "e8c8", "e8c8"},
        {MakeMoveCode(52, 60, QUEEN), "e7e8Q", "e7e8q"},
        {MakeMoveCode(52, 59, KNIGHT, true), "e7d8N", "e7d8n"},
        {MakeMoveCode(11, 3, ROOK), "d2d1R", "d2d1r"},
        {MakeMoveCode(9, 1, BISHOP), "b2b1B", "b2b1b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoveToCoordinate(c.move), c.coordinate);
        EXPECT_EQ(MoveToUci(c.move), c.uci);
    }
}

TEST(Notation, SanWriterTable) {
    struct Case {
        const char* fen;
        const char* coordinate;
        const char* san;
    };
    const Case cases[] = {
        {StartFen, "g1f3", "Nf3"},
        {StartFen, "e2e4", "e4"},
        {TWO_ROOKS, "a1d1", "Rad1"},  // file tells them apart
        {TWO_ROOKS, "h1d1", "Rhd1"},
        {TWO_ROOKS, "h1h8", "Rh8+"},
        {TWO_ROOKS, "a1a2", "Ra2"},         // only one rook reaches a2
        {ROOKS_ON_A_FILE, "a1a3", "R1a3"},  // same file: the rank
        {ROOKS_ON_A_FILE, "a5a3", "R5a3"},
        {TWO_KNIGHTS, "b1d2", "Nbd2"},
        {TWO_KNIGHTS, "f3d2", "Nfd2"},
        {TWO_KNIGHTS, "b1c3", "Nc3"},
        {ONE_KNIGHT_TO_D2, "b1d2", "Nd2"},
        {THREE_QUEENS, "h4e1", "Qh4e1"},  // neither file nor rank alone: the square
        {THREE_QUEENS, "h1e1", "Q1e1"},
        {THREE_QUEENS, "e4e1", "Qee1"},
        {PAWN_CAPTURE, "e4d5", "exd5"},
        {PAWN_CAPTURE, "e4e5", "e5"},
        {EN_PASSANT, "e5d6", "exd6"},
        {PROMOTION, "e7e8Q", "e8=Q"},
        {PROMOTION, "e7e8R", "e8=R"},
        {PROMOTION, "e7d8N", "exd8=N"},
        {PROMOTION_CHECK, "e7e8Q", "e8=Q+"},
        {PROMOTION_CHECK, "e7d8Q", "exd8=Q+"},
        {PROMOTION_CHECK, "e7e8N", "e8=N"},
        {CASTLING, "e1g1", "O-O"},
        {CASTLING, "e1c1", "O-O-O"},
        {CASTLING, "a1a8", "Rxa8+"},
        {CASTLING_CHECK, "e1g1", "O-O+"},
        {BACK_RANK, "a1a8", "Ra8#"},
        {STALEMATE_NEXT, "g5g6", "Qg6"},  // stalemate carries no mark
        {BLACK_TO_MOVE, "e8c8", "O-O-O"},
        {BLACK_TO_MOVE, "e8g8", "O-O"},
        {BLACK_TO_MOVE, "d7d5", "d5"},
        {PAWN_OR_BISHOP, "b2c3", "bxc3"},
        {PAWN_OR_BISHOP, "d2c3", "Bxc3"},
    };
    for (const Case& c : cases) {
        SetupPosition(c.fen, false);
        // Taken from the game and not from c.fen, because the FEN writer puts 0 in the move-number
        // field: a FEN ending in "0 1" comes back ending in "0 0".
        const std::string before = Game().GetFen();
        EXPECT_EQ(SanOf(c.coordinate), c.san) << c.fen << " " << c.coordinate;
        EXPECT_EQ(Game().GetFen(), before) << "the writer must leave the position as it was";
    }
}

TEST(Notation, ReadMoveAcceptsExactlyTheWrittenTexts) {
    // expected: the coordinate text of the move played, or "" when the text must be refused
    struct Case {
        const char* fen;
        const char* text;
        const char* expected;
    };
    // The reader cannot simply ignore letter case: nf3 must still find g1f3, yet bxc3 and Bxc3
    // must reach different pieces.
    const Case cases[] = {
        {StartFen, "e4", "e2e4"},
        {StartFen, "e2e4", "e2e4"},
        {StartFen, "E2E4", "e2e4"},  // coordinates in either case
        {StartFen, "Nf3", "g1f3"},
        {StartFen, "nf3", "g1f3"},
        {StartFen, "Ng1f3", ""},  // more than the writer gives
        {StartFen, "e5", ""},
        {StartFen, "e2e5", ""},
        {StartFen, "", ""},
        {StartFen, "xyzzy", ""},
        {PROMOTION, "e7e8Q", "e7e8Q"},
        {PROMOTION, "e7e8q", "e7e8Q"},
        {PROMOTION, "e7d8n", "e7d8N"},
        {PROMOTION, "e8=Q", "e7e8Q"},
        {PROMOTION, "exd8=N", "e7d8N"},
        {PROMOTION, "e8Q", ""},
        {PROMOTION, "e7e8", ""},
        {PROMOTION_CHECK, "e8=Q", ""},  // a check must carry its mark
        {PROMOTION_CHECK, "e8=Q+", "e7e8Q"},
        {TWO_ROOKS, "Rh8", ""},
        {TWO_ROOKS, "Rh8+", "h1h8"},
        {TWO_ROOKS, "h1h8", "h1h8"},
        {TWO_ROOKS, "Rd1", ""},
        {TWO_ROOKS, "Rad1", "a1d1"},
        {BACK_RANK, "Ra8+", ""},
        {BACK_RANK, "Ra8#", "a1a8"},
        {TWO_KNIGHTS, "Nd2", ""},
        {TWO_KNIGHTS, "Nbd2", "b1d2"},
        {ONE_KNIGHT_TO_D2, "Nbd2", ""},
        {ONE_KNIGHT_TO_D2, "Nd2", "b1d2"},
        {CASTLING, "O-O", "e1g1"},
        {CASTLING, "O-O-O", "e1c1"},
        {CASTLING, "0-0", ""},
        {CASTLING, "e1g1", "e1g1"},
        {CASTLING, "e1h1", ""},
        {PAWN_CAPTURE, "exd5", "e4d5"},
        {PAWN_CAPTURE, "xd5", ""},
        {PAWN_CAPTURE, "ed5", ""},
        {EN_PASSANT, "exd6", "e5d6"},
        {PAWN_OR_BISHOP, "bxc3", "b2c3"},  // the exact pass tells pawn and bishop apart
        {PAWN_OR_BISHOP, "Bxc3", "d2c3"},
    };
    for (const Case& c : cases) {
        SetupPosition(c.fen, false);
        const _hash keyBefore = Game().Position.Key;
        const bool played = ReadMove(c.text);
        const std::string expected = c.expected;
        // An empty expected text stands for a refusal, so the return value has to agree with
        // whether there is one.
        EXPECT_EQ(played, !expected.empty()) << c.fen << " '" << c.text << "'";
        if (played) {
            // Setting up the position empties the record, so one played move makes the count 1;
            // the assertion also guards the reads of entry 0 below.
            ASSERT_EQ(GameRecordCount, 1);
            EXPECT_EQ(MoveToCoordinate(GameRecord[0].Move), expected) << c.fen << " " << c.text;
            // The undo data must hold the key from before the move.
            EXPECT_EQ(GameRecord[0].Undo.Key, keyBefore);
        } else {
            // A refused text may leave no trace, neither a record entry nor a changed position.
            EXPECT_EQ(GameRecordCount, 0);
            EXPECT_EQ(Game().Position.Key, keyBefore);
        }
    }
}

// Castling under both rules: the coordinate text (the king's step, or in Chess960 the king taking its
// own rook) and the SAN are written for the move and each reads back as it; the other rules' text is refused.
TEST(Notation, CastlingRoundTripsUnderBothRules) {
    struct Case {
        bool chess960;
        const char* fen;
        const char* coordinate;
        const char* san;
        // Either the same castling in the other rules' coordinates, or a SAN with a wrong or
        // missing mark or for the wrong side.
        const char* refused;
    };
    // The white king on b1 stands between rooks on a1 and e1. Castling with the a-rook puts king
    // on c1 and rook on d1, facing the black king on d8, hence O-O-O+; with the e-rook the rook
    // ends on f1 and gives no check.
    const char* ROOKS_INSIDE = "r2k3r/8/8/8/8/8/8/RK2R3 w EAha - 0 1";
    const Case cases[] = {
        {false, CASTLING, "e1g1", "O-O", "e1h1"},
        {false, CASTLING, "e1c1", "O-O-O", "e1a1"},
        {false, BLACK_TO_MOVE, "e8g8", "O-O", "e8h8"},
        {false, CASTLING_CHECK, "e1g1", "O-O+", "e1h1"},
        {true, CASTLING, "e1h1", "O-O", "e1g1"},
        {true, CASTLING, "e1a1", "O-O-O", "e1c1"},
        {true, BLACK_TO_MOVE, "e8a8", "O-O-O", "e8c8"},
        {true, CASTLING_CHECK, "e1h1", "O-O+", "e1g1"},
        {true, ROOKS_INSIDE, "b1e1", "O-O", "b1g1"},
        {true, ROOKS_INSIDE, "b1a1", "O-O-O+", "O-O-O"},  // a check must carry its mark
        {true, "4rkr1/4p1p1/8/8/8/8/8/6KR w K - 0 1", "g1h1", "O-O#", "O-O+"},
        {true, "r1k5/8/8/8/8/8/8/4K3 b q - 0 1", "c8a8", "O-O-O", "O-O"},
    };
    for (const Case& c : cases) {
        const TChess960Rules rules;
        // Set before the position: rook-file castling rights such as EAha are accepted only under
        // the Chess960 rules.
        Chess960 = c.chess960;
        ASSERT_TRUE(SetupPosition(c.fen, false)) << c.fen;
        EXPECT_EQ(SanOf(c.coordinate), c.san) << c.fen << " " << c.coordinate;
        for (const char* text : {c.coordinate, c.san}) {
            // Set up anew for each text, since the read before it played its move; entry 0 of the
            // record is then the move just read.
            SetupPosition(c.fen, false);
            ASSERT_TRUE(ReadMove(text)) << c.fen << " " << text;
            EXPECT_EQ(MoveToCoordinate(GameRecord[0].Move), c.coordinate) << c.fen << " " << text;
        }
        SetupPosition(c.fen, false);
        EXPECT_FALSE(ReadMove(c.refused)) << c.fen << " " << c.refused;
    }
    // Leaves the shared game at the start position for the tests that follow.
    SetupPosition(StartFen, false);
}

TEST(Notation, ReadMoveRefusesEverythingWithoutLegalMoves) {
    // The queen on g7 is guarded by the king on g6 and covers g8, so both texts below name moves
    // that look possible but are illegal.
    SetupPosition("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", false);  // black is mated
    EXPECT_FALSE(ReadMove("Kxg7"));
    EXPECT_FALSE(ReadMove("h8g8"));
    EXPECT_EQ(GameRecordCount, 0);
}

TEST(Notation, ReadMoveHandsTheSearchThePositionBeforeTheMove) {
    SetupPosition(StartFen, false);
    const _hash start = Game().Position.Key;
    ASSERT_TRUE(ReadMove("e4"));
    const _hash afterE4 = Game().Position.Key;
    // The slot holds the key from before the move just read, not the key of the position now on
    // the board.
    EXPECT_EQ(MainWorker().SearchStack[0].PositionKey, start);
    EXPECT_EQ(MainWorker().SearchStack[-1].PositionKey, 0);
    ASSERT_TRUE(ReadMove("e5"));
    // The second move overwrites the slot with the key after e4; the start position's key is not
    // pushed down to index -1, which stays 0.
    EXPECT_EQ(MainWorker().SearchStack[0].PositionKey, afterE4);
    EXPECT_EQ(MainWorker().SearchStack[-1].PositionKey, 0);
    SetupPosition(StartFen, false);
}

}  // namespace
