// Move notation: coordinate text and standard algebraic notation, and reading a move into the game.
#include "frontend/Notation.h"

#include <cctype>

#include "board/UnitMoves.h"
#include "core/Global_Functions.h"
#include "frontend/GameRecord.h"
#include "frontend/Text.h"
#include "search/SearchWorker.h"
#include "search/UnitSearch.h"

namespace {

// The working record of one move while its SAN is built.
struct _sat {
    char xpiece;
    std::string xfrom;
    std::string xto;
    std::string xmove;
};

}  // namespace

std::string MoveToCoordinate(TMove move) {
    std::string text = SquareName(MoveFrom(move)) + SquareName(MoveTo(move));
    if (MovePromotion(move) != 0) text += PIECE_CHARS[MovePromotion(move)];
    return text;
}

std::string MoveToUci(TMove move) { return LowerAscii(MoveToCoordinate(move)); }

std::string PvToText(TBoard& board, const TPv& line) {
    if (line.Length <= 0 || line.Moves[1] == 0) return std::string();
    TMoveList list;
    const int n = board.GenerateLegal(0, list);
    const TMove wanted = line.Moves[1] & 0xFFFFu;
    for (int i = 0; i < n; i++) {
        const TMove m = EntryMove(list.Entries[i]);
        if (m != wanted) continue;
        TPv rest;
        rest.Length = std::min(line.Length, MAX_PV) - 1;
        for (int k = 1; k <= rest.Length; k++) rest.Moves[k] = line.Moves[k + 1];
        TCheckInfo ci;
        board.InitCheckInfo(ci);
        TUndoInfo undo;
        board.SaveState(undo);
        board.MakeMove(m, undo, board.GivesCheck(m, ci));
        std::string text = MoveToUci(m) + " " + PvToText(board, rest);
        board.UnmakeMove(m, undo);
        return text;
    }
    return std::string();
}

void MovesToSan(const TMoveList& moves, int n, std::string texts[]) {
    if (n <= 0) return;
    if (n > MAX_MOVES) n = MAX_MOVES;
    static _sat sat[MAX_MOVES];

    for (int i = 0; i < n; i++) {
        const TMove move = EntryMove(moves.Entries[i]);
        _sat& s = sat[i];
        s.xfrom = SquareName(MoveFrom(move));
        s.xto = SquareName(MoveTo(move));
        const int from = MoveFrom(move), to = MoveTo(move), piece = Game().Position.Board[from];
        s.xpiece = PIECE_CHARS[piece & 15];

        if (TypeOf(piece) == KING && Game().IsCastling(ColorOf(piece), from, to)) {
            s.xmove = to > from ? "O-O" : "O-O-O";
            s.xpiece = 'O';
        } else {
            s.xpiece = static_cast<char>(std::toupper(static_cast<unsigned char>(s.xpiece)));
            s.xmove = s.xto;
            if (IsCaptureMove(move)) s.xmove = "x" + s.xmove;
            if (s.xpiece == 'P') {
                // a pawn capture names the file it came from; a push is the bare square
                if (IsCaptureMove(move)) s.xmove = s.xfrom[0] + s.xmove;
            } else {
                s.xmove = s.xpiece + s.xmove;
            }
            const std::string coordinate = MoveToCoordinate(move);
            if (coordinate.size() == 5) {
                s.xmove += '=';
                s.xmove += static_cast<char>(std::toupper(static_cast<unsigned char>(coordinate[4])));
            }
        }

        // A check is marked "+", a mate "#"; the flag true makes MakeMove compute the checkers itself.
        TUndoInfo undo;
        Game().SaveState(undo);
        Game().MakeMove(move, undo, true);
        if (Game().Position.Checkers != 0) {
            TMoveList replies;
            s.xmove += Game().GenerateLegal(0, replies) > 0 ? "+" : "#";
        }
        Game().UnmakeMove(move, undo);
    }

    // Pieces other than pawns and kings name their origin when another piece of the same kind reaches
    // the same square: the file if that tells them apart, else the rank, else the whole square.
    for (int i = 0; i < n; i++) {
        _sat& s = sat[i];
        if (s.xpiece != 'B' && s.xpiece != 'N' && s.xpiece != 'Q' && s.xpiece != 'R') continue;
        bool rival = false, fileUnique = true, rankUnique = true;
        for (int k = 0; k < n; k++) {
            if (k == i || sat[k].xpiece != s.xpiece || sat[k].xto != s.xto) continue;
            rival = true;
            if (sat[k].xfrom[0] == s.xfrom[0]) fileUnique = false;
            if (sat[k].xfrom[1] == s.xfrom[1]) rankUnique = false;
        }
        if (!rival) continue;
        if (!fileUnique && !rankUnique) s.xmove.insert(1, s.xfrom);
        else if (fileUnique) s.xmove.insert(1, 1, s.xfrom[0]);
        else s.xmove.insert(1, 1, s.xfrom[1]);
    }

    for (int i = 0; i < n; i++) texts[i] = sat[i].xmove;
}

bool ReadMove(const std::string& text) {
    TMoveList moves;
    const int n = Game().GenerateLegal(0, moves);
    if (n <= 0) return false;

    static std::string san[MAX_MOVES];
    MovesToSan(moves, n, san);

    int match = -1;
    for (int i = 0; i < n; i++)
        if (san[i] == text || MoveToCoordinate(EntryMove(moves.Entries[i])) == text) match = i;
    if (match < 0) {
        // interfaces send e7e8q for e7e8Q; people type nf3 for Nf3
        const std::string lower = LowerAscii(text);
        for (int i = 0; i < n; i++)
            if (LowerAscii(san[i]) == lower || LowerAscii(MoveToCoordinate(EntryMove(moves.Entries[i]))) == lower)
                match = i;
    }
    if (match < 0) return false;

    const TMove move = EntryMove(moves.Entries[match]);
    TUndoInfo undo;
    MakeGameMove(move, undo);
    AppendGameRecord(move, undo);
    return true;
}
