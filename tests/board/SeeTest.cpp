// Exchange evaluation on a move's destination square.
#include "BoardTestUtil.h"

#include "frontend/GameRecord.h"

TEST(See, ExchangeBalances) {
    struct {
        const char* Fen;
        const char* Move;
        int See, SeeSign;
    } cases[] = {
        // pawn takes a defended knight
        {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 781 - 124, 10000},
        // queen takes a pawn defended by a pawn
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 124 - 2538, 124 - 2538},
        // pawn takes a queen
        {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", 2538, 10000},
        // undefended piece
        {"4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "d1d5", 781, 781},
        // Qxd5 exd5 Bxd5; with the bishop behind the queen it joins only after the queen has taken
        {"4k3/8/4p3/3p4/8/1B6/8/4K2Q w - - 0 1", "h1d5", 124 - 2538 + 124, 124 - 2538 + 124},
        {"4k3/8/4p3/3p4/2Q5/1B6/8/4K3 w - - 0 1", "c4d5", 124 - 2538 + 124, 124 - 2538 + 124},
        {"4k3/8/4p3/3p4/2Q5/8/8/4K3 w - - 0 1", "c4d5", 124 - 2538, 124 - 2538},
        // rook x-ray behind rook: RxR, RxR, RxR
        {"3rk3/3r4/8/8/8/8/3R4/3RK3 w - - 0 1", "d2d7", 0, 10000},
        // a king may not take into a defended square
        {"8/8/8/3pk3/8/8/8/3RK2B w - - 0 1", "d1d5", 124, 124},
        {"8/8/8/3pk3/8/8/8/3RK3 w - - 0 1", "d1d5", 124 - 1276, 124 - 1276},
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1d2", 124, 10000},
        // en passant gains a pawn
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 124, 124},
        // ... and the taken pawn no longer shuts the file: the rook behind it defends the square
        {"3r4/8/8/3pP3/8/8/8/3RK2k w - d6 0 1", "e5d6", 124, 124},
        {"3r4/8/8/3pP3/8/8/8/4K2k w - d6 0 1", "e5d6", 0, 0},
        // castling
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 0, 10000},
        // quiet move onto an attacked square
        {"4k3/8/8/2p5/8/8/8/3RK3 w - - 0 1", "d1d4", -1276, -1276},
    };
    for (auto& c : cases) {
        ASSERT_TRUE(SetupPosition(c.Fen, false)) << c.Fen;
        TMove m = FindMove(c.Move);
        EXPECT_EQ(Game().See(m), c.See) << c.Fen << " " << c.Move;
        EXPECT_EQ(Game().SeeSign(m), c.SeeSign) << c.Fen << " " << c.Move;
    }
    SetupPosition(StartFen, false);
}
