// "torvex pgn2data --out FILE [--eval handmade|network] PGN...": training records from the games that match
// runners and testing frameworks write, whose move comments carry the mover's score and depth
// ({+0.35/12 0.201s}). Each quiet position (the side to move not in check, the move played neither a
// capture nor a promotion) whose move has a centipawn score becomes a record as self-play writes them: the
// score from the side to move's view turned back into internal units for that position (InternalScore,
// the inverse of the shown score), the game's result, the ply since the game's start. Mate scores,
// moves without a score (book moves) and games without a result are left out. The file's header names
// the PGN import as its source.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "tools/DataGen.h"

struct TPgnMove {
    std::string San;
    std::string Comment;  // the first comment after the move, without its braces
};

struct TPgnGame {
    std::string Fen;     // the FEN tag; empty for the start position
    std::string Result;  // the Result tag, or the movetext's result when there is no tag
    std::vector<TPgnMove> Moves;
};

// Reads the next game (tags and movetext; variations, NAGs and other comments skipped); false when the
// input holds no further game.
bool ReadPgnGame(std::istream& in, TPgnGame& game);

// The centipawns of a score comment ("+0.35/12 0.201s", "-1.20/8"); false for a mate ("+M5/20"), "book",
// "n/a" or any other comment.
bool CommentCentipawns(const std::string& comment, int32_t& centipawns);

// What a game gave: records appended to `out`; false with the reason when a move is not legal or the
// start position is no position (nothing is appended then).
struct TPgnCounts {
    uint64_t Records = 0;
    uint64_t Unscored = 0;  // moves without a centipawn score (book moves, mates, none)
    uint64_t NotQuiet = 0;  // in check, a capture or a promotion
};
bool GameRecords(const TPgnGame& game, std::vector<TDataRecord>& out, TPgnCounts& counts, std::string& error);

// Returns the process exit code.
int RunPgnToData(int argc, char** argv);
