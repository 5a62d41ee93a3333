// The piece-square tuner: its reading and writing of psq_values.txt and its model of the evaluation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSetup.h"
#include "eval/UnitEval.h"
#include "frontend/GameRecord.h"
#include "tools/Tuner.h"

namespace {

namespace fs = std::filesystem;

// Checks the tuner's table of piece-square values from three sides: its text form, its slot
// numbering and its use in the evaluation model. The text is read into a TPsqSource, whose entries
// are indexed by slot and then by one of two values. PsqSlot maps a piece and square to that slot,
// and the model test passes the same entries to ModelScore as parameters. ReadPsqSource returns an
// empty string on success, which the tests require before using the table.
const std::string PSQ_SOURCE = std::string(TORVEX_SOURCE_DIR) + "/resources/psq_values.txt";

class Tuner : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { InitEngineForTests(); }
    void TearDown() override { SetupPosition(StartFen, false); }
};

// Compares both values of every slot exactly; Material is not compared.
bool SameEntries(const TPsqSource& a, const TPsqSource& b) {
    for (int s = 0; s < PSQ_SLOTS; ++s)
        if (a.Entry[s][0] != b.Entry[s][0] || a.Entry[s][1] != b.Entry[s][1]) return false;
    return true;
}

TEST_F(Tuner, TheSourceTextIsTheBuiltInTableAndSurvivesBeingWritten) {
    TPsqSource source;
    ASSERT_EQ(ReadPsqSource(PSQ_SOURCE, source), "");
    EXPECT_EQ(source.Material[KNIGHT][0], 781);
    EXPECT_EQ(source.Material[PAWN][1], 206);
    // The built-in entries go into a copy, so the values read from the text remain for the
    // comparison.
    TPsqSource builtIn = source;
    BuiltInPsqEntries(builtIn);
    EXPECT_TRUE(SameEntries(source, builtIn));

    const fs::path path = fs::temp_directory_path() / ("torvex_psq_" + std::to_string(getpid()) + ".txt");
    // Square 28 is 3 * 8 + 4, the e-file on the fourth rank. Changing one value of each pair shows
    // that the writer uses the entries it is given.
    source.Entry[PsqSlot(KNIGHT, 28)][0] += 7;  // e4, which the text lists as d4
    source.Entry[PsqSlot(PAWN, 52)][1] -= 3;    // e7
    {
        // The inner block closes the stream, which flushes the text before it is read back.
        std::ofstream out(path);
        out << PsqSourceText(source, {"a header line"});
    }
    TPsqSource back;
    ASSERT_EQ(ReadPsqSource(path.string(), back), "");
    EXPECT_TRUE(SameEntries(source, back));
    fs::remove(path);
}

TEST_F(Tuner, SlotsFoldTheFilesOfPiecesButNotOfPawns) {
    EXPECT_EQ(PsqSlot(KNIGHT, 0), PsqSlot(KNIGHT, 7));
    EXPECT_EQ(PsqSlot(KING, 6), PsqSlot(KING, 1));
    EXPECT_NE(PsqSlot(PAWN, 8), PsqSlot(PAWN, 15));
    // Pawns never stand on the first or last rank, so those squares have no slot and give -1.
    // Callers must test for that before indexing.
    EXPECT_EQ(PsqSlot(PAWN, 3), -1);
    EXPECT_EQ(PsqSlot(PAWN, 60), -1);
    std::vector<bool> used(PSQ_SLOTS, false);
    for (int t = PAWN; t <= KING; ++t)
        for (int sq = 0; sq < 64; ++sq)
            if (PsqSlot(t, sq) >= 0) used[PsqSlot(t, sq)] = true;
    // The count matches only if every slot is reached from at least one piece and square.
    EXPECT_EQ(std::count(used.begin(), used.end(), true), PSQ_SLOTS);
}

TEST_F(Tuner, TheModelIsTheEvaluationUpToItsRounding) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
        "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
        "2rr2k1/1p3ppp/p1n1p3/q2pP3/3P4/P1PB1N2/5PPP/R2QR1K1 w - - 0 18",
        "8/2p5/8/2kPKp1p/2p4P/2P5/3P4/8 w - - 0 1",
        "8/5pk1/6p1/3R4/7P/6P1/r4PK1/8 b - - 37 40",  // damped by the fifty-move count
        "6k1/6p1/P6p/r1N5/5p2/7P/1b3PP1/4R1K1 w - - 0 1",
        "4k3/8/8/8/8/8/8/3QK3 b - - 0 1",  // far ahead: the lazy exit
        "8/8/4k3/3p4/2pP1p2/2P2P2/4K3/8 w - - 0 1",
    };
    TPsqSource source;
    ASSERT_EQ(ReadPsqSource(PSQ_SOURCE, source), "");
    double params[PSQ_SLOTS][2];
    for (int s = 0; s < PSQ_SLOTS; ++s)
        for (int h = 0; h < 2; ++h) params[s][h] = source.Entry[s][h];
    for (const char* fen : fens) {
        ASSERT_TRUE(SetupPosition(fen, false)) << fen;
        // Evaluate answers for the side to move, while the model is compared from White's view: 40
        // with Black to move becomes -40.
        const int white = Game().Position.SideToMove == WHITE ? Game().Evaluate() : -Game().Evaluate();
        // Both vectors start empty for each position, so index 0 and the start of the features
        // belong to this one.
        std::vector<TTunePosition> positions;
        std::vector<TTuneFeature> features;
        ASSERT_TRUE(AddTunePosition(EncodePosition(), positions, features)) << fen;
        // Cutting to a multiple of 16 loses less than 16, as when 47 becomes 32, and cutting to an
        // integer loses less than 1. Together they stay under the 17 allowed below.
        const double model = ModelScore(positions[0], features.data(), params);
        // the evaluation truncates the blend to a multiple of 16 and the damped value to an integer
        EXPECT_NEAR(model, white, 17.0) << fen;
    }
}

}  // namespace
