// Make and unmake over random games: unmake restores every field, and the incremental fields after
// make equal a set-up of the same position from scratch.
#include <fstream>

#include "BoardTestUtil.h"
#include "TestData.h"
#include "board/HashKeys.h"
#include "frontend/GameRecord.h"
#include "search/UnitSearch.h"

std::vector<std::string> SuiteFens(const std::string& file) {
    std::vector<std::string> fens;
    std::ifstream in = OpenTestData(file);
    std::string line;
    while (std::getline(in, line)) {
        size_t semi = line.find(';');
        if (semi == std::string::npos) continue;
        // the suite's one unreachable position (bishops checking from both sides of the king) is refused
        const std::string fen = Trim(line.substr(0, semi));
        if (Game().ParseFen(fen) != "Impossible check") fens.push_back(fen);
    }
    return fens;
}

namespace {

// Set-up from scratch of the current placement; GamePly and PliesFromNull are history, not placement.
TPosition FromScratch() {
    const TPosition current = Game().Position;
    EXPECT_EQ(Game().ParseFen(Game().GetFen()), "") << Game().GetFen();
    TPosition scratch = Game().Position;
    Game().Position = current;
    scratch.GamePly = current.GamePly;
    scratch.PliesFromNull = current.PliesFromNull;
    scratch.Captured = current.Captured;
    return scratch;
}

uint64_t NextRandom(uint64_t& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
}

void CheckEveryMove(const std::string& where) {
    const TPosition before = Game().Position;
    const int ply = Game().SearchPly;
    TUndoInfo undo;
    Game().SaveState(undo);
    TCheckInfo ci;
    Game().InitCheckInfo(ci);
    for (TMove m : LegalMoves()) {
        const bool check = Game().GivesCheck(m, ci);
        Game().MakeMove(m, undo, check);
        const std::string what = where + " after " + MoveText(m);
        EXPECT_EQ(Game().SearchPly, ply + 1);
        EXPECT_GE(Game().SelDepth, Game().SearchPly);
        const TPosition scratch = FromScratch();
        ExpectSamePosition(Game().Position, scratch, what);
        EXPECT_EQ(check, scratch.Checkers != 0) << what;
        EXPECT_EQ(Game().Position.GamePly, before.GamePly + 1);
        EXPECT_EQ(Game().Position.PliesFromNull, before.PliesFromNull + 1);
        Game().UnmakeMove(m, undo);
        ExpectSamePosition(Game().Position, before, what + " unmade");
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(Game().SearchPly, ply);
    // the null move passes the turn and comes back exactly
    if (!Game().Position.Checkers) {
        Game().MakeNullMove();
        EXPECT_EQ(Game().Position.EpSquare, NO_SQUARE);
        const TPosition scratch = FromScratch();
        EXPECT_EQ(Game().Position.Key, scratch.Key) << where << " null move";
        EXPECT_EQ(Game().Position.PliesFromNull, 0);
        Game().UnmakeNullMove(undo);
        ExpectSamePosition(Game().Position, before, where + " null move unmade");
    }
}

// Random games of 40 plies from every `every`-th position, each move made and unmade and compared.
void CheckRandomGames(const std::vector<std::string>& fens, size_t every) {
    uint64_t seed = 12345;
    ASSERT_GT(fens.size(), 100u);
    for (size_t i = 0; i < fens.size(); i += every) {
        const std::string& fen = fens[i];
        ASSERT_TRUE(SetupPosition(fen, false)) << fen;
        TPlayedGame played;
        for (int ply = 0; ply < 40; ++ply) {
            CheckEveryMove(fen + " ply " + std::to_string(ply));
            if (testing::Test::HasFailure()) return;
            const std::vector<TMove> moves = LegalMoves();
            if (moves.empty()) break;
            PlayAndRecord(moves[NextRandom(seed) % moves.size()], played);
        }
        // the whole game taken back leaves the set-up position
        TakeBackAll(played);
        EXPECT_EQ(Game().GetFen(), (Game().ParseFen(fen), Game().GetFen()));
    }
    SetupPosition(StartFen, false);
}

}  // namespace

TEST(MakeUnmake, RandomGamesFromSuitePositions) { CheckRandomGames(SuiteFens(), 1); }

// Chess960 castlings where king and rook squares overlap, checks given by the castling rook, and the
// X-FEN written for each position read back.
TEST(MakeUnmake, RandomGamesFromChess960Positions) {
    const TChess960Rules rules;
    CheckRandomGames(SuiteFens("chess960.epd"), 10);
}

TEST(MakeUnmake, KeyEdgeCases) {
    TUndoInfo u1, u2, u3, u4;
    ASSERT_TRUE(SetupPosition(StartFen, false));
    const TPosition start = Game().Position;
    PlayMove("g1f3", u1);
    PlayMove("g8f6", u2);
    PlayMove("f3g1", u3);
    PlayMove("f6g8", u4);
    EXPECT_EQ(Game().Position.Key, start.Key);
    EXPECT_EQ(Game().Position.PawnKey, start.PawnKey);
    EXPECT_EQ(Game().Position.MaterialKey, start.MaterialKey);

    ASSERT_TRUE(SetupPosition(StartFen, false));
    PlayMove("e2e4", u1);
    EXPECT_EQ(Game().Position.EpSquare, ParseSquare("e3"));
    const _hash afterE4 = Game().Position.Key;
    PlayMove("e7e5", u2);
    EXPECT_EQ(Game().Position.EpSquare, ParseSquare("e6"));
    PlayMove("g1f3", u3);
    EXPECT_EQ(Game().Position.EpSquare, NO_SQUARE);
    ASSERT_EQ(Game().ParseFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"), "");
    EXPECT_EQ(Game().Position.Key ^ EpKeys[ParseSquare("e3")], afterE4);

    // side to move changes the key by exactly SideKey
    ASSERT_EQ(Game().ParseFen("4k3/8/8/8/8/8/8/4K2R w K - 0 1"), "");
    const TPosition white = Game().Position;
    ASSERT_EQ(Game().ParseFen("4k3/8/8/8/8/8/8/4K2R b K - 0 1"), "");
    EXPECT_EQ(white.Key ^ Game().Position.Key, SideKey);
    EXPECT_EQ(white.PawnKey, Game().Position.PawnKey);
    EXPECT_EQ(white.MaterialKey, Game().Position.MaterialKey);

    // losing right K alone
    ASSERT_TRUE(SetupPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false));
    const _hash all = Game().Position.Key;
    PlayMove("h1g1", u1);
    EXPECT_EQ(Game().Position.Castling, 14);
    EXPECT_EQ(Game().Position.Key, all ^ CastlingKeys[15] ^ CastlingKeys[14] ^ SideKey ^ PieceKeys[WHITE][ROOK][7] ^
                                       PieceKeys[WHITE][ROOK][6]);
    SetupPosition(StartFen, false);
}

TEST(MakeUnmake, CastlingRightsPromotionsAndCaptures) {
    TUndoInfo undo;
    ASSERT_TRUE(SetupPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false));
    PlayMove("h1h8", undo);
    EXPECT_EQ(Game().Position.Castling, 2 | 8);
    EXPECT_EQ(Game().Position.Captured, ROOK + 8);
    ASSERT_TRUE(SetupPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false));
    PlayMove("e1g1", undo);
    EXPECT_EQ(Game().Position.Castling, 4 | 8);
    EXPECT_EQ(Game().Position.Board[ParseSquare("f1")], ROOK);
    EXPECT_EQ(Game().Position.Board[ParseSquare("h1")], 0);

    // a capture-promotion changes both sides' counts; an under-promotion adds the knight's value
    ASSERT_TRUE(SetupPosition("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", false));
    const int npm = Game().Position.NonPawnMaterial[WHITE];
    PlayMove("a7b8n", undo);
    EXPECT_EQ(Game().Position.NonPawnMaterial[WHITE], npm + 781);
    EXPECT_EQ(Game().Position.NonPawnMaterial[BLACK], 0);
    EXPECT_EQ(Game().Position.MaterialKey, FromScratch().MaterialKey);
    EXPECT_EQ(Game().Position.Board[ParseSquare("b8")], KNIGHT);

    // en passant takes the pawn behind the destination
    ASSERT_TRUE(SetupPosition("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false));
    PlayMove("e5d6", undo);
    EXPECT_EQ(Game().Position.Board[ParseSquare("d5")], 0);
    EXPECT_EQ(Game().Position.Captured, PAWN + 8);
    EXPECT_EQ(Game().Position.PawnKey, FromScratch().PawnKey);
    SetupPosition(StartFen, false);
}
