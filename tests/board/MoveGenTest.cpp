// Generators: their fixed orders, evasions, castling conditions, quiet checks and the stored-move test.
#include <algorithm>
#include <set>

#include "BoardTestUtil.h"

namespace {

using Texts = std::vector<std::string>;

Texts Captures() {
    TMoveList list;
    return MoveTexts(Moves(list, GenerateCaptures(0, Position.Colors[Position.SideToMove ^ 1], list)));
}
Texts Quiets() {
    TMoveList list;
    return MoveTexts(Moves(list, GenerateQuiets(0, ~Position.Occupied, list)));
}
std::vector<TMove> PseudoLegal() {
    TMoveList list;
    if (Position.Checkers) return Moves(list, GenerateEvasions(0, list));
    int n = GenerateCaptures(0, Position.Colors[Position.SideToMove ^ 1], list);
    n += GenerateQuiets(n, ~Position.Occupied, list);
    return Moves(list, n);
}

}  // namespace

TEST(MoveGen, FixedOrders) {
    struct {
        const char* Fen;
        Texts Legal;
    } cases[] = {
        {StartFen,
         {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4",
          "b2b4", "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4"}},
        // captures (pieces, then pawn captures up-left before up-right, then promotions), then quiets
        {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1",
         {"e7d8q", "e7d8n", "e7d8r", "e7d8b", "e7e8q", "a1b1", "a1a2", "a1b2", "e7e8n", "e7e8r", "e7e8b"}},
        // black: up-left is towards file a
        {"4k3/8/8/8/8/8/1p6/R1N1K3 b - - 0 1",
         {"b2a1q", "b2a1n", "b2a1r", "b2a1b", "b2c1q", "b2c1n", "b2c1r", "b2c1b", "b2b1q", "e8d7", "e8e7", "e8f7",
          "e8d8", "e8f8", "b2b1n", "b2b1r", "b2b1b"}},
        // both neighbours take en passant
        {"4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1",
         {"e5d6", "c5d6", "e1d1", "e1f1", "e1d2", "e1e2", "e1f2", "c5c6", "e5e6"}},
    };
    for (auto& c : cases) {
        ASSERT_TRUE(SetFen(c.Fen, false)) << c.Fen;
        EXPECT_EQ(MoveTexts(LegalMoves()), c.Legal) << c.Fen;
    }
    ASSERT_TRUE(SetFen("3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", false));
    EXPECT_EQ(Captures(), (Texts{"e7d8q", "e7d8n", "e7d8r", "e7d8b", "e7e8q"}));
    EXPECT_EQ(Quiets(), (Texts{"a1b1", "a1a2", "a1b2", "e7e8n", "e7e8r", "e7e8b"}));
    SetFen(StartFen, false);
}

TEST(MoveGen, ChecksPinsAndCastling) {
    struct {
        const char* Fen;
        Texts Legal;
    } cases[] = {
        // en passant pinned along the rank is dropped
        {"8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", {"a5a4", "a5a6", "a5b6", "b5b6"}},
        // double check: king moves only
        {"4k3/8/8/8/8/3n3R/8/r3K3 w - - 0 1", {"e1d2", "e1e2"}},
        // a rook check on the rank: no retreat along it, the adjacent undefended rook can be taken
        {"4k3/8/8/8/8/8/8/3rK3 w - - 0 1", {"e1d1", "e1e2", "e1f2"}},
        // the king's path f1 is attacked: no king-side castling; b1 attacked does not stop queen side
        {"1r2k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"e1c1", "a1a2"}},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {}},
    };
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(SetFen(cases[i].Fen, false)) << cases[i].Fen;
        Texts got = MoveTexts(LegalMoves());
        Texts want = cases[i].Legal;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << cases[i].Fen;
    }
    auto has = [](const Texts& v, const char* m) { return std::find(v.begin(), v.end(), m) != v.end(); };
    ASSERT_TRUE(SetFen("1r2k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", false));
    EXPECT_TRUE(has(LegalMoves().size() ? MoveTexts(LegalMoves()) : Texts{}, "e1c1"));
    EXPECT_FALSE(has(MoveTexts(LegalMoves()), "e1g1"));  // g1 attacked: dropped by the legality test
    EXPECT_TRUE(has(Quiets(), "e1c1"));
    ASSERT_TRUE(SetFen("4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", false));
    EXPECT_FALSE(has(Quiets(), "e1g1"));  // f1 attacked: not generated
    EXPECT_TRUE(has(Quiets(), "e1c1"));
    SetFen(StartFen, false);
}

