// The network evaluation: accumulators kept through make/unmake and null moves equal a fresh build,
// the portable and vector paths agree, colour symmetry, and loading refuses bad files and keeps the
// network in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/BoardChanges.h"
#include "board/UnitMoves.h"
#include "eval/Nnue.h"
#include "eval/UnitEval.h"
#include "frontend/GameRecord.h"
#include "platform/Resources.h"

namespace {

// Castling both ways, en passant, promotions with and without capture, a crowded middlegame, and kings
// free to walk across the d/e files and the ranks.
const char* const WalkFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbqkb1r/pp1p1ppp/5n2/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq e6 0 4",
    "8/1P1k4/8/8/8/8/1p2K3/8 w - - 0 1",
};

uint64_t NextRandom(uint64_t& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
}

// A random walk forward (sometimes a null move) past the depths the board records, then all the way
// back; the evaluation is asked at random plies only, so updates also replay several plies at once.
void WalkAndCompare(const std::string& fen, uint64_t seed, int plies) {
    ASSERT_EQ(Game().ParseFen(fen), "") << fen;
    Game().NnueStartSearch();  // the board records its moves for the accumulators, as in a search
    struct TStep {
        TMove Move;
        TUndoInfo Undo;
    };
    std::vector<TStep> steps;
    uint64_t rng = seed;
    auto compare = [&](const char* when) {
        ASSERT_EQ(Game().NnueEvaluate(), Game().NnueEvaluateFresh()) << fen << " " << when << " ply " << steps.size();
    };
    for (int i = 0; i < plies; ++i) {
        if (NextRandom(rng) % 3 == 0) compare("forward");
        TStep step;
        Game().SaveState(step.Undo);
        if (Game().Position.Checkers == 0 && NextRandom(rng) % 10 == 0) {
            step.Move = NO_MOVE;
            Game().MakeNullMove();
        } else {
            TMoveList list;
            const int n = Game().GenerateLegal(0, list);
            if (n == 0) break;
            step.Move = EntryMove(list.Entries[NextRandom(rng) % n]);
            TCheckInfo ci;
            Game().InitCheckInfo(ci);
            Game().MakeMove(step.Move, step.Undo, Game().GivesCheck(step.Move, ci));
        }
        steps.push_back(step);
    }
    while (!steps.empty()) {
        if (NextRandom(rng) % 3 == 0) compare("back");
        const TStep& step = steps.back();
        if (step.Move == NO_MOVE) Game().UnmakeNullMove(step.Undo);
        else Game().UnmakeMove(step.Move, step.Undo);
        steps.pop_back();
    }
    compare("at the start");
}

