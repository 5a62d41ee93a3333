// FEN: setting up the position from a text and writing it back.
#include <climits>

#include "board/BoardChanges.h"
#include "board/HashKeys.h"
#include "board/MovesInternal.h"
#include "platform/Console.h"

namespace {

// No accepted position may have more pseudo-legal moves for either side than this, so that every
// node's captures and quiets fit one move list with room to spare.
constexpr int MAX_POSITION_MOVES = 240;

// Integer text as a FEN counter: a decimal number with an optional sign that fits 32 bits.
bool ParseCounter(const std::string& text, long long& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        if (v > INT_MAX + 1LL) return false;
    }
    if (negative) v = -v;
    if (v > INT_MAX || v < INT_MIN) return false;
    value = v;
    return true;
}

// Largest counter value taken from a FEN, so that counting moves on from it cannot overflow.
constexpr long long MAX_FEN_COUNTER = 1000000000;

}  // namespace

// Whether the (at most two) checks on the side to move could have come from one move of the opponent: one
// move checks with the piece that moved and a slider it uncovers, never from both sides of the king along
// one line; after a double step the check comes from that pawn or through the square it left.
bool TBoard::ChecksArePossible() const {
    const TPosition& p = Position;
    const int us = p.SideToMove, them = us ^ 1, king = p.KingSq[us];
    const uint64_t checkers = p.Checkers;
    const int count = PopCount(checkers);
    if (count == 0) return true;
    if (p.EpSquare != NO_SQUARE) {
        if (count > 1) return false;
        const int pawnSq = p.EpSquare - PawnPush[us];
        if (checkers == Bit(pawnSq)) return true;
        const int origin = p.EpSquare + PawnPush[us];
        const uint64_t before = (p.Occupied & ~Bit(pawnSq)) | Bit(origin);
        return (Attackers(king, before) & p.Colors[them]) == 0;
    }
    if (count == 2) {
        const int a = Lsb(checkers), b = Msb(checkers);
        const uint64_t sliders = p.Pieces[BISHOP] | p.Pieces[ROOK] | p.Pieces[QUEEN];
        if ((checkers & sliders) == 0) return false;  // an uncovered check comes from a slider
        if (BetweenBB[a][b] & Bit(king)) return false;
    }
    return true;
}

namespace {

// The first-rank square of a colour on a file.
inline int BackRankSquare(int colour, int file) { return (colour == WHITE ? 0 : 56) + file; }

// The castling field: K, Q, k, q name the outermost rook on that side of the king; in Chess960 a file
// letter (upper case for White) names the rook on that file. Standard rules want the king on e1 or e8
// and the rook in the corner. Sets Castling and each right's rook square; returns "" or the reason.
std::string ReadCastling(TPosition& p, const std::string& field, int rookSq[4]) {
    int file[4] = {-1, -1, -1, -1};  // -1: the outermost rook
    for (char ch : field) {
        const int colour = ch >= 'a' ? BLACK : WHITE;
        const char letter = static_cast<char>(ch - (colour == BLACK ? 'a' - 'A' : 0));
        int side = 0, rookFile = -1;
        if (letter == 'K' || letter == 'Q') side = letter == 'K' ? 0 : 1;
        else if (Chess960 && letter >= 'A' && letter <= 'H') rookFile = letter - 'A';
        else return "Illegal castling rights";
        if (rookFile >= 0) side = rookFile > FileOf(p.KingSq[colour]) ? 0 : 1;
        const int right = 2 * colour + side;
        if (p.Castling & (1 << right)) return "Illegal castling rights";
        p.Castling |= 1 << right;
        file[right] = rookFile;
    }
    for (int right = 0; right < 4; ++right) {
        rookSq[right] = NO_SQUARE;
        if (!(p.Castling & (1 << right))) continue;
        const int colour = right / 2, step = right % 2 == 0 ? -1 : 1, rook = ROOK + 8 * colour;
        const int king = p.KingSq[colour];
        int sq = NO_SQUARE;
        if (king == BackRankSquare(colour, FileOf(king))) {
            if (file[right] >= 0) {
                if (p.Board[BackRankSquare(colour, file[right])] == rook) sq = BackRankSquare(colour, file[right]);
            } else {
                for (int f = step < 0 ? 7 : 0; f != FileOf(king) && sq == NO_SQUARE; f += step)
                    if (p.Board[BackRankSquare(colour, f)] == rook) sq = BackRankSquare(colour, f);
            }
        }
        if (!Chess960 && (FileOf(king) != 4 || sq != BackRankSquare(colour, step < 0 ? 7 : 0))) sq = NO_SQUARE;
        if (sq == NO_SQUARE) return "Illegal King or Rook positions according to castling rights";
        rookSq[right] = sq;
    }
    return "";
}

}  // namespace