// Over random positions: the legal list equals the pseudo-legal moves that do not leave the king in
// check; quiet checks are exactly the non-promoting quiet moves that check, each once; GivesCheck
// agrees with the position after the move; every legal move passes the stored-move test and every
// 16-bit pattern that passes it is a generated move.
TEST(MoveGen, GeneratorsAgreeOverRandomGames) {
    uint64_t seed = 99;
    auto next = [&seed]() {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 33;
    };
    for (const std::string& fen : SuiteFens()) {
        ASSERT_TRUE(SetFen(fen, false));
        std::vector<std::pair<TMove, TUndoInfo>> played;
        for (int ply = 0; ply < 16; ++ply) {
            const std::vector<TMove> legal = LegalMoves();
            const std::vector<TMove> pseudo = PseudoLegal();
            TCheckInfo ci;
            InitCheckInfo(ci);
            TUndoInfo undo;
            SaveState(undo);
            std::vector<TMove> expectedLegal, expectedChecks;
            for (TMove m : pseudo) {
                const bool quiet = !(m & MOVE_CAPTURE) && !MovePromotion(m);
                const bool check = GivesCheck(m, ci);
                MakeMove(m, undo, true);
                const int us = Position.SideToMove ^ 1;
                const bool ownKingSafe =
                    !(AttackersTo(Position.KingSq[us], Position.Occupied) & Position.Colors[us ^ 1]);
                if (ownKingSafe) {
                    EXPECT_EQ(check, Position.Checkers != 0) << GetFen() << " after " << MoveText(m);
                }
                UnmakeMove(m, undo);
                EXPECT_EQ(IsLegal(m, ci.Pinned), ownKingSafe) << GetFen() << " " << MoveText(m);
                if (ownKingSafe) {
                    expectedLegal.push_back(m);
                    EXPECT_TRUE(IsPseudoLegal(m)) << GetFen() << " " << MoveText(m);
                }
                if (quiet && check) expectedChecks.push_back(m);
            }
            EXPECT_EQ(legal, expectedLegal) << GetFen();
            if (!Position.Checkers) {
                TMoveList list;
                std::vector<TMove> checks = Moves(list, GenerateQuietChecks(0, ~Position.Occupied, ci, list));
                EXPECT_EQ(std::set<TMove>(checks.begin(), checks.end()).size(), checks.size()) << GetFen();
                std::sort(checks.begin(), checks.end());
                std::sort(expectedChecks.begin(), expectedChecks.end());
                EXPECT_EQ(checks, expectedChecks) << GetFen();
            }
            // random patterns: accepted only when generated
            std::set<TMove> generated(pseudo.begin(), pseudo.end());
            for (int k = 0; k < 300; ++k) {
                TMove m = static_cast<TMove>(next() & 0xFFFF);
                if (k < 100 && !pseudo.empty()) m = pseudo[next() % pseudo.size()] ^ MOVE_CAPTURE;
                if (IsPseudoLegal(m)) {
                    EXPECT_TRUE(generated.count(m)) << GetFen() << " " << m;
                }
            }
            if (HasFailure()) return;
            if (legal.empty()) break;
            TMove m = legal[next() % legal.size()];
            SaveState(undo);
            MakeMove(m, undo, GivesCheck(m, ci));
            played.push_back({m, undo});
        }
        while (!played.empty()) {
            UnmakeMove(played.back().first, played.back().second);
            played.pop_back();
        }
    }
    SetFen(StartFen, false);
}

