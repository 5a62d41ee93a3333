// Colour symmetry: the mirrored position with colours and side to move swapped evaluates the
// same, apart from the two king-danger parts that are deliberately not mirrors of each other.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "EvalTestHelpers.h"
#include "TestData.h"
#include "eval/EvalTerms.h"
#include "eval/UnitEval.h"
#include "frontend/GameRecord.h"

namespace {

std::vector<std::string> FirstFieldsOfFile(const std::string& name, size_t limit) {
    std::vector<std::string> fens;
    std::ifstream in = OpenTestData(name);
    std::string line;
    while (fens.size() < limit && std::getline(in, line)) {
        const size_t cut = line.find(';');
        if (cut != std::string::npos) line = line.substr(0, cut);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        if (!line.empty()) fens.push_back(line);
    }
    return fens;
}

// Positions from random playouts of a fixed seed, to reach endgames and odd structures.
std::vector<std::string> Playouts(const std::vector<std::string>& starts, int plies, uint64_t seed) {
    std::vector<std::string> fens;
    uint64_t x = seed;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (const std::string& start : starts) {
        if (Game().ParseFen(start) != "") continue;
        for (int ply = 0; ply < plies; ++ply) {
            TMoveList list;
            const int n = Game().GenerateLegal(0, list);
            if (n == 0) break;
            const TMove m = EntryMove(list.Entries[next() % n]);
            TUndoInfo undo;
            Game().SaveState(undo);
            TCheckInfo ci;
            Game().InitCheckInfo(ci);
            Game().MakeMove(m, undo, Game().GivesCheck(m, ci));
            if (ply % 8 == 7) fens.push_back(Game().GetFen());
        }
    }
    return fens;
}

std::vector<std::string> SymmetryPositions() {
    std::vector<std::string> fens = FirstFieldsOfFile("perftsuite.epd", 200);
    const std::vector<std::string> openings = FirstFieldsOfFile("openings.fen", 200);
    fens.insert(fens.end(), openings.begin(), openings.end());
    const std::vector<std::string> starts(openings.begin(), openings.begin() + std::min<size_t>(40, openings.size()));
    const std::vector<std::string> played = Playouts(starts, 160, 0x9E3779B97F4A7C15ULL);
    fens.insert(fens.end(), played.begin(), played.end());
    return fens;
}

}  // namespace

TEST(EvalSymmetry, MirroredPositionsEvaluateTheSame) {
    const std::vector<std::string> fens = SymmetryPositions();
    ASSERT_GE(fens.size(), 300u);
    int compared = 0, asymmetric = 0;
    for (const std::string& fen : fens) {
        if (Game().ParseFen(fen) != "") continue;
        const std::string mirror = MirrorFen(fen);
        // With the two king-danger parts switched off the evaluation is an exact mirror.
        KingDangerAsymmetry = false;
        SetTestPosition(fen);
        const int plain = Game().Evaluate();
        SetTestPosition(mirror);
        const int plainMirror = Game().Evaluate();
        EXPECT_EQ(plain, plainMirror) << fen << "  /  " << mirror;
        KingDangerAsymmetry = true;

        // With them on, the two must still agree wherever neither part can apply.
        SetTestPosition(fen);
        const int real = Game().Evaluate();
        const bool active = Game().KingDangerAsymmetryActive();
        SetTestPosition(mirror);
        const int realMirror = Game().Evaluate();
        if (!active && !Game().KingDangerAsymmetryActive()) {
            EXPECT_EQ(real, realMirror) << fen << "  /  " << mirror;
            ++compared;
        } else {
            ++asymmetric;
        }
    }
    KingDangerAsymmetry = true;
    EXPECT_GT(compared, 100);
    EXPECT_GT(asymmetric, 0);
}
