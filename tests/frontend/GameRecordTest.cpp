// The game record: take-back restores every field, keeps the root's repetition keys right, never overflows.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "frontend/Notation.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/UnitHistory.h"

namespace {

// Compares field by field with EXPECT, so one failed restore lists every differing field, each
// tagged with the given text. A field added to TPosition must be added here too, or a take-back
// that leaves it wrong goes unnoticed.
void ExpectSamePosition(const TPosition& a, const TPosition& b, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(a.SideToMove, b.SideToMove);
    for (int t = 1; t <= 5; t++) EXPECT_EQ(a.Pieces[t], b.Pieces[t]) << "type " << t;
    EXPECT_EQ(a.Colors[0], b.Colors[0]);
    EXPECT_EQ(a.Colors[1], b.Colors[1]);
    for (int sq = 0; sq < 64; sq++) EXPECT_EQ(a.Board[sq], b.Board[sq]) << "square " << sq;
    EXPECT_EQ(a.KingSq[0], b.KingSq[0]);
    EXPECT_EQ(a.KingSq[1], b.KingSq[1]);
    EXPECT_EQ(a.Occupied, b.Occupied);
    EXPECT_EQ(a.EpSquare, b.EpSquare);
    EXPECT_EQ(a.Castling, b.Castling);
    EXPECT_EQ(a.Rule50, b.Rule50);
    EXPECT_EQ(a.GamePly, b.GamePly);
    EXPECT_EQ(a.Checkers, b.Checkers);
    EXPECT_EQ(a.Captured, b.Captured);
    EXPECT_EQ(a.Key, b.Key);
    EXPECT_EQ(a.PawnKey, b.PawnKey);
    EXPECT_EQ(a.MaterialKey, b.MaterialKey);
    EXPECT_EQ(a.NonPawnMaterial[0], b.NonPawnMaterial[0]);
    EXPECT_EQ(a.NonPawnMaterial[1], b.NonPawnMaterial[1]);
    EXPECT_EQ(a.PsqMg, b.PsqMg);
    EXPECT_EQ(a.PsqEg, b.PsqEg);
    EXPECT_EQ(a.PliesFromNull, b.PliesFromNull);
}

TEST(GameRecord, TakeBackRestoresEveryKindOfMove) {
    struct Case {
        const char* fen;
        const char* move;
    };
    // The cases differ in what an undo has to put back: castling moves two pieces, en passant
    // removes a pawn that is not on the target square (exd6 takes the one on d5), and a promotion
    // must turn the new piece back into a pawn.
    const Case cases[] = {
        {StartFen, "e4"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Rxa8+"},  // a capture that costs both sides rights
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6"},      // en passant
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "exd3"},
        {"3r3k/4P3/8/8/8/8/8/4K3 w - - 5 40", "exd8=N"},  // capture-promotion
        {"3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q+"},
        {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a1=N"},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 3 17", "Ra8#"},
    };
    for (const Case& c : cases) {
        SetupPosition(c.fen, false);
        // A copy, not a reference: ReadMove changes the shared game in place.
        const TPosition before = Game().Position;
        ASSERT_TRUE(ReadMove(c.move)) << c.fen << " " << c.move;
        TakeBack();
        EXPECT_EQ(GameRecordCount, 0);
        ExpectSamePosition(Game().Position, before, std::string(c.fen) + " " + c.move);
    }
}

TEST(GameRecord, TwoTakeBacksReturnToTheStartAndAThirdDoesNothing) {
    SetupPosition(StartFen, false);
    const TPosition start = Game().Position;
    ASSERT_TRUE(ReadMove("e2e4"));
    // The middle state is kept as well, so that an undo that jumps back too far or restores the
    // wrong entry shows at the first take-back.
    const TPosition afterE4 = Game().Position;
    ASSERT_TRUE(ReadMove("e7e5"));
    EXPECT_EQ(GameRecordCount, 2);
    TakeBack();
    ExpectSamePosition(Game().Position, afterE4, "one take-back");
    TakeBack();
    ExpectSamePosition(Game().Position, start, "two take-backs");
    TakeBack();
    EXPECT_EQ(GameRecordCount, 0);
    ExpectSamePosition(Game().Position, start, "third take-back");
}

TEST(GameRecord, SetUpEmptiesTheRecord) {
    SetupPosition(StartFen, false);
    ASSERT_TRUE(ReadMove("d4"));
    SetupPosition("4k3/8/8/8/8/8/8/4K2R w K - 0 1", false);
    EXPECT_EQ(GameRecordCount, 0);
    // Taken after the set-up, so a d4 entry left in the record would show as a changed board once
    // TakeBack runs.
    const TPosition set = Game().Position;
    TakeBack();
    ExpectSamePosition(Game().Position, set, "take-back after set-up");
}

TEST(GameRecord, TakeBackLeavesTheRepetitionKeysThatReadingWouldHave) {
    SetupPosition(StartFen, false);
    const _hash start = Game().Position.Key;
    ASSERT_TRUE(ReadMove("Nf3"));
    const _hash afterNf3 = Game().Position.Key;
    ASSERT_TRUE(ReadMove("Nf6"));
    ASSERT_TRUE(ReadMove("Ng1"));

    TakeBack();  // Nf3 Nf6 remain: ply 0 holds the position before Nf6
    EXPECT_EQ(MainWorker().SearchStack[0].PositionKey, afterNf3);
    EXPECT_EQ(MainWorker().SearchStack[-1].PositionKey, 0);
    TakeBack();
    EXPECT_EQ(MainWorker().SearchStack[0].PositionKey, start);
    TakeBack();  // back at the set-up position: nothing before the root
    EXPECT_EQ(MainWorker().SearchStack[0].PositionKey, 0);
    EXPECT_EQ(MainWorker().SearchStack[-1].PositionKey, 0);

    // replaying the first move must not find its own position among the keys before the root
    ASSERT_TRUE(ReadMove("Nf3"));
    // Slot 0 holds the key of the position before the last move, here the start. Had the key of
    // the position after Nf3 survived the take-backs, the root would meet its own key and look
    // like a repetition.
    EXPECT_EQ(MainWorker().SearchStack[0].PositionKey, start);
    EXPECT_NE(MainWorker().SearchStack[0].PositionKey, Game().Position.Key);
    EXPECT_NE(MainWorker().SearchStack[-1].PositionKey, Game().Position.Key);
}

TEST(GameRecord, AFullRecordDropsItsOldestMoveAndNeverRefusesOne) {
    SetupPosition(StartFen, false);
    const char* shuffle[4] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    // The shuffle returns to the start placement every four moves, and 76 is a multiple of four.
    // The oldest position still reachable is therefore the start placement again, with White to
    // move and a fifty-move count of 76.
    const int moves = GAME_RECORD_SIZE + 76;
    for (int i = 0; i < moves; i++) ASSERT_TRUE(ReadMove(shuffle[i % 4])) << "move " << i;
    EXPECT_EQ(GameRecordCount, GAME_RECORD_SIZE);
    // Knight moves neither reset the fifty-move count nor touch castling rights, so the count
    // equals the number of moves played.
    EXPECT_EQ(Game().GetFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - " + std::to_string(moves) + " 0");
    EXPECT_EQ(Game().Position.GamePly, 2 + moves);

    // every kept move can be taken back; the first 76 are gone
    for (int i = 0; i < GAME_RECORD_SIZE; i++) TakeBack();
    EXPECT_EQ(GameRecordCount, 0);
    EXPECT_EQ(Game().GetFen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 76 0");
    EXPECT_EQ(Game().Position.GamePly, 2 + 76);
    TakeBack();
    EXPECT_EQ(Game().Position.GamePly, 2 + 76);
    // The game is shared by the tests of this process, so it is left at the start with an empty
    // record.
    SetupPosition(StartFen, false);
}

// Runs the engine on a script given as its standard input and returns what it printed.
std::string RunEngine(const std::string& script) {
    const std::string input = testing::TempDir() + "game_record_script.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before the shell opens it.
    std::ofstream(input) << script;
    // The quotes keep paths with spaces in one piece, and error output is merged into the text
    // returned.
    FILE* pipe = popen(("'" TORVEX_BINARY "' < '" + input + "' 2>&1").c_str(), "r");
    if (pipe == nullptr) return "";
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    // Waits for the engine to end, so the script is removed only after its reader is gone.
    pclose(pipe);
    std::remove(input.c_str());
    return output;
}

TEST(GameRecord, CommandLoopPlaysTakesBackAndCounts) {
    // The engine writes 0 as the last FEN field, where the usual start FEN has 1.
    const std::string START_FEN_WRITTEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0";
    const std::string out = RunEngine(
        "position startpos moves e2e4 e7e5 g1f3\n"
        "fen\n"
        "u\n"
        "u\n"
        "fen\n"
        "u\n"
        "u\n"
        "fen\n"
        "perft 3\n"
        "divide 2\n"
        "Nf3\n"
        "e7e5\n"
        "fen\n"
        "quit\n");
    const std::string prefix = "FEN of current position: ";
    std::vector<std::string> fens;
    for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) {
        // Stops at CR or LF, whichever comes first, so no line ending gets into the compared FEN.
        const size_t end = out.find_first_of("\r\n", at);
        fens.push_back(out.substr(at + prefix.size(), end - at - prefix.size()));
    }
    ASSERT_EQ(fens.size(), 4u) << out;
    EXPECT_EQ(fens[0], "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 0");
    // Two of the three moves are undone, leaving e2e4. The e3 square is written although no black
    // pawn could capture there.
    EXPECT_EQ(fens[1], "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 0");
    EXPECT_EQ(fens[2], START_FEN_WRITTEN);  // the third "u" found an empty record
    // Also shows that perft and divide left the game at the start, since Nf3 and e7e5 were played
    // from there. The pawn move sets the fifty-move count back to 0.
    EXPECT_EQ(fens[3], "rnbqkbnr/pppp1ppp/8/4p3/8/5N2/PPPPPPPP/RNBQKB1R w KQkq e6 0 0");
    EXPECT_NE(out.find("PERFT " + START_FEN_WRITTEN + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n    3           8,902"), std::string::npos) << out;
    EXPECT_NE(out.find("DIVIDE " + START_FEN_WRITTEN + "\n"), std::string::npos) << out;
    // Each of the 20 first moves has 20 replies, so the first and last rows differ in move and
    // running number but both end in 20.
    EXPECT_NE(out.find("\nb1a3 1 20\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nh2h4 20 20\r\n"), std::string::npos) << out;
}

}  // namespace
