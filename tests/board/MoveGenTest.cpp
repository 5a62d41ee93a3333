// Generators: their fixed orders, evasions, castling conditions, quiet checks and the stored-move test.
#include <algorithm>
#include <array>
#include <cctype>
#include <set>

#include "BoardTestUtil.h"

#include "frontend/GameRecord.h"

namespace {

using Texts = std::vector<std::string>;

Texts Captures() {
    TMoveList list;
    return MoveTexts(
        Moves(list, Game().GenerateCaptures(0, Game().Position.Colors[Game().Position.SideToMove ^ 1], list)));
}
Texts Quiets() {
    TMoveList list;
    return MoveTexts(Moves(list, Game().GenerateQuiets(0, ~Game().Position.Occupied, list)));
}
std::vector<TMove> PseudoLegal() {
    TMoveList list;
    if (Game().Position.Checkers) return Moves(list, Game().GenerateEvasions(0, list));
    int n = Game().GenerateCaptures(0, Game().Position.Colors[Game().Position.SideToMove ^ 1], list);
    n += Game().GenerateQuiets(n, ~Game().Position.Occupied, list);
    return Moves(list, n);
}

enum class TGenerator { Captures, Quiets, Evasions, QuietChecks };

// A move's place in its generator's fixed order, compared as a tuple: the group (piece kind, pawn
// move kind, castling), then the origin and destination as that group orders them, then the
// promotion (queen, knight, rook, bishop).
std::array<int, 4> OrderKey(TGenerator gen, TMove m, const TCheckInfo& ci) {
    const int from = MoveFrom(m), to = MoveTo(m), type = Game().TypeAt(from);
    const int right = FileOf(to) > FileOf(from) ? 1 : 0;
    const int step = to > from ? to - from : from - to;
    const int promo = MovePromotion(m) == QUEEN ? 0 : MovePromotion(m) == KNIGHT ? 1 : MovePromotion(m) == ROOK ? 2 : 3;
    const bool castling = type == KING && Game().IsCastling(ColorOf(Game().PieceAt(from)), from, to);
    const bool capture = (m & MOVE_CAPTURE) != 0;
    switch (gen) {
        case TGenerator::Captures:
            if (type != PAWN) return {type - KNIGHT, from, to, 0};
            if (!MovePromotion(m)) return {5 + right, to, 0, 0};
            if (capture) return {7 + right, to, promo, 0};
            return {9, to, 0, 0};
        case TGenerator::Quiets:
            if (castling) return {5, to > from ? 0 : 1, 0, 0};
            if (type != PAWN) return {type - KNIGHT, from, to, 0};
            if (MovePromotion(m)) return {8, to, promo, 0};
            return {step == 8 ? 6 : 7, to, 0, 0};
        case TGenerator::Evasions:
            if (type == KING) return {0, to, 0, 0};
            if (type != PAWN) return {1 + type - KNIGHT, from, to, 0};
            if (MovePromotion(m)) return {capture ? 10 + right : 12, to, promo, 0};
            if (!capture) return {step == 8 ? 5 : 6, to, 0, 0};
            if (Game().Position.Board[to] == 0) return {9, from, 0, 0};
            return {7 + right, to, 0, 0};
        case TGenerator::QuietChecks:
            if (castling) return {5, to > from ? 0 : 1, 0, 0};
            if (type != PAWN && (ci.DcCandidates & (1ULL << from))) return {0, from, to, 0};
            if (type != PAWN) return {1 + type - KNIGHT, from, to, 0};
            return {step == 8 ? 6 : 7, to, 0, 0};
    }
    return {};
}

// The list follows its generator's order move by move (strictly, so no move comes twice).
void ExpectGeneratorOrder(TGenerator gen, const std::vector<TMove>& moves, const TCheckInfo& ci) {
    for (size_t i = 1; i < moves.size(); ++i)
        EXPECT_LT(OrderKey(gen, moves[i - 1], ci), OrderKey(gen, moves[i], ci))
            << Game().GetFen() << ": " << MoveText(moves[i - 1]) << " before " << MoveText(moves[i]);
}

// Every generator that applies to the position, checked for its order.
void ExpectGeneratorOrders() {
    TCheckInfo ci;
    Game().InitCheckInfo(ci);
    TMoveList list;
    if (Game().Position.Checkers) {
        ExpectGeneratorOrder(TGenerator::Evasions, Moves(list, Game().GenerateEvasions(0, list)), ci);
        return;
    }
    ExpectGeneratorOrder(
        TGenerator::Captures,
        Moves(list, Game().GenerateCaptures(0, Game().Position.Colors[Game().Position.SideToMove ^ 1], list)), ci);
    ExpectGeneratorOrder(TGenerator::Quiets, Moves(list, Game().GenerateQuiets(0, ~Game().Position.Occupied, list)),
                         ci);
    ExpectGeneratorOrder(TGenerator::QuietChecks,
                         Moves(list, Game().GenerateQuietChecks(0, ~Game().Position.Occupied, ci, list)), ci);
}

// The same position with the colours exchanged and the board turned over.
std::string MirroredFen(const std::string& fen) {
    std::string rest = fen;
    std::string board = NextToken(rest, ' '), side = NextToken(rest, ' '), castling = NextToken(rest, ' ');
    std::string ep = NextToken(rest, ' ');
    std::string ranks[8], mirrored;
    for (int r = 0; r < 8; ++r) ranks[r] = NextToken(board, '/');
    for (int r = 7; r >= 0; --r) mirrored += ranks[r] + (r ? "/" : "");
    auto swapCase = [](std::string t) {
        for (char& ch : t)
            ch = static_cast<char>(std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch) : std::toupper(ch));
        return t;
    };
    if (ep != "-") ep[1] = static_cast<char>('1' + '8' - ep[1]);
    return swapCase(mirrored) + (side == "w" ? " b " : " w ") + (castling == "-" ? "-" : swapCase(castling)) + " " +
           ep + " 0 1";
}

