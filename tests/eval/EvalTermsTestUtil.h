// Helpers for the tests of the evaluation terms: set up a position and build its attack maps.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>

#include "board/UnitMoves.h"
#include "eval/EvalTerms.h"
#include "eval/UnitPawns.h"

// A packed score as a comparable (midgame, endgame) pair.
inline std::pair<int, int> Halves(TScore s) { return {ScoreMg(s), ScoreEg(s)}; }

// The per-colour results of the four piece functions, as the driver sees them.
struct TPieceTerms {
    TScorePair Knights, Bishops, Rooks, Queens;
};

// Sets up fen, probes the pawn entry and runs the attack-map and piece functions in driver order.
inline TPieceTerms PrepareTerms(const std::string& fen) {
    if (!SetFen(fen, false)) ADD_FAILURE() << "position refused: " << fen;
    ProbePawns();
    PrepareEvalState();
    TPieceTerms t;
    t.Knights = EvaluateKnights();
    t.Bishops = EvaluateBishops();
    t.Rooks = EvaluateRooks();
    t.Queens = EvaluateQueens();
    return t;
}

// The same position seen from the other side: ranks mirrored, colours and side to move swapped.
inline std::string MirrorFen(const std::string& fen) {
    std::string fields[6];
    int n = 0;
    for (size_t i = 0; i < fen.size() && n < 6; i++) {
        if (fen[i] == ' ') {
            if (!fields[n].empty()) n++;
            continue;
        }
        fields[n] += fen[i];
    }
    std::string ranks[8];
    int r = 0;
    for (char ch : fields[0]) {
        if (ch == '/') {
            r++;
            continue;
        }
        if (r < 8) ranks[r] += std::isalpha(static_cast<unsigned char>(ch))
                                   ? static_cast<char>(std::islower(static_cast<unsigned char>(ch)) ? std::toupper(ch)
                                                                                                   : std::tolower(ch))
                                   : ch;
    }
    std::string out;
    for (int i = 7; i >= 0; i--) out += ranks[i] + (i ? "/" : "");
    out += fields[1] == "b" ? " w " : " b ";
    std::string castling;
    for (char ch : fields[2]) castling += ch == '-' ? ch : static_cast<char>(std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch) : std::toupper(ch));
    // Castling letters keep the usual order: white's first.
    std::string ordered;
    for (char want : std::string("KQkq"))
        if (castling.find(want) != std::string::npos) ordered += want;
    out += ordered.empty() ? "-" : ordered;
    std::string ep = fields[3].empty() ? "-" : fields[3];
    if (ep.size() == 2) ep[1] = static_cast<char>('1' + ('8' - ep[1]));
    out += " " + ep + " " + (fields[4].empty() ? "0" : fields[4]) + " " + (fields[5].empty() ? "1" : fields[5]);
    return out;
}