TEST(MoveGen, StoredMoveTest) {
    ASSERT_TRUE(SetFen(StartFen, false));
    auto code = [](const char* from, const char* to, int promo = 0, bool capture = false) {
        return MakeMoveCode(ParseSquare(from), ParseSquare(to), promo, capture);
    };
    EXPECT_TRUE(IsPseudoLegal(code("e2", "e4")));
    EXPECT_TRUE(IsPseudoLegal(code("g1", "f3")));
    EXPECT_FALSE(IsPseudoLegal(code("g1", "e2")));       // own piece on the destination
    EXPECT_FALSE(IsPseudoLegal(code("e7", "e5")));       // not our piece
    EXPECT_FALSE(IsPseudoLegal(code("e2", "e4", 0, true)));
    EXPECT_FALSE(IsPseudoLegal(code("e2", "e2")));
    EXPECT_FALSE(IsPseudoLegal(NO_MOVE));
    ASSERT_TRUE(SetFen("4k3/4P3/8/8/8/4P3/8/4K3 w - - 0 1", false));
    EXPECT_FALSE(IsPseudoLegal(code("e3", "e5")));
    EXPECT_FALSE(IsPseudoLegal(code("e7", "e8")));       // last rank needs a promotion type
    EXPECT_TRUE(IsPseudoLegal(code("e3", "e4")));
    // the capture bit must match the destination
    ASSERT_TRUE(SetFen("4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", false));
    EXPECT_TRUE(IsPseudoLegal(code("d1", "d5", 0, true)));
    EXPECT_FALSE(IsPseudoLegal(code("d1", "d5")));
    EXPECT_FALSE(IsPseudoLegal(code("d1", "d4", 0, true)));
    EXPECT_TRUE(IsPseudoLegal(code("d1", "d4")));
    // in check: only moves that meet the check
    ASSERT_TRUE(SetFen("4k3/8/8/8/4r3/R7/4K3/8 w - - 0 1", false));
    EXPECT_TRUE(IsPseudoLegal(code("a3", "e3")));
    EXPECT_FALSE(IsPseudoLegal(code("a3", "a8")));
    EXPECT_TRUE(IsPseudoLegal(code("e2", "d2")));
    EXPECT_FALSE(IsPseudoLegal(code("e2", "e1")));       // still on the rook's line
    ASSERT_TRUE(SetFen("4k3/8/8/8/4r3/R1n5/4K3/8 w - - 0 1", true));
    EXPECT_TRUE(IsPseudoLegal(code("e2", "d2")));
    EXPECT_FALSE(IsPseudoLegal(code("a3", "e3")));      // double check: king moves only
    SetFen(StartFen, false);
}

TEST(MoveGen, GivesCheckAndIsLegalCases) {
    struct {
        const char* Fen;
        const char* Move;
        bool Check;
    } checks[] = {
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},        // the rook arrives on f1 under the king
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true},
        {"7k/8/8/3pP3/8/8/8/B3K3 w - d6 0 1", "e5d6", true},     // en passant uncovers the bishop
        {"6k1/8/8/3pP3/8/8/B7/4K3 w - d6 0 1", "e5d6", true},    // ... by removing the taken pawn
        {"1B6/8/8/3pP3/8/8/7k/4K3 w - d6 0 1", "e5d6", false},   // the capturing pawn shuts the line again
        {"8/8/8/K2pP2k/8/8/8/R7 w - d6 0 1", "e5d6", false},
        {"8/8/8/R2pP2k/8/8/8/K7 w - d6 0 1", "e5d6", true},      // both pawns leave the fifth rank
        {"4k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1", "e4c5", true},     // discovered check by the rook
        {"4k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1", "e4f6", true},     // direct and discovered
        {"2k5/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", true},
        {"2k5/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", false},
        {"8/4P3/3k4/8/8/8/8/4K3 w - - 0 1", "e7e8n", true},
        {"3k4/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2", false},
    };
    for (auto& c : checks) {
        ASSERT_TRUE(SetFen(c.Fen, false)) << c.Fen;
        TCheckInfo ci;
        InitCheckInfo(ci);
        TMove m = FindMove(c.Move);
        EXPECT_EQ(GivesCheck(m, ci), c.Check) << c.Fen << " " << c.Move;
    }
    // en passant that uncovers a rook on the fifth rank against the own king is illegal
    ASSERT_TRUE(SetFen("8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", false));
    TCheckInfo ci;
    InitCheckInfo(ci);
    EXPECT_FALSE(IsLegal(MakeMoveCode(ParseSquare("b5"), ParseSquare("c6"), 0, true), ci.Pinned));
    EXPECT_TRUE(IsLegal(MakeMoveCode(ParseSquare("b5"), ParseSquare("b6")), ci.Pinned));
    SetFen(StartFen, false);
}
