// Small helpers shared by the evaluation tests: setting positions and mirroring them.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"

// Sets a position and fails the test if the FEN is refused.
inline void SetTestPosition(const std::string& fen) { ASSERT_EQ(Game().ParseFen(fen), "") << fen; }

// The same position with the board flipped top to bottom, colours and side to move swapped.
inline std::string MirrorFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string board, side, castling = "-", ep = "-", rule50 = "0", moves = "1";
    in >> board >> side >> castling >> ep >> rule50 >> moves;
    std::string ranks[8];
    int r = 0;
    for (char ch : board) {
        if (ch == '/') {
            ++r;
            continue;
        }
        ranks[r] +=
            std::isalpha(static_cast<unsigned char>(ch))
                ? static_cast<char>(std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch) : std::toupper(ch))
                : ch;
    }
    std::string out;
    for (int i = 7; i >= 0; --i) {
        out += ranks[i];
        if (i) out += '/';
    }
    std::string c;
    for (char ch : std::string("KQkq"))
        for (char have : castling)
            if (have == (std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch) : std::toupper(ch))) c += ch;
    if (c.empty()) c.push_back('-');
    if (ep != "-" && ep.size() == 2) ep[1] = static_cast<char>('1' + ('8' - ep[1]));
    out += side == "w" ? " b " : " w ";
    out += c;
    out += ' ';
    out += ep;
    out += ' ';
    out += rule50;
    out += ' ';
    out += moves;
    return out;
}
