// Endgame scaling: how much of the endgame score the strong side can expect to keep.
#include "eval/UnitEndgames.h"

#include <algorithm>

#include "board/UnitMoves.h"
#include "eval/UnitEval.h"
#include "eval/UnitPawns.h"

namespace {

constexpr uint64_t CENTRE_FILES_BG = ~(FILE_A_BB | FILE_H_BB);

// Opposite-coloured bishops: bishops alone, by passed pawns; with other pieces, by piece count.
constexpr int OppositeBishopsBase = 18;
constexpr int OppositeBishopsPerPasser = 4;
constexpr int OppositeBishopsPiecesBase = 22;
constexpr int OppositeBishopsPerPiece = 3;
// Rook endings with all the strong side's pawns on one wing and the weak king guarding its pawns.
constexpr int RookEndingOneWing = 36;
// A lone queen against minor pieces.
constexpr int LoneQueenBase = 37;
constexpr int LoneQueenPerMinor = 3;
// Otherwise by the strong side's pawn count.
constexpr int PawnCountBase = 36;
constexpr int PawnCountStep = 7;

// Material a recognised endgame is told apart by: pawns, knights, bishops, rooks, queens.
struct TEndgameMaterial {
    int Strong[5];
    int Weak[5];
    TEndgameEvaluator Evaluator;
};

constexpr TEndgameMaterial RecognisedEndgames[] = {
    {{0, 0, 0, 1, 0}, {0, 0, 0, 0, 0}, EvaluateKXK},   {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, EvaluateKXK},
    {{0, 1, 1, 0, 0}, {0, 0, 0, 0, 0}, EvaluateKBNK},  {{0, 2, 0, 0, 0}, {0, 0, 0, 0, 0}, EvaluateKNNK},
    {{1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, EvaluateKPK},   {{0, 0, 0, 1, 0}, {1, 0, 0, 0, 0}, EvaluateKRKP},
    {{0, 0, 0, 1, 0}, {0, 0, 1, 0, 0}, EvaluateKRKB},  {{0, 0, 0, 1, 0}, {0, 1, 0, 0, 0}, EvaluateKRKN},
    {{0, 0, 0, 0, 1}, {1, 0, 0, 0, 0}, EvaluateKQKP},  {{0, 0, 0, 0, 1}, {0, 0, 0, 1, 0}, EvaluateKQKR},
    {{0, 2, 0, 0, 0}, {1, 0, 0, 0, 0}, EvaluateKNNKP},
};

bool SameCounts(const int counts[6], const int wanted[5]) {
    for (int t = PAWN; t <= QUEEN; ++t)
        if (counts[t] != wanted[t - 1]) return false;
    return true;
}

int ScaleLoneRookPawns(const TBoard& board, int us) {
    const int them = us ^ 1;
    const uint64_t pawns = board.PiecesOf(us, PAWN);
    if (pawns & CENTRE_FILES_BG) return NO_SCALE_ANSWER;
    // The bare king stops rook pawns that are on its file or the next one, below it.
    const int k = board.Position.KingSq[them];
    const uint64_t files = FileBB(k) | AdjacentFilesBB(k);
    return (pawns & ~(files & RanksAhead(them, k))) == 0 ? 0 : NO_SCALE_ANSWER;
}

}  // namespace

TEndgameEvaluator RecognisedEndgame(const int counts[2][6]) {
    for (const TEndgameMaterial& m : RecognisedEndgames)
        for (int strong = WHITE; strong <= BLACK; ++strong)
            if (SameCounts(counts[strong], m.Strong) && SameCounts(counts[strong ^ 1], m.Weak)) return m.Evaluator;
    return nullptr;
}

int ScaleLoneRookPawnsWhite(const TBoard& board) { return ScaleLoneRookPawns(board, WHITE); }
int ScaleLoneRookPawnsBlack(const TBoard& board) { return ScaleLoneRookPawns(board, BLACK); }

int TEvaluator::SelectScaleFactor(int strong) {
    const int weak = strong ^ 1;
    const TMaterialEntry& e = *CurrentMaterialEntry;
    int sf = e.ScalingFn[strong] ? e.ScalingFn[strong](*this) : NO_SCALE_ANSWER;
    if (sf == NO_SCALE_ANSWER) sf = e.ScaleFactor[strong];
    if (sf != NORMAL_SCALE) return sf;

    const int* npm = Position.NonPawnMaterial;
    const uint64_t strongPawns = PiecesOf(strong, PAWN);

    // Opposite-coloured bishops are drawish.
    const uint64_t wb = PiecesOf(WHITE, BISHOP), bb = PiecesOf(BLACK, BISHOP);
    if (PopCount(wb) == 1 && PopCount(bb) == 1 && ((wb & DARK_SQUARES) != 0) != ((bb & DARK_SQUARES) != 0)) {
        if (npm[WHITE] == NonPawnValue[BISHOP] && npm[BLACK] == NonPawnValue[BISHOP])
            return OppositeBishopsBase + OppositeBishopsPerPasser * PopCount(CurrentPawnEntry->Passed[strong]);
        return OppositeBishopsPiecesBase + OppositeBishopsPerPiece * PopCount(Position.Colors[strong]);
    }

    // Rook endings with few extra pawns all on one wing and the weak king guarding its pawns.
    if (npm[WHITE] == NonPawnValue[ROOK] && npm[BLACK] == NonPawnValue[ROOK] &&
        PopCount(strongPawns) - PopCount(PiecesOf(weak, PAWN)) <= 1 && strongPawns &&
        (!(strongPawns & KING_SIDE) || !(strongPawns & QUEEN_SIDE)) &&
        (PseudoAttacks[KING][Position.KingSq[weak]] & PiecesOf(weak, PAWN)))
        return RookEndingOneWing;

    // A lone queen against minor pieces.
    if (PopCount(Position.Pieces[QUEEN]) == 1) {
        const int side = PiecesOf(WHITE, QUEEN) ? BLACK : WHITE;
        return LoneQueenBase + LoneQueenPerMinor * PopCount((Position.Pieces[KNIGHT] | Position.Pieces[BISHOP]) &
                                                            Position.Colors[side]);
    }

    return std::min(NORMAL_SCALE, PawnCountBase + PawnCountStep * PopCount(strongPawns));
}

// The evaluators of the recognised endgames are kept as markers of those configurations; the
// driver scores these positions like any other material, so none of them is called.
int EvaluateKXK() { return 0; }
int EvaluateKBNK() { return 0; }
int EvaluateKNNK() { return 0; }
int EvaluateKPK() { return 0; }
int EvaluateKRKP() { return 0; }
int EvaluateKRKB() { return 0; }
int EvaluateKRKN() { return 0; }
int EvaluateKQKP() { return 0; }
int EvaluateKQKR() { return 0; }
int EvaluateKNNKP() { return 0; }
