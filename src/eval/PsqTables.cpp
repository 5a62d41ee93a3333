/*
 * Fills both colours' tables from one block of White values, negated and rank-flipped for Black,
 * so summing entries over a board gives White minus Black.
 */
#include "eval/PsqTables.h"

#include "board/UnitMoves.h"
#include "core/Global_Functions.h"

void LoadPsqTables() {
    for (auto& row : PsqTables)
        for (TScore& s : row) s = 0;
    static uint32_t words[PSQ_WORDS];
    LoadResourceData("R17", words, sizeof(words));
    int i = 0;
    // The cursor i runs through the data in this order, so reordering would give pieces each
    // other's values; 48 pawn words plus five blocks of 32 make 208.
    static const int BlockOrder[6] = {BISHOP, KING, KNIGHT, PAWN, QUEEN, ROOK};
    for (int t : BlockOrder) {
        if (t == PAWN) {
            for (int r = 1; r <= 6; ++r)
                for (int f = 0; f < 8; ++f) {
                    TScore v = static_cast<TScore>(words[i++] - 30000u);
                    TScore n = MakeScore(-ScoreMg(v), -ScoreEg(v));
                    PsqTables[PAWN][8 * r + f] = v;
                    // With r = 1 and f = 4, White's square is 12 and Black's 52.
                    PsqTables[PAWN + 8][8 * (7 - r) + f] = n;
                }
            continue;
        }
        for (int r = 0; r < 8; ++r)
            for (int f = 0; f < 4; ++f) {
                TScore v = static_cast<TScore>(words[i++] - 30000u);
                TScore n = MakeScore(-ScoreMg(v), -ScoreEg(v));
                // Half a rank is stored: f = 1 also fills file 6.
                PsqTables[t][8 * r + f] = PsqTables[t][8 * r + 7 - f] = v;
                PsqTables[t + 8][8 * (7 - r) + f] = PsqTables[t + 8][8 * (7 - r) + 7 - f] = n;
            }
    }
}
