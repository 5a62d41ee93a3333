// The network trainer: its backward pass against central differences, the records it refuses, resuming
// from a checkpoint, and the networks it refuses to write.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "TestSetup.h"
#include "TrainingData.h"
#include "eval/Nnue.h"
#include "eval/UnitEval.h"
#include "platform/Resources.h"
#include "tools/DataFormat.h"
#include "tools/DataGen.h"
#include "tools/Train.h"
#include "tools/TrainNet.h"

namespace {

namespace fs = std::filesystem;

std::vector<char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs "torvex train ARGS..."; the exit code, and what it wrote to stderr in `errors`.
int Train(std::vector<std::string> args, std::string* errors = nullptr) {
    args.insert(args.begin(), {"torvex", "train"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = RunTrain(static_cast<int>(argv.size()), argv.data());
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    if (errors) *errors = err;
    return code;
}

class Trainer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { InitEngineForTests(); }
    void SetUp() override {
        dir = (fs::temp_directory_path() / ("torvex-trainer-" + std::to_string(::getpid()))).string();
        fs::create_directories(dir);
        data = dir + "/games.bin";
        WriteTrainingData(data, TrainingRecords(60));
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir, data;
};

}  // namespace

// The hand-written backward pass agrees with central differences of the loss, in double precision,
// for every kind of parameter, with one output head, with 8 (only the head of the sample's piece
// count has a gradient), with king buckets and with king buckets factorised (a bucket row and its
// shared row; the trainer's gradient, taken on the unfactorised sums, is the same); the float code
// (vectorised where the processor allows) agrees with it.
TEST_F(Trainer, GradientMatchesCentralDifferences) {
    const int H = 64;
    const struct {
        int buckets, kings;
        bool factorised;
    } shapes[] = {{1, 1, false}, {8, 1, false}, {1, NNUE_KING_BUCKETS, false}, {1, NNUE_KING_BUCKETS, true}};
    for (const auto [buckets, kings, factorised] : shapes) {
        TTrainNet<double> net(H, buckets, NNUE_QB, kings, factorised);
        std::mt19937_64 rng(3);
        std::normal_distribution<double> init(0.0, 0.08);
        for (double& p : net.P) p = init(rng);
        for (size_t i = net.BiasAt(); i < net.OutputAt(); ++i) net.P[i] = 0.3 + init(rng);
        TTrainNet<float> single(H, buckets, NNUE_QB, kings, factorised);
        for (size_t i = 0; i < net.P.size(); ++i) single.P[i] = static_cast<float>(net.P[i]);
        const TTrainTarget target{250.0, 0.3};

        const std::vector<TDataRecord> records = TrainingRecords(1);
        int checked = 0, nonZero = 0;
        for (size_t r = 0; r < records.size(); ++r) {
            TTrainSample s;
            MakeTrainSample(records[r], r % 2 == 1, s, kings);
            TTrainNet<double> grad(H, buckets, NNUE_QB, kings, factorised);
            const double loss = TrainSampleLoss(net, s, target, &grad);
            TTrainNet<float> gradSingle(H, buckets, NNUE_QB, kings, factorised);
            EXPECT_NEAR(TrainSampleLoss(single, s, target, &gradSingle), loss, 1e-5 * loss + 1e-9);
            // the feature biases, every output weight and bias of every head, and a few units of each
            // feature present
            std::vector<size_t> indices;
            for (size_t i = net.BiasAt(); i < net.P.size(); ++i) indices.push_back(i);
            for (int h = 0; h < 2; ++h)
                for (int i = 0; i < s.Count; i += 3)
                    for (int j : {0, 17, 63}) {
                        indices.push_back(static_cast<size_t>(s.Features[h][i]) * H + j);
                        if (factorised)
                            indices.push_back(net.SharedAt() + static_cast<size_t>(s.Features[h][i] % NNUE_INPUTS) * H +
                                              j);
                    }
            const int head = NnueBucket(s.Count, buckets);
            for (size_t i : indices) {
                const bool otherHead = i >= net.OutputAt() &&
                                       !(i >= net.OutputAt(head) && i < net.OutputAt(head + 1)) &&
                                       i != net.OutputBiasAt(head);
                const double eps = 1e-6, keep = net.P[i];
                net.P[i] = keep + eps;
                const double up = TrainSampleLoss(net, s, target, nullptr);
                net.P[i] = keep - eps;
                const double down = TrainSampleLoss(net, s, target, nullptr);
                net.P[i] = keep;
                const double numeric = (up - down) / (2 * eps);
                if (otherHead) {
                    EXPECT_EQ(grad.P[i], 0.0) << buckets << " heads, sample " << r << " parameter " << i;
                    EXPECT_EQ(numeric, 0.0) << buckets << " heads, sample " << r << " parameter " << i;
                    continue;
                }
                EXPECT_NEAR(grad.P[i], numeric, 1e-7 + 1e-4 * std::abs(numeric))
                    << buckets << " heads, sample " << r << " parameter " << i;
                EXPECT_NEAR(gradSingle.P[i], grad.P[i], 1e-6 + 1e-3 * std::abs(grad.P[i]));
                ++checked;
                nonZero += std::abs(numeric) > 1e-6;
            }
            if (!factorised) continue;
            // the trainer's way: the gradient of the unfactorised sums, a shared value's the sum of its
            // input's over the king buckets
            TTrainNet<double> plain(H, buckets, NNUE_QB, kings);
            EXPECT_NEAR(TrainSampleLoss(UnfactorisedNetwork(net), s, target, &plain), loss, 1e-12);
            const size_t shift = net.BiasAt() - plain.BiasAt();
            for (size_t i : indices) {
                const double trainer = i < net.SharedAt() ? plain.P[i]
                                       : i < net.BiasAt() ? SharedGradient(plain, i - net.SharedAt())
                                                          : plain.P[i - shift];
                EXPECT_NEAR(trainer, grad.P[i], 1e-12 + 1e-9 * std::abs(grad.P[i])) << "parameter " << i;
            }
        }
        EXPECT_GT(nonZero, checked / 2) << buckets << " heads, factorised " << factorised;
    }
}

// Every record is checked as it is read: a file with a bad one is refused by name, record number and
// reason, and no network is written (random bytes used to overflow the trainer's buffers).
TEST_F(Trainer, BadRecordsRefuseTheirFile) {
    const std::vector<TDataRecord> good = TrainingRecords(2);
    struct Case {
        const char* reason;
        void (*spoil)(TDataRecord&);
    };
    // each spoils the start position: a1 rook in the first nibble, d1 queen in the fourth, e1 king in
    // the fifth, h8 rook in the last
    const Case cases[] = {
        {"impossible piece code 7", [](TDataRecord& r) { r.Pieces[0] = (r.Pieces[0] & 0xF0) | 7; }},
        {"impossible piece code 0", [](TDataRecord& r) { r.Pieces[1] &= 0x0F; }},
        {"piece code beyond the occupied squares", [](TDataRecord& r) { r.Occupied &= ~(1ull << 63); }},
        {"not one king a side", [](TDataRecord& r) { r.Pieces[2] = (r.Pieces[2] & 0xF0) | 5; }},
        {"result 3", [](TDataRecord& r) { r.Result = 3; }},
        {"side to move 2", [](TDataRecord& r) { r.SideToMove = 2; }},
        {"castling rights 16", [](TDataRecord& r) { r.Castling = 16; }},
        {"fifty-move count 101", [](TDataRecord& r) { r.Rule50 = 101; }},
        {"score 32700", [](TDataRecord& r) { r.Score = 32700; }},
        {"piece count 64", [](TDataRecord& r) { std::memset(&r, 0xFF, sizeof(r)); }},
    };
    const std::string net = dir + "/net.bin";
    for (const Case& c : cases) {
        std::vector<TDataRecord> records = good;
        records[2] = records[0];
        c.spoil(records[2]);
        const std::string path = dir + "/bad.bin";
        WriteTrainingData(path, records);
        std::string errors;
        EXPECT_EQ(Train({"--out", net, "--epochs", "1", data, path}, &errors), 1) << c.reason;
        EXPECT_NE(errors.find(path + ": record 3: " + c.reason), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(net)) << c.reason;
    }
    // a won ending's score below the mate scores is a record like any other (left out by --max-score)
    std::vector<TDataRecord> records = good;
    records[2].Score = 32294;
    WriteTrainingData(dir + "/won.bin", records);
    EXPECT_EQ(Train({"--out", net, "--epochs", "1", dir + "/won.bin"}), 0);
}

// A run stopped after an epoch and resumed from its checkpoint ends with the same network as one run
// through (one thread, so that the sums are taken in the same order), also when the data file has
// grown meanwhile (the generator still writing it), with one output head, with 8, with 4 king buckets
// and with 4 factorised (the shared block in the checkpoint), and from checkpoints of the older formats
// (the first without the head count, the second without the king buckets); a checkpoint that does not
// fit the run is refused.
TEST_F(Trainer, ResumedRunEqualsAnUnbrokenOne) {
    const struct {
        std::string heads, kings;
        const char* olderMagic;  // the resumed checkpoint rewritten in that format
        size_t olderFields;      // the bytes of the run's state that format has
        bool factorise = false;
    } shapes[] = {
        {"1", "4", nullptr, 0}, {"1", "4", nullptr, 0, true}, {"1", "1", "TVXTRCK1", 32}, {"8", "1", "TVXTRCK2", 40}};
    for (const auto& shape : shapes) {
        WriteTrainingData(data, TrainingRecords(60));
        std::vector<std::string> common = {"--batch",       "32",        "--threads",      "1",         "--warmup", "3",
                                           "--out-buckets", shape.heads, "--king-buckets", shape.kings, data};
        if (shape.kings == "1") common.push_back("--mirror");
        if (shape.factorise) common.push_back("--factorise");
        auto with = [&](std::vector<std::string> args) {
            args.insert(args.end(), common.begin(), common.end());
            return args;
        };
        ASSERT_EQ(Train(with({"--out", dir + "/whole.bin", "--epochs", "3"})), 0);
        ASSERT_EQ(Train(with({"--out", dir + "/part.bin", "--epochs", "3", "--stop-after", "1"})), 0);
        WriteTrainingData(data, TrainingRecords(70));
        std::string checkpoint = dir + "/part.bin.ckpt";
        if (shape.olderMagic) {
            std::vector<char> bytes = Bytes(checkpoint);
            std::memcpy(bytes.data(), shape.olderMagic, 8);
            bytes.erase(bytes.begin() + 8 + static_cast<std::ptrdiff_t>(shape.olderFields), bytes.begin() + 8 + 48);
            checkpoint = dir + "/older.ckpt";
            std::ofstream(checkpoint, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        if (shape.factorise) {
            std::string errors;
            EXPECT_EQ(Train({"--out", dir + "/x.bin", "--king-buckets", "4", "--resume", checkpoint, data}, &errors),
                      1);
            EXPECT_NE(errors.find("was made with --factorise"), std::string::npos) << errors;
        }
        ASSERT_EQ(Train(with({"--out", dir + "/part.bin", "--epochs", "3", "--resume", checkpoint})), 0);
        EXPECT_EQ(Bytes(dir + "/whole.bin"), Bytes(dir + "/part.bin")) << shape.heads << " heads";
        EXPECT_EQ(LoadNetworkFile(dir + "/whole.bin"), "");
        LoadNetworkFile("<built-in>");
    }

    const std::string ckpt = dir + "/part.bin.ckpt";  // of 8 heads
    std::string errors;
    EXPECT_EQ(Train({"--out", dir + "/x.bin", "--resume", ckpt, data}, &errors), 1);
    EXPECT_NE(errors.find("has 8 output heads, not 1"), std::string::npos) << errors;
    EXPECT_EQ(
        Train({"--out", dir + "/x.bin", "--out-buckets", "8", "--king-buckets", "4", "--resume", ckpt, data}, &errors),
        1);
    EXPECT_NE(errors.find("has 1 king buckets, not 4 (--king-buckets)"), std::string::npos) << errors;
    EXPECT_EQ(Train({"--out", dir + "/x.bin", "--king-buckets", "4", "--mirror", data}, &errors), 1);
    EXPECT_NE(errors.find("--mirror adds nothing with --king-buckets 4"), std::string::npos) << errors;
    EXPECT_EQ(Train({"--out", dir + "/x.bin", "--factorise", data}, &errors), 1);
    EXPECT_NE(errors.find("--factorise takes --king-buckets 4"), std::string::npos) << errors;
    WriteTrainingData(dir + "/more.bin", TrainingRecords(61));
    EXPECT_EQ(Train({"--out", dir + "/x.bin", "--out-buckets", "8", "--resume", ckpt, dir + "/more.bin"}, &errors), 1);
    EXPECT_NE(errors.find("the checkpoint was made on " + data + " (240 records), not on " + dir + "/more.bin"),
              std::string::npos)
        << errors;
    EXPECT_EQ(Train({"--out", dir + "/x.bin", "--out-buckets", "8", "--qb", "128", "--resume", ckpt, data}, &errors),
              1);
    EXPECT_NE(errors.find("was made with QB 64, not 128 (--qb)"), std::string::npos) << errors;
    EXPECT_EQ(Train({"--out", dir + "/x.bin", "--hidden", "128", "--resume", ckpt, data}, &errors), 1);
    EXPECT_NE(errors.find("hidden units"), std::string::npos) << errors;
    EXPECT_EQ(Train({"--out", dir + "/x.bin", "--out-buckets", "8", "--batch", "64", "--resume", ckpt, data}, &errors),
              1);
    EXPECT_NE(errors.find("another --batch"), std::string::npos) << errors;
    EXPECT_EQ(Train({"--out", dir + "/x.bin", "--resume", data, data}, &errors), 1);
    EXPECT_NE(errors.find("not a trainer checkpoint"), std::string::npos) << errors;
}

// A loss that is no longer finite stops the run with an error, and no network is written.
TEST_F(Trainer, NonFiniteLossStopsWithoutANetwork) {
    ASSERT_EQ(Train({"--out", dir + "/net.bin", "--epochs", "1", "--batch", "64", data}), 0);
    // the checkpoint ends with the parameters and the optimiser's two moments, all of one size
    std::vector<char> checkpoint = Bytes(dir + "/net.bin.ckpt");
    const size_t params = TTrainNet<float>::ParamCount(NNUE_HIDDEN);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(checkpoint.data() + checkpoint.size() - (2 * params + 1) * sizeof(float), &nan, sizeof(nan));
    std::ofstream(dir + "/nan.ckpt", std::ios::binary).write(checkpoint.data(), checkpoint.size());
    std::string errors;
    EXPECT_EQ(Train({"--out", dir + "/nan.bin", "--epochs", "2", "--batch", "64", "--resume", dir + "/nan.ckpt", data},
                    &errors),
              1);
    EXPECT_NE(errors.find("the loss is not finite in epoch 2, batch 1"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(dir + "/nan.bin"));
}

// The quantised network is written only when no value would be clipped or is not finite, the limits
// holding for every output head and following QB (at 128, output weights within 127/128, which the
// training clips to, and for the sums of a factorised network, which the training keeps within them);
// a network of another hidden size is written in the same format, which this engine (256 or 512) refuses by
// its size.
TEST_F(Trainer, QuantisingRefusesValuesThatWouldBeClipped) {
    TTrainNet<float> net(64), heads(64, 8), fine(64, 1, 128);
    InitTrainNet(net, 1);
    InitTrainNet(heads, 1);
    InitTrainNet(fine, 1);
    EXPECT_FLOAT_EQ(TrainParamGroups(64, 1, 128)[2].Limit, 127.0f / 128);
    EXPECT_FLOAT_EQ(TrainParamGroups(64, 1, 128)[3].Limit, 16.0f);
    std::vector<unsigned char> bytes;
    ASSERT_EQ(QuantiseNetwork(net, bytes), "");
    EXPECT_EQ(bytes.size(), NNUE_HEADER_SIZE + 2 * (NNUE_INPUTS + 3) * 64 + 4);
    EXPECT_EQ(LoadNetwork(bytes.data(), bytes.size()).rfind("wrong size", 0), 0u);

    struct Case {
        TTrainNet<float>* net;
        size_t index;
        float value;
        std::string reason;
    };
    const Case cases[] = {
        {&net, 5, 2.0f, "feature weight 5 quantises to 510, beyond +-505 (it would be clipped)"},
        {&net, net.BiasAt() + 3, std::numeric_limits<float>::quiet_NaN(), "feature bias 3 is not finite"},
        {&net, net.OutputAt() + 70, -2.0f, "output weight 70 quantises to -128, beyond +-127 (it would be clipped)"},
        {&net, net.OutputBiasAt(), std::numeric_limits<float>::infinity(), "output bias 0 is not finite"},
        {&net, net.OutputBiasAt(), 16.5f, "output bias 0 quantises to 269280, beyond +-261120 (it would be clipped)"},
        {&heads, heads.OutputAt(3) + 70, -2.0f,
         "head 3 output weight 70 quantises to -128, beyond +-127 (it would be clipped)"},
        {&heads, heads.OutputBiasAt(7), 16.5f,
         "output bias 7 quantises to 269280, beyond +-261120 (it would be clipped)"},
        {&fine, fine.OutputAt() + 9, 127.6f / 128,
         "output weight 9 quantises to 128, beyond +-127 (it would be clipped)"},
        {&fine, fine.OutputBiasAt(), -16.01f,
         "output bias 0 quantises to -522566, beyond +-522240 (it would be clipped)"},
    };
    for (const Case& c : cases) {
        TTrainNet<float> bad = *c.net;
        bad.P[c.index] = c.value;
        EXPECT_EQ(QuantiseNetwork(bad, bytes), c.reason);
    }
    // just inside at QB 128, beyond at QB 64
    fine.P[fine.OutputAt() + 9] = 127.4f / 128;
    EXPECT_EQ(QuantiseNetwork(fine, bytes), "");

    // a run at --qb 128 writes a network of QB 128 the engine takes; other values are refused
    const std::string out = dir + "/qb.bin";
    ASSERT_EQ(Train({"--out", out, "--epochs", "1", "--qb", "128", data}), 0);
    int32_t qb = 0;
    std::memcpy(&qb, Bytes(out).data() + 8 + 3 * 4, 4);
    EXPECT_EQ(qb, 128);
    EXPECT_EQ(LoadNetworkFile(out), "");
    LoadNetworkFile("<built-in>");
    std::string errors;
    EXPECT_EQ(Train({"--out", out, "--qb", "32", data}, &errors), 1);
    EXPECT_NE(errors.find("--qb takes 64 or 128, not '32'"), std::string::npos) << errors;

    // a factorised run at a rate that drives the feature weights to their limit keeps each bucket row
    // plus its shared row within it, so its network is written; its float weights are the sums, in the
    // plain layout, and quantise to that network
    const std::string floats = dir + "/qb.f32";
    EXPECT_EQ(Train({"--out", out, "--float-out", floats, "--epochs", "2", "--batch", "48", "--lr", "0.9", "--warmup",
                     "0", "--threads", "1", "--king-buckets", "4", "--factorise", data},
                    &errors),
              0)
        << errors;
    EXPECT_EQ(LoadNetworkFile(out), "");
    LoadNetworkFile("<built-in>");
    TTrainNet<float> sums(NNUE_HIDDEN, 1, NNUE_QB, NNUE_KING_BUCKETS);
    const std::vector<char> written = Bytes(floats);
    ASSERT_EQ(written.size(), sizeof(float) * sums.P.size());
    std::memcpy(sums.P.data(), written.data(), written.size());
    ASSERT_EQ(QuantiseNetwork(sums, bytes), "");
    const std::vector<char> file = Bytes(out);
    EXPECT_EQ(bytes, std::vector<unsigned char>(file.begin(), file.end()));
}

// A network file read back as float weights (within half a quantisation step of the originals, at
// QB 64 and 128) quantises to the same bytes (one head and 8), so a run can start from the built-in
// network; the file's QB scales the output layer, whatever the QB of the network it fills; a one-head
// file fills every head, and a one-head network so made into 8 heads scores every position as the
// one head does; a one-king-bucket file fills every king bucket, so that a side whose king stands on
// files a-d sees what it saw and one whose king stands on e-h sees its board mirrored; a file of
// another shape, of another head or king-bucket count or of a QB the engine refuses is refused.
TEST_F(Trainer, DequantisedNetworkQuantisesToTheSameFile) {
    for (int qb : {64, 128})
        for (int kings : {1, NNUE_KING_BUCKETS})
            for (int buckets : {1, 8}) {
                SCOPED_TRACE(std::to_string(buckets) + " heads, " + std::to_string(kings) + " king buckets, QB " +
                             std::to_string(qb));
                TTrainNet<float> net(64, buckets, qb, kings);
                InitTrainNet(net, 3);
                std::vector<unsigned char> bytes, again;
                ASSERT_EQ(QuantiseNetwork(net, bytes), "");
                TTrainNet<float> back(64, buckets, qb, kings), otherQb(64, buckets, 192 - qb, kings);
                ASSERT_EQ(DequantiseNetwork(bytes, back), "");
                for (size_t i = 0; i < net.P.size(); ++i) {
                    const double step = i < net.OutputAt() ? NNUE_QA : i < net.OutputBiasAt() ? qb : NNUE_QA * qb;
                    ASSERT_LE(std::abs(back.P[i] - net.P[i]), 0.5 / step + 1e-7) << i;
                }
                ASSERT_EQ(DequantiseNetwork(bytes, otherQb), "");
                EXPECT_EQ(otherQb.P, back.P);
                ASSERT_EQ(QuantiseNetwork(back, again), "");
                EXPECT_EQ(again, bytes);
                TTrainNet<float> other(32, buckets), fewer(64, 4);
                EXPECT_NE(DequantiseNetwork(bytes, other), "");
                EXPECT_EQ(DequantiseNetwork(bytes, fewer) != "", buckets == 8 || kings > 1);
                std::vector<unsigned char> badQb = bytes;
                badQb[8 + 3 * 4] = 96;
                EXPECT_EQ(DequantiseNetwork(badQb, back), "wrong header: QB 96, this engine reads QB 64 or 128");
                bytes[0] ^= 1;
                EXPECT_NE(DequantiseNetwork(bytes, back), "");
            }

    // A one-head network of the engine's size, loaded, then copied into 8 heads.
    TTrainNet<float> single(NNUE_HIDDEN, 1);
    InitTrainNet(single, 5);
    std::vector<unsigned char> oneHead;
    ASSERT_EQ(QuantiseNetwork(single, oneHead), "");
    ASSERT_EQ(LoadNetwork(oneHead.data(), oneHead.size()), "");
    TTrainNet<float> net(NNUE_HIDDEN, 8);
    ASSERT_EQ(DequantiseNetwork(oneHead, net), "");
    for (int b = 1; b < 8; ++b)
        for (size_t i = 0; i <= 2 * NNUE_HIDDEN; ++i)
            ASSERT_EQ(i < 2 * NNUE_HIDDEN ? net.P[net.OutputAt(b) + i] : net.P[net.OutputBiasAt(b)],
                      i < 2 * NNUE_HIDDEN ? net.P[net.OutputAt() + i] : net.P[net.OutputBiasAt()]);
    std::vector<unsigned char> bytes;
    ASSERT_EQ(QuantiseNetwork(net, bytes), "");
    std::vector<int> expected;
    for (const char* fen : TrainingFens) {
        SetupPosition(fen, false);
        expected.push_back(Game().NnueEvaluateFresh());
    }
    ASSERT_EQ(LoadNetwork(bytes.data(), bytes.size()), "");
    for (size_t i = 0; i < expected.size(); ++i) {
        SetupPosition(TrainingFens[i], false);
        EXPECT_EQ(Game().NnueEvaluateFresh(), expected[i]) << TrainingFens[i];
    }

    // The one-head network copied into king buckets, against the one-head network on the position as
    // given (both kings on files a-d) or mirrored left to right (both on e-h). Factorised, its rows go to
    // the shared block, the bucket rows stay 0, and the file is the same; a file of king buckets goes to
    // the bucket rows.
    TTrainNet<float> kings(NNUE_HIDDEN, 1, NNUE_QB, NNUE_KING_BUCKETS),
        factorised(NNUE_HIDDEN, 1, NNUE_QB, NNUE_KING_BUCKETS, true);
    ASSERT_EQ(DequantiseNetwork(oneHead, kings), "");
    ASSERT_EQ(QuantiseNetwork(kings, bytes), "");
    ASSERT_EQ(DequantiseNetwork(oneHead, factorised), "");
    EXPECT_EQ(std::count(factorised.P.begin(),
                         factorised.P.begin() + static_cast<std::ptrdiff_t>(factorised.SharedAt()), 0.0f),
              static_cast<std::ptrdiff_t>(factorised.SharedAt()));
    std::vector<unsigned char> again;
    ASSERT_EQ(QuantiseNetwork(factorised, again), "");
    EXPECT_EQ(again, bytes);
    ASSERT_EQ(DequantiseNetwork(bytes, factorised), "");
    ASSERT_EQ(QuantiseNetwork(factorised, again), "");
    EXPECT_EQ(again, bytes);
    auto mirrored = [](const std::string& fen) {
        std::string out;
        for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
            end = fen.find_first_of("/ ", start);
            out += std::string(fen.rbegin() + static_cast<std::ptrdiff_t>(fen.size() - end),
                               fen.rend() - static_cast<std::ptrdiff_t>(start)) +
                   fen[end];
            if (fen[end] == ' ') break;
        }
        return out + fen[out.size()] + " - - 0 1";
    };
    const struct {
        std::string fen;
        bool kingsOnTheRight;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", true},
        {"r1bq1rk1/pp2nppp/2n1p3/3pP3/2pP4/P1P2N2/2P2PPP/R1BQKB1R b - - 0 9", true},
        {"2kr3r/ppp2ppp/2n5/8/4P3/8/PPP2PPP/2KR3R w - - 0 1", false},
        {"8/2p5/3p4/KP5r/1R3p2/2k5/4P1P1/8 b - - 0 1", false},
    };
    ASSERT_EQ(mirrored(cases[2].fen), "r3rk2/ppp2ppp/5n2/8/3P4/8/PPP2PPP/R3RK2 w - - 0 1");
    for (const auto& c : cases) {
        ASSERT_EQ(LoadNetwork(oneHead.data(), oneHead.size()), "");
        SetupPosition(c.kingsOnTheRight ? mirrored(c.fen) : c.fen, false);
        const int want = Game().NnueEvaluateFresh();
        ASSERT_EQ(LoadNetwork(bytes.data(), bytes.size()), "");
        SetupPosition(c.fen, false);
        EXPECT_EQ(Game().NnueEvaluateFresh(), want) << c.fen;
    }
    LoadNetworkFile("<built-in>");
    SetupPosition(StartFen, false);
}

// The trainer's inputs are the engine's: a network of king buckets (plain or factorised, the file
// holding the sums), or of 512 hidden units, whose values lie on the quantisation grid scores positions
// (kings in every bucket, on both halves, either side to move) in the trainer as the engine does,
// within the engine's rounding.
TEST_F(Trainer, TrainerSeesTheEnginesKingBuckets) {
    const struct {
        int hidden, kings;
        bool factorised;
    } shapes[] = {
        {NNUE_HIDDEN, NNUE_KING_BUCKETS, false}, {NNUE_HIDDEN, NNUE_KING_BUCKETS, true}, {NNUE_MAX_HIDDEN, 1, false}};
    for (const auto& [hidden, kings, factorised] : shapes) {
        TTrainNet<double> net(hidden, 1, NNUE_QB, kings, factorised);
        std::mt19937_64 rng(7);
        auto grid = [&rng](int lo, int hi, double scale) {
            return std::uniform_int_distribution<int>(lo, hi)(rng) / scale;
        };
        for (size_t i = 0; i < net.BiasAt(); ++i) net.P[i] = grid(-30, 30, NNUE_QA);
        for (size_t i = net.BiasAt(); i < net.OutputAt(); ++i) net.P[i] = grid(0, 120, NNUE_QA);
        for (size_t i = net.OutputAt(); i < net.OutputBiasAt(); ++i) net.P[i] = grid(-127, 127, NNUE_QB);
        TTrainNet<float> single(hidden, 1, NNUE_QB, kings, factorised);
        for (size_t i = 0; i < net.P.size(); ++i) single.P[i] = static_cast<float>(net.P[i]);
        std::vector<unsigned char> bytes;
        ASSERT_EQ(QuantiseNetwork(single, bytes), "");
        ASSERT_EQ(LoadNetwork(bytes.data(), bytes.size()), "");
        const char* const fens[] = {
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
            "r1bq1rk1/pp2nppp/2n1p3/3pP3/2pP4/P1P2N2/2P2PPP/R1BQKB1R b KQ - 0 9",
            "1k1r3r/ppp2ppp/2n5/8/4P3/8/PPP2PPP/1K1R3R w - - 0 1",
            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
            "8/2p2k2/3p4/1P5r/1R3p2/8/3KP1P1/8 b - - 0 1",
        };
        for (const char* fen : fens) {
            SetupPosition(fen, false);
            const int engine = Game().NnueEvaluateFresh();
            TTrainSample s;
            MakeTrainSample(EncodePosition(), false, s, kings);
            // with only the result weighed, and a lost result, the loss is the prediction squared
            s.Result = 0;
            const double predicted = std::sqrt(TrainSampleLoss(net, s, TTrainTarget{NNUE_SCALE, 1.0}, nullptr));
            const double score = std::log(predicted / (1 - predicted)) * NNUE_SCALE;
            EXPECT_NEAR(engine, score, 1.5) << fen << " " << hidden << " hidden, " << kings << " king buckets"
                                            << (factorised ? " (factorised)" : "");
            EXPECT_GT(std::abs(score), 20) << fen;
        }
    }
    LoadNetworkFile("<built-in>");
    SetupPosition(StartFen, false);
}