// Boards that give each generator most of its groups at once; the tests also take each with the
// colours exchanged.
const char* const RichBoards[] = {
    // quiet checks: pawn single and double pushes, pushes of pawns that uncover a rook or bishop,
    // knight, bishop and rook checks
    "8/8/8/2k2P1R/8/R2P2N1/1P3P2/2B1K1B1 w - - 0 1",
    // quiet checks: a knight and a king that uncover a rook and a bishop, a castling that checks
    "5k2/8/8/8/8/8/8/R3K2R w KQ - 0 1",
    "k7/8/2K5/8/N3B3/8/8/R7 w - - 0 1",
    // evasions from a pawn that has just stepped twice: king moves, captures, en passant
    "4k3/8/8/2PpP3/2P1KN2/8/8/8 w - d6 0 1",
    // evasions on the last rank: captures with promotion both ways, quiet promotions, piece blocks
    "1r5K/P1P1P3/5N2/8/8/8/8/4k3 w - - 0 1",
    // evasions by pawn pushes: single before double
    "8/8/8/8/r6K/5P2/1P1P4/4k3 w - - 0 1",
    // captures: en passant, promotions both ways, a quiet queen promotion
    "r1r1k3/1P6/8/3pP3/2P5/8/8/4K3 w - d6 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
};

}  // namespace

TEST(MoveGen, OrdersOnRichBoards) {
    for (const char* fen : RichBoards)
        for (const std::string& f : {std::string(fen), MirroredFen(fen)}) {
            ASSERT_TRUE(SetupPosition(f, false)) << f;
            ExpectGeneratorOrders();
        }
    SetupPosition(StartFen, false);
}

