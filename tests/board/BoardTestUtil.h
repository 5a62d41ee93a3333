// Helpers shared by the board tests: square sets, field-wise position comparison, move lookup.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "TestSetup.h"
#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"

inline uint64_t Squares(std::initializer_list<const char*> names) {
    uint64_t b = 0;
    for (const char* n : names) b |= 1ULL << ParseSquare(n);
    return b;
}

// Every field of the position record, so that a difference names the field.
inline void ExpectSamePosition(const TPosition& a, const TPosition& b, const std::string& where) {
    EXPECT_EQ(a.SideToMove, b.SideToMove) << where;
    for (int t = 1; t <= 5; ++t) EXPECT_EQ(a.Pieces[t], b.Pieces[t]) << where << " pieces " << t;
    EXPECT_EQ(a.Colors[0], b.Colors[0]) << where;
    EXPECT_EQ(a.Colors[1], b.Colors[1]) << where;
    for (int sq = 0; sq < 64; ++sq) EXPECT_EQ(a.Board[sq], b.Board[sq]) << where << " square " << sq;
    EXPECT_EQ(a.KingSq[0], b.KingSq[0]) << where;
    EXPECT_EQ(a.KingSq[1], b.KingSq[1]) << where;
    EXPECT_EQ(a.Occupied, b.Occupied) << where;
    EXPECT_EQ(a.EpSquare, b.EpSquare) << where;
    EXPECT_EQ(a.Castling, b.Castling) << where;
    EXPECT_EQ(a.Rule50, b.Rule50) << where;
    EXPECT_EQ(a.GamePly, b.GamePly) << where;
    EXPECT_EQ(a.Checkers, b.Checkers) << where;
    EXPECT_EQ(a.Captured, b.Captured) << where;
    EXPECT_EQ(a.Key, b.Key) << where;
    EXPECT_EQ(a.PawnKey, b.PawnKey) << where;
    EXPECT_EQ(a.MaterialKey, b.MaterialKey) << where;
    EXPECT_EQ(a.NonPawnMaterial[0], b.NonPawnMaterial[0]) << where;
    EXPECT_EQ(a.NonPawnMaterial[1], b.NonPawnMaterial[1]) << where;
    EXPECT_EQ(a.PsqMg, b.PsqMg) << where;
    EXPECT_EQ(a.PsqEg, b.PsqEg) << where;
    EXPECT_EQ(a.PliesFromNull, b.PliesFromNull) << where;
}

inline std::vector<TMove> Moves(const TMoveList& list, int n) {
    std::vector<TMove> v;
    for (int i = 0; i < n; ++i) v.push_back(EntryMove(list.Entries[i]));
    return v;
}

inline std::vector<TMove> LegalMoves() {
    TMoveList list;
    return Moves(list, Game().GenerateLegal(0, list));
}

inline std::string MoveText(TMove m) {
    static const char promo[] = "  nbrq";
    std::string s = SquareName(MoveFrom(m)) + SquareName(MoveTo(m));
    if (MovePromotion(m)) s.push_back(promo[MovePromotion(m)]);
    return s;
}

inline std::vector<std::string> MoveTexts(const std::vector<TMove>& moves) {
    std::vector<std::string> v;
    for (TMove m : moves) v.push_back(MoveText(m));
    return v;
}

// The legal move with this coordinate text (fails the test if there is none).
inline TMove FindMove(const std::string& text) {
    for (TMove m : LegalMoves())
        if (MoveText(m) == text) return m;
    ADD_FAILURE() << "no legal move " << text << " in " << Game().GetFen();
    return NO_MOVE;
}

// Plays a legal move with its check flag worked out, as the search does.
inline void PlayMove(TMove m, TUndoInfo& undo) {
    TCheckInfo ci;
    Game().InitCheckInfo(ci);
    Game().SaveState(undo);
    Game().MakeMove(m, undo, Game().GivesCheck(m, ci));
}

inline void PlayMove(const std::string& text, TUndoInfo& undo) { PlayMove(FindMove(text), undo); }

// A game played in a test, move by move, and taken back as a whole.
using TPlayedGame = std::vector<std::pair<TMove, TUndoInfo>>;

inline void PlayAndRecord(TMove m, TPlayedGame& played) {
    TUndoInfo undo;
    PlayMove(m, undo);
    played.push_back({m, undo});
}

inline void TakeBackAll(TPlayedGame& played) {
    while (!played.empty()) {
        Game().UnmakeMove(played.back().first, played.back().second);
        played.pop_back();
    }
}

// The positions of an EPD file in tests/data that the FEN reader accepts (read with the current rules).
std::vector<std::string> SuiteFens(const std::string& file = "perftsuite.epd");