// Paths, moves and the rights each square takes away, for the rights just read.
void TBoard::SetUpCastlingRules(const int rookSq[4]) {
    TPosition& p = Position;
    TCastlingRules& r = p.CastlingRules;
    for (int sq = 0; sq < 64; ++sq) r.RightsMask[sq] = 15;
    for (int right = 0; right < 4; ++right) {
        r.RookSq[right] = rookSq[right];
        r.Empty[right] = r.KingPasses[right] = 0;
        r.Move[right] = NO_MOVE;
        if (!(p.Castling & (1 << right))) continue;
        const int colour = right / 2, kingSide = right % 2 == 0;
        const int kingFrom = p.KingSq[colour], rookFrom = rookSq[right];
        const int kingTo = BackRankSquare(colour, kingSide ? 6 : 2);
        const int rookTo = BackRankSquare(colour, kingSide ? 5 : 3);
        r.Empty[right] = (BetweenBB[kingFrom][kingTo] | Bit(kingTo) | BetweenBB[rookFrom][rookTo] | Bit(rookTo)) &
                         ~(Bit(kingFrom) | Bit(rookFrom));
        r.KingPasses[right] = BetweenBB[kingFrom][kingTo];
        r.Move[right] = MakeMoveCode(kingFrom, Chess960 ? rookFrom : kingTo);
        r.RightsMask[kingFrom] &= static_cast<uint8_t>(~CastlingMaskOf(colour));
        r.RightsMask[rookFrom] &= static_cast<uint8_t>(~(1 << right));
    }
}

// The FEN letter of a castling right: X-FEN names the rook by its file only when another rook of its
// colour stands further out on the same side.
char TBoard::CastlingLetter(int right) const {
    const int colour = right / 2, step = right % 2 == 0 ? 1 : -1, rook = ROOK + 8 * colour;
    const int sq = Position.CastlingRules.RookSq[right];
    char letter = step > 0 ? 'K' : 'Q';
    for (int f = FileOf(sq) + step; f >= 0 && f < 8; f += step)
        if (Position.Board[BackRankSquare(colour, f)] == rook) letter = static_cast<char>('A' + FileOf(sq));
    return colour == BLACK ? static_cast<char>(letter + ('a' - 'A')) : letter;
}