// The position with colours exchanged and the board turned upside down, the other side to move.
std::string MirroredFen(const std::string& fen) {
    std::string board = fen.substr(0, fen.find(' '));
    std::vector<std::string> ranks;
    for (size_t start = 0;;) {
        const size_t slash = board.find('/', start);
        ranks.push_back(board.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (auto r = ranks.rbegin(); r != ranks.rend(); ++r) {
        for (char ch : *r) out.push_back(std::isalpha(static_cast<unsigned char>(ch)) ? (ch ^ 0x20) : ch);
        out.push_back('/');
    }
    out.back() = ' ';
    const bool white = fen.find(" w ") != std::string::npos;
    return out + (white ? "b" : "w") + " - - 0 1";
}

std::vector<unsigned char> BuiltInBytes() {
    for (size_t i = 0; i < BuiltInResourceCount; ++i)
        if (std::string(BuiltInResources[i].Name) == "NNUE")
            return {BuiltInResources[i].Data, BuiltInResources[i].Data + BuiltInResources[i].Size};
    return {};
}

// A network of random weights over the given ranges, in the file format (of several output heads,
// another QB, king buckets and another hidden size where asked), output biases over QB's whole range;
// the loader takes it while the bias range plus 32 x the feature range stays within int16.
std::vector<unsigned char> RandomNetwork(uint64_t seed, int featureRange, int biasRange, int outputRange,
                                         int buckets = 1, int qb = NNUE_QB, int kingBuckets = 1,
                                         int hidden = NNUE_HIDDEN) {
    const char* magic = kingBuckets > 1 ? NNUE_MAGIC_KINGS : buckets == 1 ? NNUE_MAGIC : NNUE_MAGIC_BUCKETS;
    std::vector<unsigned char> bytes(magic, magic + 8);
    auto put = [&bytes](int64_t v, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    for (int v : {NNUE_INPUTS, hidden, NNUE_QA, qb, NNUE_SCALE}) put(v, 4);
    if (buckets > 1 || kingBuckets > 1) put(buckets, 4);
    if (kingBuckets > 1) put(kingBuckets, 4);
    uint64_t rng = seed;
    auto uniform = [&rng](int range) { return static_cast<int>(NextRandom(rng) % (2 * range + 1)) - range; };
    for (int i = 0; i < kingBuckets * NNUE_INPUTS * hidden; ++i) put(uniform(featureRange), 2);
    for (int i = 0; i < hidden; ++i) put(uniform(biasRange), 2);
    for (int i = 0; i < buckets * 2 * hidden; ++i) put(uniform(outputRange), 2);
    for (int b = 0; b < buckets; ++b) put(uniform(NnueOutputBiasMax(qb)), 4);
    return bytes;
}

// Every path this processor has, the portable one first.
std::vector<TNnuePath> AvailablePaths() {
    std::vector<TNnuePath> paths;
    for (TNnuePath path : {TNnuePath::Portable, TNnuePath::Avx2, TNnuePath::Avx512})
        if (NnueUsePath(path)) paths.push_back(path);
    NnueUsePath(NnueBestPath());
    return paths;
}

std::string WriteTemp(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

class NnueTest : public testing::Test {
  protected:
    void SetUp() override { SetUseNnue(true); }
    void TearDown() override {
        SetUseNnue(false);
        NnueUsePath(NnueBestPath());
        LoadNetworkFile("<built-in>");
        SetupPosition(StartFen, false);
    }
};

}  // namespace

// With the built-in network, with king buckets, where a king's move into another bucket or across
// the d/e files rebuilds its side's accumulator while the other side's is updated, and with 512
// hidden units.
TEST_F(NnueTest, KeptAccumulatorsEqualAFreshBuild) {
    const std::vector<unsigned char> networks[] = {
        BuiltInBytes(), RandomNetwork(29, 400, 3000, 127, 8, NNUE_QB, NNUE_KING_BUCKETS),
        RandomNetwork(33, 400, 3000, 127, 8, 128, NNUE_KING_BUCKETS, NNUE_MAX_HIDDEN)};
    for (size_t n = 0; n < std::size(networks); ++n) {
        ASSERT_EQ(LoadNetwork(networks[n].data(), networks[n].size()), "") << "network " << n;
        for (TNnuePath path : AvailablePaths()) {
            SCOPED_TRACE(std::string(NnuePathName(path)) + " network " + std::to_string(n));
            NnueUsePath(path);
            uint64_t seed = 11;
            for (const char* fen : WalkFens) {
                // longer than the recorded depths, so the walk also runs beyond them and back
                WalkAndCompare(fen, seed++, CHANGE_STACK_SIZE + 40);
                if (HasFailure()) return;
            }
        }
    }
}

// Every path gives the portable path's scores, bit for bit, along random games: with the built-in
// network, and with random ones whose accumulators come near the int16 limits, clamp at both ends
// and, with all output weights at the limit, make sums beyond 32 bits (also with 512 hidden units,
// twice the products in each 32-bit lane); and with one of 8 output heads, each taken as the pieces
// come off; and at QB 128, with one head and with 8; and with king buckets.
TEST_F(NnueTest, PortableAndVectorPathsAgree) {
    const std::vector<TNnuePath> paths = AvailablePaths();
    const std::vector<unsigned char> networks[] = {BuiltInBytes(),
                                                   RandomNetwork(3, 900, 3000, 127),
                                                   RandomNetwork(5, 40, 800, 127),
                                                   RandomNetwork(7, 0, 0, 0),
                                                   RandomNetwork(9, 400, 3000, 127, 8),
                                                   RandomNetwork(19, 900, 3000, 127, 1, 128),
                                                   RandomNetwork(21, 400, 3000, 127, 8, 128),
                                                   RandomNetwork(23, 900, 3000, 127, 1, NNUE_QB, NNUE_KING_BUCKETS),
                                                   RandomNetwork(25, 900, 3000, 127, 1, 128, 1, NNUE_MAX_HIDDEN),
                                                   RandomNetwork(27, 0, 0, 0, 1, NNUE_QB, 1, NNUE_MAX_HIDDEN)};
    for (size_t n = 0; n < std::size(networks); ++n) {
        std::vector<unsigned char> bytes = networks[n];
        if (n == 3 || n == 9) {  // every accumulator beyond QA and every output weight 127
            const int hidden = n == 3 ? NNUE_HIDDEN : NNUE_MAX_HIDDEN;
            for (int i = 0; i < 3 * hidden; ++i) {
                const size_t at = NNUE_HEADER_SIZE + 2 * (static_cast<size_t>(NNUE_INPUTS) * hidden + i);
                bytes[at] = i < hidden ? 0 : 127;
                bytes[at + 1] = i < hidden ? 4 : 0;
            }
        }
        ASSERT_EQ(LoadNetwork(bytes.data(), bytes.size()), "") << "network " << n;
        uint64_t rng = 17 + n;
        for (const char* fen : WalkFens) {
            ASSERT_EQ(Game().ParseFen(fen), "");
            Game().NnueStartSearch();
            for (int ply = 0; ply < 60; ++ply) {
                NnueUsePath(TNnuePath::Portable);
                const int expected = Game().NnueEvaluateFresh();
                for (TNnuePath path : paths) {
                    NnueUsePath(path);
                    ASSERT_EQ(Game().NnueEvaluateFresh(), expected)
                        << NnuePathName(path) << " network " << n << " " << fen;
                    ASSERT_EQ(Game().NnueEvaluate(), expected) << NnuePathName(path) << " network " << n << " " << fen;
                }
                TMoveList list;
                const int count = Game().GenerateLegal(0, list);
                if (count == 0) break;
                const TMove m = EntryMove(list.Entries[NextRandom(rng) % count]);
                TUndoInfo undo;
                Game().SaveState(undo);
                TCheckInfo ci;
                Game().InitCheckInfo(ci);
                Game().MakeMove(m, undo, Game().GivesCheck(m, ci));
            }
        }
    }
}

// The output head is the piece count's: (pieces - 2) / 4 of 8, a full board the last. Each head here
// has only its bias, 400 x its number in score units at the network's QB (the last division's).
TEST_F(NnueTest, HeadIsPickedByThePieceCount) {
    for (int qb : {64, 128}) {
        SCOPED_TRACE(qb);
        std::vector<unsigned char> bytes = RandomNetwork(13, 40, 800, 0, 8, qb);
        for (int b = 0; b < 8; ++b) {
            const int32_t bias = b * NNUE_QA * qb;
            std::memcpy(bytes.data() + bytes.size() - 4 * (8 - b), &bias, 4);
        }
        ASSERT_EQ(LoadNetwork(bytes.data(), bytes.size()), "");
        const struct {
            const char* fen;
            int head;
        } cases[] = {
            {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", 0},
            {"8/8/8/4k3/8/8/2PP4/3QK3 b - - 0 1", 0},
            {"8/8/8/4k3/8/8/1PPP4/3QK3 w - - 0 1", 1},
            {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 2},
            {"4k3/ppppppp1/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 3},
            {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 b - - 0 1", 4},
            {"r1bq1rk1/pp2nppp/2n1p3/3pP3/2pP4/P1P2N2/2P2PPP/R1BQKB2 b Q - 0 9", 6},
            {"r1bq1rk1/pp2nppp/2n1p3/3pP3/2pP4/P1P2N2/2P2PPP/R1BQKB1R b KQ - 0 9", 7},
            {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 7},
        };
        for (const auto& c : cases) {
            ASSERT_EQ(Game().ParseFen(c.fen), "");
            EXPECT_EQ(Game().NnueEvaluateFresh(), 400 * c.head) << c.fen;
            EXPECT_EQ(Game().NnueEvaluate(), 400 * c.head) << c.fen;
        }
    }
}

// The king bucket is each side's own king's, the board flipped for Black and mirrored to files a-d:
// rank 1 files a-b bucket 0, c-d 1, rank 2 bucket 2, beyond 3. Each bucket's row of the own king
// adds 40 x (bucket + 1) to the first hidden unit, which alone has an output weight (the side to
// move's half), so the score tells the side to move's bucket.
TEST_F(NnueTest, KingBucketIsTheOwnKingsMirroredSquare) {
    std::vector<unsigned char> bytes = RandomNetwork(31, 0, 0, 0, 1, NNUE_QB, NNUE_KING_BUCKETS);
    std::fill(bytes.begin() + NNUE_KINGS_HEADER_SIZE, bytes.end(), 0);
    for (int bucket = 0; bucket < NNUE_KING_BUCKETS; ++bucket)
        for (int sq = 0; sq < 64; ++sq) {
            const int16_t weight = static_cast<int16_t>(40 * (bucket + 1));
            const size_t row = static_cast<size_t>(NnueFeature(bucket * 8, false, KING, sq));
            std::memcpy(bytes.data() + NNUE_KINGS_HEADER_SIZE + 2 * row * NNUE_HIDDEN, &weight, 2);
        }
    const size_t outputs = NNUE_KINGS_HEADER_SIZE + 2 * (NNUE_KING_BUCKETS * NNUE_INPUTS + 1) * NNUE_HIDDEN;
    bytes[outputs] = NNUE_QB;  // the output weight 1
    ASSERT_EQ(LoadNetwork(bytes.data(), bytes.size()), "");
    auto scoreOf = [](int bucket) {
        const int c = 40 * (bucket + 1);
        return c * c * NNUE_QB / NNUE_QA * NNUE_SCALE / (NNUE_QA * NNUE_QB);
    };
    const struct {
        const char* fen;
        int bucket;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/K7 w - - 0 1", 0},  {"4k3/8/8/8/8/8/8/1K6 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/2K5 w - - 0 1", 1}, {"4k3/8/8/8/8/8/8/3K4 w - - 0 1", 1},
        {"3k4/8/8/8/8/8/8/4K3 w - - 0 1", 1}, {"4k3/8/8/8/8/8/8/5K2 w - - 0 1", 1},
        {"4k3/8/8/8/8/8/8/6K1 w - - 0 1", 0}, {"4k3/8/8/8/8/8/8/7K w - - 0 1", 0},
        {"4k3/8/8/8/8/8/4K3/8 w - - 0 1", 2}, {"4k3/8/8/8/8/K7/8/8 w - - 0 1", 3},
        {"7K/8/8/8/8/8/8/k7 w - - 0 1", 3},   {"6k1/8/8/8/8/8/8/K7 b - - 0 1", 0},
        {"8/3k4/8/8/8/8/8/K7 b - - 0 1", 2},  {"K7/8/8/8/8/8/8/4k3 b - - 0 1", 3},
        {"8/8/8/8/8/8/8/K1k5 b - - 0 1", 3},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Game().ParseFen(c.fen), "");
        EXPECT_EQ(Game().NnueEvaluateFresh(), scoreOf(c.bucket)) << c.fen;
    }
    EXPECT_NE(scoreOf(0), scoreOf(1));
}

TEST_F(NnueTest, MirroredPositionScoresTheSame) {
    for (const char* fen : WalkFens) {
        ASSERT_EQ(Game().ParseFen(fen), "");
        const int score = Game().NnueEvaluateFresh();
        const std::string mirrored = MirroredFen(fen);
        ASSERT_EQ(Game().ParseFen(mirrored), "") << mirrored;
        EXPECT_EQ(Game().NnueEvaluateFresh(), score) << fen << " / " << mirrored;
    }
}

TEST_F(NnueTest, EvaluateUsesTheNetworkOnlyWhenSwitchedOn) {
    ASSERT_EQ(Game().ParseFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 10 1"), "");
    SetUseNnue(false);
    const int handMade = Game().Evaluate();
    SetUseNnue(true);
    // the fifty-move drift applies to the network's score as well
    EXPECT_EQ(Game().Evaluate(), Game().NnueEvaluateFresh() * 90 / 100);
    SetUseNnue(false);
    EXPECT_EQ(Game().Evaluate(), handMade);
}

TEST_F(NnueTest, BadFilesAreRefusedAndTheNetworkStays) {
    // A one-head file to corrupt (the built-in network may have any head count).
    const std::vector<unsigned char> good = RandomNetwork(11, 40, 800, 127);
    ASSERT_EQ(good.size(), NNUE_FILE_SIZE);
    ASSERT_EQ(Game().ParseFen(WalkFens[1]), "");
    const int before = Game().NnueEvaluate();

    std::vector<unsigned char> shortFile(good.begin(), good.end() - 1);
    std::vector<unsigned char> badMagic = good;
    badMagic[0] = 'X';
    std::vector<unsigned char> badShape = good;
    badShape[12] ^= 1;  // the hidden size
    // Values the integer code cannot hold: an output weight beyond 127 (the activation's int16
    // multiply), a unit whose bias plus its largest weights leaves int16, an output bias beyond its range.
    auto withValue = [](const std::vector<unsigned char>& base, size_t at, int64_t value, size_t bytes) {
        std::vector<unsigned char> b = base;
        for (size_t i = 0; i < bytes; ++i) b[at + i] = static_cast<unsigned char>(value >> (8 * i));
        return b;
    };
    const size_t biases = NNUE_HEADER_SIZE + 2 * NNUE_INPUTS * NNUE_HIDDEN;
    const size_t outputs = biases + 2 * NNUE_HIDDEN;
    // A network of 8 heads: the head count in the header, the limits for every head.
    const std::vector<unsigned char> heads = RandomNetwork(3, 40, 800, 127, 8);
    const std::vector<unsigned char> headsShort(heads.begin(), heads.end() - 4);
    const size_t headOutputs = outputs + 4;
    // QB (after inputs, hidden and QA) is the network's, 64 or 128; the output bias limit follows it.
    const size_t qbAt = 8 + 3 * 4;
    const std::vector<unsigned char> good128 = RandomNetwork(11, 40, 800, 127, 1, 128);
    // A network of king buckets: the count after the heads, 1 or 4; the limits in every bucket.
    const std::vector<unsigned char> kings = RandomNetwork(5, 40, 800, 127, 1, NNUE_QB, NNUE_KING_BUCKETS);
    const size_t kingsAt = NNUE_BUCKETS_HEADER_SIZE;
    const size_t lastBucket = NNUE_KINGS_HEADER_SIZE + 2 * static_cast<size_t>(3 * NNUE_INPUTS + 10) * NNUE_HIDDEN;
    struct Case {
        std::string name;
        std::vector<unsigned char> bytes;
        std::string reason;
    };
    const Case cases[] = {
        {"torvex-short.nnue", shortFile, "wrong size"},
        {"torvex-magic.nnue", badMagic, "wrong header"},
        {"torvex-shape.nnue", badShape,
         "wrong header: shape or scaling differs from this engine's (768 inputs, 256 or 512 hidden, QA 255, QB 64 or "
         "128, scale 400)"},
        {"torvex-qb32.nnue", withValue(good, qbAt, 32, 4), "wrong header: QB 32, this engine reads QB 64 or 128"},
        {"torvex-qb256.nnue", withValue(good, qbAt, 256, 4), "wrong header: QB 256, this engine reads QB 64 or 128"},
        {"torvex-heads-qb0.nnue", withValue(heads, qbAt, 0, 4), "wrong header: QB 0,"},
        {"torvex-qb128-out-bias.nnue", withValue(good128, NNUE_FILE_SIZE - 4, NnueOutputBiasMax(128) + 1, 4),
         "out of range: output bias is 522241, beyond +-522240 (QB 128)"},
        {"torvex-output.nnue", withValue(good, outputs + 2 * 5, 128, 2), "out of range: output weight 5 is 128"},
        {"torvex-output-low.nnue", withValue(good, outputs + 2 * 300, -128, 2),
         "out of range: output weight 300 is -128"},
        {"torvex-bias.nnue", withValue(good, biases + 2 * 7, 32767, 2), "out of range: hidden unit 7 reaches"},
        {"torvex-out-bias.nnue", withValue(good, NNUE_FILE_SIZE - 4, -NnueOutputBiasMax(NNUE_QB) - 1, 4),
         "out of range: output bias is"},
        {"torvex-heads-short.nnue", headsShort,
         "wrong size: " + std::to_string(heads.size() - 4) + " bytes, a network of 8 output heads has " +
             std::to_string(heads.size()) + " bytes"},
        {"torvex-heads-none.nnue", withValue(heads, NNUE_HEADER_SIZE, 0, 4),
         "wrong header: 0 output heads, this engine reads 1 to 8"},
        {"torvex-heads-many.nnue", withValue(heads, NNUE_HEADER_SIZE, 9, 4), "wrong header: 9 output heads"},
        {"torvex-heads-fewer.nnue", withValue(heads, NNUE_HEADER_SIZE, 7, 4), "wrong size"},
        {"torvex-heads-output.nnue", withValue(heads, headOutputs + 2 * (5 * 2 * NNUE_HIDDEN + 3), -200, 2),
         "out of range: output weight 3 of head 5 is -200"},
        {"torvex-heads-out-bias.nnue", withValue(heads, heads.size() - 4, NnueOutputBiasMax(NNUE_QB) + 1, 4),
         "out of range: output bias of head 7 is"},
        {"torvex-kings-2.nnue", withValue(kings, kingsAt, 2, 4),
         "wrong header: 2 king buckets, this engine reads 1 or 4"},
        {"torvex-kings-0.nnue", withValue(kings, kingsAt, 0, 4), "wrong header: 0 king buckets"},
        {"torvex-kings-1.nnue", withValue(kings, kingsAt, 1, 4), "wrong size"},
        {"torvex-kings-short.nnue", std::vector<unsigned char>(kings.begin(), kings.end() - 2),
         "wrong size: " + std::to_string(kings.size() - 2) + " bytes, a network of 4 king buckets has " +
             std::to_string(kings.size()) + " bytes"},
        {"torvex-kings-weight.nnue", withValue(kings, lastBucket + 2 * 5, 32767, 2),
         "out of range: hidden unit 5 reaches"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteTemp(c.name, c.bytes);
        const std::string message = LoadNetworkFile(path);
        EXPECT_EQ(message.rfind(c.reason, 0), 0u) << c.name << ": " << message;
        if (c.name == "torvex-kings-weight.nnue") {
            EXPECT_NE(message.find("with 32 pieces in king bucket 3"), std::string::npos) << message;
        }
        EXPECT_EQ(NetworkSource(), "<built-in>");
        EXPECT_EQ(Game().NnueEvaluate(), before) << c.name;
        std::remove(path.c_str());
    }
    EXPECT_EQ(LoadNetworkFile("/nonexistent/torvex.nnue"), "does not exist");
    // at QB 128 an output bias beyond QB 64's limit is within the network's own
    const std::vector<unsigned char> bias128 = withValue(good128, NNUE_FILE_SIZE - 4, NnueOutputBiasMax(64) + 1, 4);
    EXPECT_EQ(LoadNetwork(bias128.data(), bias128.size()), "");
    ASSERT_EQ(LoadNetworkFile("<built-in>"), "");

    // A good file is taken, its weights replace the ones in use at once, and the built-in returns.
    std::vector<unsigned char> changed = good;
    changed[NNUE_FILE_SIZE - 3] ^= 0x40;  // the output bias
    const std::string path = WriteTemp("torvex-changed.nnue", changed);
    EXPECT_EQ(LoadNetworkFile(path), "");
    EXPECT_EQ(NetworkSource(), path);
    EXPECT_NE(Game().NnueEvaluate(), before);
    EXPECT_EQ(Game().NnueEvaluate(), Game().NnueEvaluateFresh());
    EXPECT_EQ(LoadNetworkFile("<built-in>"), "");
    EXPECT_EQ(Game().NnueEvaluate(), before);
    std::remove(path.c_str());
}

// The header reader shared with the trainer takes the file's own hidden size (the size its fields
// give, computed without overflow), the loader only its own (256 or 512); the second magic with one
// head has the longer header, and its expected size says so.
TEST_F(NnueTest, HeaderReaderTakesAnyHiddenSizeTheLoaderOnlyItsOwn) {
    auto file = [](int hidden, int heads, int qb = NNUE_QB, int kingBuckets = 1) {
        std::vector<unsigned char> bytes;
        WriteNetworkHeader(bytes, hidden, heads, qb, kingBuckets);
        return bytes;
    };
    auto edited = [](std::vector<unsigned char> bytes, size_t at, int32_t value, size_t cut) {
        std::memcpy(bytes.data() + at, &value, 4);
        bytes.resize(bytes.size() - cut);
        return bytes;
    };
    const std::vector<unsigned char> eight = file(NNUE_HIDDEN, 8);
    const size_t hiddenAt = 8 + 4, headsAt = NNUE_HEADER_SIZE, head = 4 * NNUE_HIDDEN + 4;
    const std::string shape = "wrong header: shape or scaling differs";
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        std::string reason;
        int hidden, heads;
        size_t valuesAt;
        std::string loader;
    } cases[] = {
        {"the engine's", file(NNUE_HIDDEN, 1), "", 256, 1, 28, ""},
        {"4 king buckets, 8 heads", file(NNUE_HIDDEN, 8, 128, NNUE_KING_BUCKETS), "", 256, 8, 36, ""},
        {"512 hidden, 8 heads", file(512, 8, 128), "", 512, 8, 32, ""},
        {"512 hidden", file(512, 1), "", 512, 1, 28, ""},
        {"512 hidden, short", edited(file(512, 1), hiddenAt, 512, 2),
         "wrong size: 789534 bytes, a network of 512 hidden units has 789536 bytes", 512, 1, 28,
         "wrong size: 789534 bytes, a network of 512 hidden units has 789536 bytes"},
        {"384 hidden, 8 heads", file(384, 8, 128), "", 384, 8, 32, shape},
        {"384 hidden", file(384, 1), "", 384, 1, 28, "wrong size: 592160 bytes, a network has 394784 bytes"},
        {"second magic, one head", edited(eight, headsAt, 1, 7 * head), "", 256, 1, 32, ""},
        {"second magic, one head, short", edited(eight, headsAt, 1, 7 * head + 4),
         "wrong size: 394784 bytes, a network has 394788 bytes", 256, 1, 32,
         "wrong size: 394784 bytes, a network has 394788 bytes"},
        {"size of 7 heads", edited(eight, headsAt, 8, head),
         "wrong size: 400956 bytes, a network of 8 output heads has 401984 bytes", 256, 8, 32,
         "wrong size: 400956 bytes, a network of 8 output heads has 401984 bytes"},
        {"no hidden units", edited(file(NNUE_HIDDEN, 1), hiddenAt, 0, 0), "wrong header: 768 inputs, 0 hidden", 0, 1,
         28, shape},
        {"largest hidden", edited(eight, hiddenAt, INT32_MAX, 0),
         "wrong size: 401984 bytes, a network of 2147483647 hidden units and 8 output heads has 3371549325854 bytes",
         INT32_MAX, 8, 32, shape},
    };
    for (const auto& c : cases) {
        TNnueHeader h;
        const std::string reason = ReadNetworkHeader(c.bytes.data(), c.bytes.size(), h);
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.name << ": " << reason;
        EXPECT_EQ(reason.empty(), c.reason.empty()) << c.name;
        EXPECT_EQ(h.Hidden, c.hidden) << c.name;
        EXPECT_EQ(h.Heads, c.heads) << c.name;
        EXPECT_EQ(h.ValuesAt, c.valuesAt) << c.name;
        const std::string loaded = LoadNetwork(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(loaded.rfind(c.loader, 0), 0u) << c.name << ": " << loaded;
        EXPECT_EQ(loaded.empty(), c.loader.empty()) << c.name;
    }
}
