// What a person sees at the console: the board with its statistics, the logo and the legal-move listing.
#include <string>

#include "board/UnitMoves.h"
#include "eval/UnitEval.h"
#include "frontend/GameRecord.h"
#include "frontend/Notation.h"
#include "frontend/UnitOutput.h"
#include "platform/Console.h"
#include "search/UnitHash.h"

namespace {

// Board glyphs by piece code: white pawn..king at 1..6, black pawn..king at 9..14.
const char* const GLYPHS[16] = {
    " ", "\u2659", "\u2658", "\u2657", "\u2656", "\u2655", "\u2654", " ",
    " ", "\u265F", "\u265E", "\u265D", "\u265C", "\u265B", "\u265A", " ",
};

// In both attribute bytes the high four bits give the background and the low four the text colour,
// so the two kinds of square share black glyphs and differ only in background.
constexpr int LIGHT_SQUARE = 0x70;  // black on grey
constexpr int DARK_SQUARE = 0xC0;   // black on bright red

// The size must match the number of lines: a longer list does not compile, while a shorter one
// leaves null pointers at the end that PrintLogo would pass to ConsoleWriteLine.
const char* const LOGO[19] = {
    "+-------------------------------------------------------------------+",
    "|                                                                   |",
    "| ##########   ######   ########   ##      ## ########## ##      ## |",
    "| ##########   ######   ########   ##      ## ########## ##      ## |",
    "|     ##     ##      ## ##      ## ##      ## ##         ##      ## |",
    "|     ##     ##      ## ##      ## ##      ## ##         ##      ## |",
    "|     ##     ##      ## ##      ## ##      ## ##           ##  ##   |",
    "|     ##     ##      ## ##      ## ##      ## ##           ##  ##   |",
    "|     ##     ##      ## ########   ##      ## ########       ##     |",
    "|     ##     ##      ## ########   ##      ## ########       ##     |",
    "|     ##     ##      ## ##  ##     ##      ## ##           ##  ##   |",
    "|     ##     ##      ## ##  ##     ##      ## ##           ##  ##   |",
    "|     ##     ##      ## ##    ##     ##  ##   ##         ##      ## |",
    "|     ##     ##      ## ##    ##     ##  ##   ##         ##      ## |",
    "|     ##       ######   ##      ##     ##     ########## ##      ## |",
    "|     ##       ######   ##      ##     ##     ########## ##      ## |",
    "|                                                                   |",
    "|                    a UCI chess engine in C++20                    |",
    "+-------------------------------------------------------------------+",
};

// Per mille to per cent, rounded to the nearest integer with halves to the even neighbour.
int PerMilleToPercent(int perMille) {
    // 126 gives 13; 125 stays at 12 because 12 is even, while 135 goes from 13 up to 14. The input
    // is expected to be non-negative, since a negative remainder never rounds.
    int q = perMille / 10;
    const int r = perMille % 10;
    if (r > 5 || (r == 5 && (q & 1))) ++q;
    return q;
}

}  // namespace

void ShowBoard() {
    // Ranks run downwards because the console prints from the top, which puts White's first rank
    // at the bottom.
    for (int rank = 7; rank >= 0; --rank) {
        for (int file = 0; file < 8; ++file) {
            const int row = 7 - rank;
            // Row counts from the top, so a8 (0 + 0) and h1 (7 + 7) are both even and come out
            // light.
            SetTextAttribute((row + file) % 2 == 0 ? LIGHT_SQUARE : DARK_SQUARE);
            const int code = Game().Position.Board[rank * 8 + file];
            ConsoleWrite(std::string(GLYPHS[code & 15]) + " ");
            // Reset after each square, so that the line break is not written with a square's
            // background.
            SetColour(5);
        }
        ConsoleWrite("\r\n");
    }
    WriteLine("Stats\r\nPly " + std::to_string(Game().Position.GamePly) + "\r\nStatic Eval " +
              std::to_string(Game().Evaluate()) + " cp\r\nHash " + std::to_string(HASH_SIZE) + " MB\r\nHash Full " +
              std::to_string(PerMilleToPercent(HashFull())) + "%");
}

void PrintLogo() {
    SetColour(0);
    ConsoleWriteLine();
    for (const char* line : LOGO) ConsoleWriteLine(line);
    SetColour(5);
    ConsoleWriteLine();
    ConsoleWriteLine();
    ConsoleWriteLine(BannerText());
    ConsoleWriteLine();
    ConsoleWriteLine("Written by the Torvex developers, with thanks to everyone who shares chess programming ideas.");
    ConsoleWriteLine();
    ConsoleWriteLine("Please report problems to torvex-bugs@example.org");
    ConsoleWriteLine();
}

// Ranks the legal moves by the static evaluation right after each one, without any search.
void ListLegalMoves() {
    WriteLine("Legal moves:");
    TMoveList list;
    const int n = Game().GenerateLegal(0, list);
    if (n == 0) {
        WriteLine("No moves");
        return;
    }
    // Computed once, which is enough because each pass of the loop takes its move back and so
    // returns to this same position.
    TCheckInfo ci;
    Game().InitCheckInfo(ci);
    int32_t scores[MAX_MOVES];
    TMove moves[MAX_MOVES];
    for (int i = 0; i < n; ++i) {
        const TMove move = EntryMove(list.Entries[i]);
        TUndoInfo undo;
        // The undo record is filled in before the move is made, and the same record must go to
        // UnmakeMove.
        Game().SaveState(undo);
        Game().MakeMove(move, undo, Game().GivesCheck(move, ci));
        // After the move the opponent is to move, so the sign is turned: an evaluation of -35 for
        // them is listed as 35 for the mover. It has to be read before the move is taken back.
        const int32_t score = -Game().Evaluate();
        Game().UnmakeMove(move, undo);
        // Stable insertion: a move goes behind every move with an equal or higher score.
        int j = i;
        // With 30 and 10 in place, a new 20 shifts the 10 and lands between them; a new 30 stops
        // behind the old one because the comparison is strict.
        while (j > 0 && scores[j - 1] < score) {
            scores[j] = scores[j - 1];
            moves[j] = moves[j - 1];
            --j;
        }
        scores[j] = score;
        moves[j] = move;
    }
    // The list is rebuilt in sorted order so that san[i] belongs to moves[i]. MovesToSan needs all
    // the moves at once, since it compares them to decide which need their origin square named.
    TMoveList sorted;
    for (int i = 0; i < n; ++i) sorted.Entries[i] = MakeEntry(moves[i], scores[i]);
    std::string san[MAX_MOVES];
    MovesToSan(sorted, n, san);
    for (int i = 0; i < n; ++i)
        WriteLine(std::to_string(i + 1) + ". " + MoveToCoordinate(moves[i]) + " " + san[i] + " " +
                  std::to_string(scores[i]));
}