// Every 16-bit pattern: the stored-move test accepts exactly the generated moves, where castling,
// en passant and promotions must also be legal.
TEST(MoveGen, StoredMoveTestAcceptsExactlyTheGeneratedMoves) {
    for (const char* fen : RichBoards)
        for (const std::string& f : {std::string(fen), MirroredFen(fen)}) {
            ASSERT_TRUE(SetupPosition(f, false)) << f;
            const std::vector<TMove> pseudo = PseudoLegal(), legal = LegalMoves();
            const std::set<TMove> generated(pseudo.begin(), pseudo.end()), legalSet(legal.begin(), legal.end());
            for (TMove m = 0; m <= 0xFFFF; ++m) {
                const int from = MoveFrom(m), to = MoveTo(m);
                const int step = to > from ? to - from : from - to;
                const bool special = MovePromotion(m) || (Game().TypeAt(from) == KING && step == 2) ||
                                     (Game().TypeAt(from) == PAWN && (m & MOVE_CAPTURE) &&
                                      to == Game().Position.EpSquare && Game().PieceAt(to) == 0);
                const bool expected = special ? legalSet.count(m) > 0 : generated.count(m) > 0;
                ASSERT_EQ(Game().IsPseudoLegal(m), expected)
                    << f << " " << MoveText(m) << " capture bit " << ((m & MOVE_CAPTURE) != 0);
            }
        }
    SetupPosition(StartFen, false);
}

TEST(MoveGen, FixedOrders) {
    struct {
        const char* Fen;
        Texts Legal;
    } cases[] = {
        {StartFen, {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3",
                    "g2g3", "h2h3", "a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4"}},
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
        ASSERT_TRUE(SetupPosition(c.Fen, false)) << c.Fen;
        EXPECT_EQ(MoveTexts(LegalMoves()), c.Legal) << c.Fen;
    }
    ASSERT_TRUE(SetupPosition("3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", false));
    EXPECT_EQ(Captures(), (Texts{"e7d8q", "e7d8n", "e7d8r", "e7d8b", "e7e8q"}));
    EXPECT_EQ(Quiets(), (Texts{"a1b1", "a1a2", "a1b2", "e7e8n", "e7e8r", "e7e8b"}));
    SetupPosition(StartFen, false);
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
    };
    for (auto& c : cases) {
        ASSERT_TRUE(SetupPosition(c.Fen, false)) << c.Fen;
        Texts got = MoveTexts(LegalMoves());
        Texts want = c.Legal;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.Fen;
    }
    auto has = [](const Texts& v, const char* m) { return std::find(v.begin(), v.end(), m) != v.end(); };
    // b1 attacked does not stop queen-side castling; g1 attacked drops king-side castling
    ASSERT_TRUE(SetupPosition("1r2k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", false));
    EXPECT_TRUE(has(MoveTexts(LegalMoves()), "e1c1"));
    EXPECT_FALSE(has(MoveTexts(LegalMoves()), "e1g1"));  // g1 attacked: dropped by the legality test
    EXPECT_TRUE(has(Quiets(), "e1c1"));
    ASSERT_TRUE(SetupPosition("4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", false));
    EXPECT_FALSE(has(Quiets(), "e1g1"));  // f1 attacked: not generated
    EXPECT_TRUE(has(Quiets(), "e1c1"));
    SetupPosition(StartFen, false);
}

