// Pawn structure scores, passed pawns, the king shelter and the pawn hash.
#include <gtest/gtest.h>

#include "EvalTestHelpers.h"
#include "eval/UnitPawns.h"

#include "frontend/GameRecord.h"

namespace {

struct TPawnCase {
    const char* Fen;
    int WhiteMg, WhiteEg, BlackMg, BlackEg;
    uint64_t WhitePassed, BlackPassed;
    const char* Why;
};

uint64_t Sq(const char* name) { return 1ULL << ParseSquare(name); }

}  // namespace

TEST(PawnStructure, WorkedScoresAndPassedPawns) {
    const TPawnCase cases[] = {
        // a5 supported by b4, blocked by a6 on its fifth rank: chain (50, 25) + (-11, -4), and
        // passed because b5 is free; b4 is backward (a6 stops b5) and unopposed; a6 is isolated.
        {"4k3/8/p7/P7/1P6/8/8/4K3 w - - 0 1", 39 - 22, 21 - 51, -5, -15, Sq("a5"), 0, "a5 chain pawn"},
        // Doubled isolated pawns facing an enemy pawn with nothing beside it: the front pawn
        // gets (-11,-56) instead of the isolated penalty, and (-11,-56) for being doubled;
        // the rear pawn is an opposed isolated pawn.
        {"4k3/8/3p4/8/3P4/3P4/8/4K3 w - - 0 1", -11 - 11 - 5, -56 - 56 - 15, -5, -15, 0, 0, "doubled isolated"},
        // Phalanx on the fourth rank, unopposed: 12 x 3 each, eg 36 x 1 / 4 = 9.
        {"4k3/8/8/8/3PP3/8/8/4K3 w - - 0 1", 72, 18, 0, 0, Sq("d4") | Sq("e4"), 0, "phalanx"},
    };
    for (const TPawnCase& c : cases) {
        SetTestPosition(c.Fen);
        Game().ProbePawns();
        const TPawnEntry& e = *Game().CurrentPawnEntry;
        EXPECT_EQ(ScoreMg(e.PawnScore[WHITE]), c.WhiteMg) << c.Why;
        EXPECT_EQ(ScoreEg(e.PawnScore[WHITE]), c.WhiteEg) << c.Why;
        EXPECT_EQ(ScoreMg(e.PawnScore[BLACK]), c.BlackMg) << c.Why;
        EXPECT_EQ(ScoreEg(e.PawnScore[BLACK]), c.BlackEg) << c.Why;
        EXPECT_EQ(e.Passed[WHITE], c.WhitePassed) << c.Why;
        EXPECT_EQ(e.Passed[BLACK], c.BlackPassed) << c.Why;
    }
}

TEST(PawnStructure, AttackSetsAndBlockedCount) {
    // Every pawn is blocked, so no span reaches beyond the attacks; four blocked fronts.
    SetTestPosition("4k3/8/8/3pp3/3PP3/8/8/4K3 w - - 0 1");
    Game().ProbePawns();
    const TPawnEntry& e = *Game().CurrentPawnEntry;
    EXPECT_EQ(e.PawnAttackSet[WHITE], Sq("c5") | Sq("d5") | Sq("e5") | Sq("f5"));
    EXPECT_EQ(e.BlockedCount, 4);
    EXPECT_EQ(e.AttackSpan[WHITE], e.PawnAttackSet[WHITE]);
    // A free pawn on e4 may later attack every square ahead on the d and f files.
    SetTestPosition("4k3/8/8/8/4P3/8/8/4K3 w - - 0 1");
    Game().ProbePawns();
    EXPECT_EQ(Game().CurrentPawnEntry->AttackSpan[WHITE], 0x2828282800000000ULL);
    EXPECT_EQ(Game().CurrentPawnEntry->BlockedCount, 0);
}