std::string TBoard::ParseFen(const std::string& fen) {
    TPosition& p = Position;
    p = TPosition{};
    ResetBoardChanges(BoardChanges);
    p.KingSq[WHITE] = p.KingSq[BLACK] = NO_SQUARE;
    p.EpSquare = NO_SQUARE;
    p.GamePly = 1;

    std::string rest = fen;
    std::string board = NextToken(rest, ' ');
    std::string expanded;
    for (char ch : board) {
        if (ch >= '1' && ch <= '8') expanded.append(static_cast<size_t>(ch - '0'), ' ');
        else expanded.push_back(ch);
    }
    for (int pos = 9; pos <= 63; pos += 9)
        if (static_cast<int>(expanded.size()) < pos || expanded[pos - 1] != '/') return "Illegal board definition";
    std::string squares;
    for (char ch : expanded)
        if (ch != '/') squares.push_back(ch);
    if (squares.size() != 64) return "Illegal board definition";

    for (int l = 0; l < 64; ++l) {
        const char ch = squares[l];
        if (ch == ' ') continue;
        const int sq = (7 - l / 8) * 8 + l % 8;
        const int code = PieceFromChar(ch);
        if (code == 0) return std::string("Illegal character \"") + ch + "\" in board definition";
        const int colour = ColorOf(code), type = TypeOf(code);
        p.Board[sq] = code;
        p.Colors[colour] |= Bit(sq);
        if (type == KING) {
            if (p.KingSq[colour] != NO_SQUARE) return "Too many Kings";
            p.KingSq[colour] = sq;
        } else {
            p.Pieces[type] |= Bit(sq);
        }
    }
    p.Occupied = p.Colors[WHITE] | p.Colors[BLACK];
    if (p.KingSq[WHITE] == NO_SQUARE || p.KingSq[BLACK] == NO_SQUARE) return "Illegal number of Kings";
    if (Distance[p.KingSq[WHITE]][p.KingSq[BLACK]] <= 1) return "Kings are too close";
    if (PopCount(PiecesOf(WHITE, PAWN)) > 8 || PopCount(PiecesOf(BLACK, PAWN)) > 8) return "Too many pawns";
    if (PopCount(p.Colors[WHITE]) > 16) return "Too many white pieces";
    if (PopCount(p.Colors[BLACK]) > 16) return "Too many black pieces";
    if (p.Pieces[PAWN] & (RANK_1_BB | RANK_8_BB)) return "Pawns on first or eighth rank";
    // Every piece beyond the initial set must stand for a missing pawn. This keeps each count within
    // the material keys (at most 10 of a kind) and the material sums far inside 16 bits.
    for (int c = 0; c < 2; ++c) {
        int extra = 0;
        static const int Initial[6] = {0, 8, 2, 2, 2, 1};
        for (int t = KNIGHT; t <= QUEEN; ++t) {
            int count = PopCount(PiecesOf(c, t));
            if (count > Initial[t]) extra += count - Initial[t];
        }
        if (extra > 8 - PopCount(PiecesOf(c, PAWN))) return "Too many promoted pieces";
    }

    std::string side = NextToken(rest, ' ');
    if (side == "w") p.SideToMove = WHITE;
    else if (side == "b") p.SideToMove = BLACK;
    else return "Illegal side to move";
    const int us = p.SideToMove, them = us ^ 1;

    p.Checkers = Attackers(p.KingSq[us], p.Occupied) & p.Colors[them];
    if (Attackers(p.KingSq[them], p.Occupied) & p.Colors[us]) return "Side not to move is in check";

    std::string castling = NextToken(rest, ' ');
    int rookSq[4] = {NO_SQUARE, NO_SQUARE, NO_SQUARE, NO_SQUARE};
    if (castling != "-") {
        if (castling.empty()) return "Illegal castling rights";
        const std::string message = ReadCastling(p, castling, rookSq);
        if (!message.empty()) return message;
    }
    SetUpCastlingRules(rookSq);

    const int ep = ParseSquare(NextToken(rest, ' '));
    if (ep != NO_SQUARE) {
        // the skipped square: empty, on the third rank of the side that just moved, with its pawn ahead
        const int pawnSq = ep - PawnPush[us];
        const int pawnCode = them == WHITE ? PAWN : PAWN + 8;
        if (RelativeRank(us, ep) != 5 || p.Board[ep] != 0 || p.Board[pawnSq] != pawnCode)
            return "Illegal en passant square";
        p.EpSquare = ep;
    }
    if (PopCount(p.Checkers) > 2) return "Too many checkers";
    if (!ChecksArePossible()) return "Impossible check";

    std::string halfMoves = NextToken(rest, ' ');
    if (!halfMoves.empty() && halfMoves != "-") {
        long long v = 1;
        if (!ParseCounter(halfMoves, v)) v = 1;
        if (v < 0) v = 0;
        if (v > MAX_FEN_COUNTER) v = MAX_FEN_COUNTER;
        p.Rule50 = static_cast<int32_t>(v);
    }
    std::string fullMoves = NextToken(rest, ' ');
    if (!fullMoves.empty() && fullMoves != "-") {
        long long v = 1;
        if (!ParseCounter(fullMoves, v)) v = 1;
        if (v < 0) v = 0;
        if (v > MAX_FEN_COUNTER) v = MAX_FEN_COUNTER;
        p.GamePly = static_cast<int32_t>(2 * v + (us == BLACK ? 1 : 0));
    }

    if (CountPseudoLegal(WHITE) > MAX_POSITION_MOVES || CountPseudoLegal(BLACK) > MAX_POSITION_MOVES)
        return "Too many moves";

    for (uint64_t b = p.Occupied; b; b &= b - 1) {
        int sq = Lsb(b);
        int code = p.Board[sq];
        p.Key ^= PieceKeys[ColorOf(code)][TypeOf(code)][sq];
        if (TypeOf(code) == PAWN) p.PawnKey ^= PieceKeys[ColorOf(code)][PAWN][sq];
    }
    if (p.EpSquare != NO_SQUARE) p.Key ^= EpKeys[p.EpSquare];
    p.Key ^= CastlingKeys[p.Castling];
    if (us == BLACK) p.Key ^= SideKey;
    for (int c = 0; c < 2; ++c)
        for (int t = PAWN; t <= QUEEN; ++t) p.MaterialKey ^= MaterialKeys[c][t][PopCount(PiecesOf(c, t))];
    p.NonPawnMaterial[WHITE] = NonPawnMaterialOf(WHITE);
    p.NonPawnMaterial[BLACK] = NonPawnMaterialOf(BLACK);
    ComputePsqSums(p.PsqMg, p.PsqEg);
    p.PliesFromNull = p.Rule50;

    return std::string();
}

bool TBoard::SetFen(const std::string& fen, bool verbose) {
    if (Trim(fen).empty()) return false;
    std::string message = ParseFen(fen);
    if (message.empty()) return true;
    if (verbose) WriteLine(Printable("info setboard error " + message + " in FEN " + fen));
    ParseFen(StartFen);
    return false;
}

std::string TBoard::GetFen() const {
    const TPosition& p = Position;
    std::string text;
    for (int rank = 7; rank >= 0; --rank) {
        int blanks = 0;
        for (int file = 0; file < 8; ++file) {
            int code = p.Board[rank * 8 + file];
            if (code == 0) {
                ++blanks;
                continue;
            }
            if (blanks) text.push_back(static_cast<char>('0' + blanks));
            blanks = 0;
            text.push_back(PIECE_CHARS[code]);
        }
        if (blanks) text.push_back(static_cast<char>('0' + blanks));
        if (rank > 0) text.push_back('/');
    }
    text += p.SideToMove == WHITE ? " w " : " b ";
    for (int right = 0; right < 4; ++right)
        if (p.Castling & (1 << right)) text.push_back(CastlingLetter(right));
    if (text.back() == ' ') text.push_back('-');
    text.push_back(' ');
    text += p.EpSquare == NO_SQUARE ? std::string("-") : SquareName(p.EpSquare);
    text.push_back(' ');
    text += std::to_string(p.Rule50);
    text += " 0";
    return text;
}