namespace {

// Over random positions: the legal list equals the pseudo-legal moves that do not leave the king in
// check; quiet checks are exactly the non-promoting quiet moves that check, each once; GivesCheck
// agrees with the position after the move; every legal move passes the stored-move test and every
// 16-bit pattern that passes it is a generated move.
void CheckGeneratorsOverRandomGames(const std::vector<std::string>& fens, size_t every) {
    uint64_t seed = 99;
    auto next = [&seed]() {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 33;
    };
    ASSERT_GT(fens.size(), 100u);
    for (size_t i = 0; i < fens.size(); i += every) {
        const std::string& fen = fens[i];
        ASSERT_TRUE(SetupPosition(fen, false));
        TPlayedGame played;
        for (int ply = 0; ply < 16; ++ply) {
            const std::vector<TMove> legal = LegalMoves();
            const std::vector<TMove> pseudo = PseudoLegal();
            TCheckInfo ci;
            Game().InitCheckInfo(ci);
            TUndoInfo undo;
            Game().SaveState(undo);
            std::vector<TMove> expectedLegal, expectedChecks;
            for (TMove m : pseudo) {
                const bool quiet = !(m & MOVE_CAPTURE) && !MovePromotion(m);
                const bool check = Game().GivesCheck(m, ci);
                Game().MakeMove(m, undo, true);
                const int us = Game().Position.SideToMove ^ 1;
                const bool ownKingSafe = !(Game().AttackersTo(Game().Position.KingSq[us], Game().Position.Occupied) &
                                           Game().Position.Colors[us ^ 1]);
                if (ownKingSafe) {
                    EXPECT_EQ(check, Game().Position.Checkers != 0) << Game().GetFen() << " after " << MoveText(m);
                }
                Game().UnmakeMove(m, undo);
                EXPECT_EQ(Game().IsLegal(m, ci.Pinned), ownKingSafe) << Game().GetFen() << " " << MoveText(m);
                if (ownKingSafe) {
                    expectedLegal.push_back(m);
                    EXPECT_TRUE(Game().IsPseudoLegal(m)) << Game().GetFen() << " " << MoveText(m);
                }
                if (quiet && check) expectedChecks.push_back(m);
            }
            EXPECT_EQ(legal, expectedLegal) << Game().GetFen();
            ExpectGeneratorOrders();
            if (!Game().Position.Checkers) {
                TMoveList list;
                std::vector<TMove> checks =
                    Moves(list, Game().GenerateQuietChecks(0, ~Game().Position.Occupied, ci, list));
                std::sort(checks.begin(), checks.end());
                std::sort(expectedChecks.begin(), expectedChecks.end());
                EXPECT_EQ(checks, expectedChecks) << Game().GetFen();
            }
            // random patterns: accepted only when generated
            std::set<TMove> generated(pseudo.begin(), pseudo.end());
            for (int k = 0; k < 300; ++k) {
                TMove m = static_cast<TMove>(next() & 0xFFFF);
                if (k < 100 && !pseudo.empty()) m = pseudo[next() % pseudo.size()] ^ MOVE_CAPTURE;
                if (Game().IsPseudoLegal(m)) {
                    EXPECT_TRUE(generated.count(m)) << Game().GetFen() << " " << m;
                }
            }
            if (testing::Test::HasFailure()) return;
            if (legal.empty()) break;
            PlayAndRecord(legal[next() % legal.size()], played);
        }
        TakeBackAll(played);
    }
    SetupPosition(StartFen, false);
}

}  // namespace

TEST(MoveGen, GeneratorsAgreeOverRandomGames) { CheckGeneratorsOverRandomGames(SuiteFens(), 1); }

TEST(MoveGen, GeneratorsAgreeOverRandomChess960Games) {
    const TChess960Rules rules;
    CheckGeneratorsOverRandomGames(SuiteFens("chess960.epd"), 10);
}