TEST(PawnStructure, ShelterFilesCastlingAndPawnDistance) {
    // Lone kings: (5, 5) base, three files of empty shelter and storm, and (0, -96).
    auto shelter = [](const char* fen, int us) {
        SetTestPosition(fen);
        Game().ProbePawns();
        return Game().KingShelter(us);
    };
    // King on a1 looks at files a, b, c: -6 - 43 - 10 shelter, -(85 + 46 - 6) storm.
    const TScore a1 = shelter("7k/8/8/8/8/8/8/K7 w - - 0 1", WHITE);
    EXPECT_EQ(ScoreMg(a1), 5 - 6 - 43 - 10 - (85 + 46 - 6));
    EXPECT_EQ(ScoreEg(a1), 5 - 96);
    // King on h8 looks at files f, g, h: the same numbers mirrored.
    const TScore h8 = shelter("7k/8/8/8/8/8/8/K7 w - - 0 1", BLACK);
    EXPECT_EQ(h8, a1);
    // With both rights the best midgame shelter of e1, g1 and c1 counts, castling legal or not.
    const TScore rights = shelter("4k3/8/8/8/8/8/5PPP/R3K2R w KQ - 0 1", WHITE);
    const TScore noRights = shelter("4k3/8/8/8/8/8/5PPP/R3K2R w - - 0 1", WHITE);
    EXPECT_GT(ScoreMg(rights), ScoreMg(noRights));
    const TScore castled = shelter("4k3/8/8/8/8/8/5PPP/R4RK1 w - - 0 1", WHITE);
    EXPECT_EQ(ScoreMg(rights), ScoreMg(castled));
    // The king next to its own pawn: distance term 1.
    const TScore near = shelter("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", WHITE);
    EXPECT_EQ(ScoreEg(near), 5 - 16);
}

TEST(PawnHash, HitsReturnTheSameEntryWithoutRecomputing) {
    SetTestPosition("r1bqkb1r/pp3ppp/2n1pn2/2pp4/3P4/2P1PN2/PP1N1PPP/R1BQKB1R w KQkq - 0 1");
    Game().ProbePawns();
    const TPawnEntry first = *Game().CurrentPawnEntry;
    const uint64_t computed = Game().PawnEntriesComputed;
    // Same pawns, different pieces: a hit.
    SetTestPosition("r2qkb1r/pp3ppp/2n1pn2/2pp4/3P4/2P1PN2/PP1N1PPP/R2QKB1R b KQkq - 0 1");
    Game().ProbePawns();
    EXPECT_EQ(Game().PawnEntriesComputed, computed);
    EXPECT_EQ(Game().CurrentPawnEntry->PawnScore[WHITE], first.PawnScore[WHITE]);
    EXPECT_EQ(Game().CurrentPawnEntry->PawnScore[BLACK], first.PawnScore[BLACK]);
    EXPECT_EQ(Game().CurrentPawnEntry->Passed[WHITE], first.Passed[WHITE]);
    EXPECT_EQ(Game().CurrentPawnEntry->AttackSpan[BLACK], first.AttackSpan[BLACK]);
    // The shelter is cached per colour until the king square or castling rights change.
    const TScore s = Game().CachedKingShelter(WHITE);
    const uint64_t shelters = Game().SheltersComputed;
    EXPECT_EQ(Game().CachedKingShelter(WHITE), s);
    EXPECT_EQ(Game().SheltersComputed, shelters);
    Game().Position.Castling &= ~1;
    Game().CachedKingShelter(WHITE);
    EXPECT_EQ(Game().SheltersComputed, shelters + 1);
    Game().Position.Castling |= 1;
}

TEST(PawnHash, PawnlessPositionsComputeTheirFirstEntry) {
    // Pawnless positions have pawn key 0, the key an unused slot holds: the first probe must
    // still compute the entry, so the king shelter is not taken from an empty slot.
    SetTestPosition("4k3/8/8/8/8/8/8/K6R w - - 0 1");
    Game().ProbePawns();
    EXPECT_EQ(Game().CurrentPawnEntry->Key, 0);
    EXPECT_EQ(ScoreEg(Game().CachedKingShelter(WHITE)), 5 - 96);
}