// Chess960 castling: the squares between king and destination and between rook and destination empty
// apart from those two pieces, no square the king crosses or lands on attacked (with the rook gone
// from its square), written as the king taking its own rook.
TEST(MoveGen, Chess960CastlingRule) {
    struct {
        const char* Fen;
        const char* Castling;
        bool Legal;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/1R2K3 w Q - 0 1", "e1b1", true},
        {"4k3/8/8/8/8/8/8/1RN1K3 w Q - 0 1", "e1b1", false},  // c1 taken: the king's destination
        {"4k3/8/8/8/8/8/8/NR2K3 w Q - 0 1", "e1b1", true},    // a1 lies beyond the rook's path
        {"4k3/8/8/8/8/8/8/rR1K4 w Q - 0 1", "d1b1", false},   // the rook on b1 shielded c1 from a1
        {"4k3/8/8/8/8/8/8/1R1K4 w Q - 0 1", "d1b1", true},
        {"4k3/8/8/8/8/8/8/1RK5 w Q - 0 1", "c1b1", true},      // the king stays, the rook goes to d1
        {"4k3/8/8/8/8/8/8/qRK5 w Q - 0 1", "c1b1", false},     // then the queen on a1 checks it
        {"4k3/8/8/8/8/8/8/1K4R1 w K - 0 1", "b1g1", true},     // the king lands on the rook's square
        {"4k3/8/8/8/4r3/8/8/1K4R1 w K - 0 1", "b1g1", false},  // it crosses e1, attacked
        {"4k3/8/8/8/8/8/8/1K3BR1 w K - 0 1", "b1g1", false},   // f1, the rook's destination, taken
        {"4k3/8/8/8/8/8/8/6KR w K - 0 1", "g1h1", true},       // the king stays, the rook goes to f1
        {"4k3/8/8/8/8/8/8/5KR1 w K - 0 1", "f1g1", true},      // they swap squares
        {"k4r2/8/8/8/8/8/8/5KR1 w K - 0 1", "f1g1", false},    // in check
        {"4k3/8/8/8/8/8/8/5KRr w K - 0 1", "f1g1", false},     // g1, once the rook has left, attacked from h1
        {"r1k5/8/8/8/8/8/8/4K3 b q - 0 1", "c8a8", true},
        {"r1k5/8/8/8/8/8/8/3RK3 b q - 0 1", "c8a8", true},  // the rook may land on an attacked square
        {"rnk5/8/8/8/8/8/8/4K3 b q - 0 1", "c8a8", false},  // b8, on the rook's path, taken
    };
    const TChess960Rules rules;
    for (const auto& c : cases) {
        ASSERT_EQ(Game().ParseFen(c.Fen), "") << c.Fen;
        const Texts legal = MoveTexts(LegalMoves());
        EXPECT_EQ(std::find(legal.begin(), legal.end(), c.Castling) != legal.end(), c.Legal) << c.Fen;
    }
    SetupPosition(StartFen, false);
}

TEST(MoveGen, StoredMoveTest) {
    ASSERT_TRUE(SetupPosition(StartFen, false));
    auto code = [](const char* from, const char* to, int promo = 0, bool capture = false) {
        return MakeMoveCode(ParseSquare(from), ParseSquare(to), promo, capture);
    };
    EXPECT_TRUE(Game().IsPseudoLegal(code("e2", "e4")));
    EXPECT_TRUE(Game().IsPseudoLegal(code("g1", "f3")));
    EXPECT_FALSE(Game().IsPseudoLegal(code("g1", "e2")));  // own piece on the destination
    EXPECT_FALSE(Game().IsPseudoLegal(code("e7", "e5")));  // not our piece
    EXPECT_FALSE(Game().IsPseudoLegal(code("e2", "e4", 0, true)));
    EXPECT_FALSE(Game().IsPseudoLegal(code("e2", "e2")));
    EXPECT_FALSE(Game().IsPseudoLegal(NO_MOVE));
    ASSERT_TRUE(SetupPosition("4k3/4P3/8/8/8/4P3/8/4K3 w - - 0 1", false));
    EXPECT_FALSE(Game().IsPseudoLegal(code("e3", "e5")));
    EXPECT_FALSE(Game().IsPseudoLegal(code("e7", "e8")));  // last rank needs a promotion type
    EXPECT_TRUE(Game().IsPseudoLegal(code("e3", "e4")));
    // the capture bit must match the destination
    ASSERT_TRUE(SetupPosition("4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", false));
    EXPECT_TRUE(Game().IsPseudoLegal(code("d1", "d5", 0, true)));
    EXPECT_FALSE(Game().IsPseudoLegal(code("d1", "d5")));
    EXPECT_FALSE(Game().IsPseudoLegal(code("d1", "d4", 0, true)));
    EXPECT_TRUE(Game().IsPseudoLegal(code("d1", "d4")));
    // in check: only moves that meet the check
    ASSERT_TRUE(SetupPosition("4k3/8/8/8/4r3/R7/4K3/8 w - - 0 1", false));
    EXPECT_TRUE(Game().IsPseudoLegal(code("a3", "e3")));
    EXPECT_FALSE(Game().IsPseudoLegal(code("a3", "a8")));
    EXPECT_TRUE(Game().IsPseudoLegal(code("e2", "d2")));
    EXPECT_FALSE(Game().IsPseudoLegal(code("e2", "e1")));  // still on the rook's line
    ASSERT_TRUE(SetupPosition("4k3/8/8/8/4r3/R1n5/4K3/8 w - - 0 1", true));
    EXPECT_TRUE(Game().IsPseudoLegal(code("e2", "d2")));
    EXPECT_FALSE(Game().IsPseudoLegal(code("a3", "e3")));  // double check: king moves only
    SetupPosition(StartFen, false);
}

TEST(MoveGen, GivesCheckAndIsLegalCases) {
    struct {
        const char* Fen;
        const char* Move;
        bool Check;
    } checks[] = {
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", true},  // the rook arrives on f1 under the king
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", false},
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", true},
        {"7k/8/8/3pP3/8/8/8/B3K3 w - d6 0 1", "e5d6", true},    // en passant uncovers the bishop
        {"6k1/8/8/3pP3/8/8/B7/4K3 w - d6 0 1", "e5d6", true},   // ... by removing the taken pawn
        {"1B6/8/8/3pP3/8/8/7k/4K3 w - d6 0 1", "e5d6", false},  // the capturing pawn shuts the line again
        {"8/8/8/K2pP2k/8/8/8/R7 w - d6 0 1", "e5d6", false},
        {"8/8/8/R2pP2k/8/8/8/K7 w - d6 0 1", "e5d6", true},   // both pawns leave the fifth rank
        {"4k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1", "e4c5", true},  // discovered check by the rook
        {"4k3/8/8/8/4N3/8/8/4R1K1 w - - 0 1", "e4f6", true},  // direct and discovered
        {"2k5/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", true},
        {"2k5/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8n", false},
        {"8/4P3/3k4/8/8/8/8/4K3 w - - 0 1", "e7e8n", true},
        {"8/3P4/8/8/8/8/K7/3k4 w - - 0 1", "d7d8r", true},  // the pawn no longer shuts the file
        {"8/3P4/8/8/8/8/K7/3k4 w - - 0 1", "d7d8b", false},
        {"3k4/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2", false},
    };
    for (auto& c : checks) {
        ASSERT_TRUE(SetupPosition(c.Fen, false)) << c.Fen;
        TCheckInfo ci;
        Game().InitCheckInfo(ci);
        TMove m = FindMove(c.Move);
        EXPECT_EQ(Game().GivesCheck(m, ci), c.Check) << c.Fen << " " << c.Move;
    }
    // en passant that uncovers a rook on the fifth rank against the own king is illegal
    ASSERT_TRUE(SetupPosition("8/8/8/KPp4r/8/8/8/4k3 w - c6 0 1", false));
    TCheckInfo ci;
    Game().InitCheckInfo(ci);
    EXPECT_FALSE(Game().IsLegal(MakeMoveCode(ParseSquare("b5"), ParseSquare("c6"), 0, true), ci.Pinned));
    EXPECT_TRUE(Game().IsLegal(MakeMoveCode(ParseSquare("b5"), ParseSquare("b6")), ci.Pinned));
    SetupPosition(StartFen, false);
}
