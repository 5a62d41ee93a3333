// The network trainer: float weights, hand-written gradients, Adam, batches split over threads;
// quantised to the engine's integers at the end.
//
// Loss: (sigmoid(out x SCALE / K) - target)^2 with target = (1 - w) sigmoid(score / K) + w result,
// score and result from the side to move's view; K is fitted to the data's results unless given.
#include "tools/Train.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/UTypes.h"
#include "eval/Nnue.h"
#include "tools/DataFormat.h"
#include "tools/DataGen.h"

namespace {

constexpr int H = NNUE_HIDDEN;
constexpr int MAX_PIECES = 32;
// Limits kept by the quantised network: 32 feature weights and the bias fit an int16 accumulator,
// output weights stay within 127 / QB.
constexpr float FEATURE_WEIGHT_LIMIT = 1.98f;
constexpr float OUTPUT_WEIGHT_LIMIT = 127.0f / NNUE_QB;

struct TTrainOptions {
    std::string Out;
    std::string FloatOut;
    std::vector<std::string> Data;
    int Epochs = 10;
    int Batch = 16384;
    int Threads = 4;
    double Lr = 1e-3;
    double LrDrop = 0.3;  // the rate is multiplied by this after each third of the epochs
    double ResultWeight = 0.3;
    double K = 0;
    int MaxScore = 3000;
    double HeldOut = 0.05;
    bool Mirror = false;
    uint64_t Seed = 1;
};

// The float network; the same layout serves the gradients and Adam's moments.
struct TParams {
    std::vector<float> W;   // [input][hidden]
    std::vector<float> B;   // [hidden]
    std::vector<float> OW;  // [2][hidden]: side to move's half first
    float OB = 0;
    TParams() : W(NNUE_INPUTS * H, 0.0f), B(H, 0.0f), OW(2 * H, 0.0f) {}
    void Zero() {
        std::fill(W.begin(), W.end(), 0.0f);
        std::fill(B.begin(), B.end(), 0.0f);
        std::fill(OW.begin(), OW.end(), 0.0f);
        OB = 0;
    }
};

struct TSample {
    int16_t White[MAX_PIECES];  // feature indices from White's view
    int8_t Count;
    int8_t Stm;
    int16_t Score;
    float Result;  // side to move's view: 1 won, 0.5 drawn, 0 lost
};

double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// The inputs of a decoded board as each side sees them; mirrored, the files are reversed.
void Features(const int board[64], bool mirror, TSample& s) {
    int n = 0;
    for (int sq = 0; sq < 64 && n < MAX_PIECES; ++sq) {
        const int code = board[sq];
        if (!code) continue;
        const int colour = code >> 3, type = code & 7;
        const int at = mirror ? sq ^ 7 : sq;
        s.White[n] = static_cast<int16_t>((colour * 6 + type - 1) * 64 + at);
        ++n;
    }
    s.Count = static_cast<int8_t>(n);
}

bool ReadRecords(const std::string& path, std::vector<TDataRecord>& out) {
    std::string error;
    if (ReadAllDataRecords(path, out, error)) return true;
    std::fprintf(stderr, "train: %s\n", error.c_str());
    return false;
}

// The K for which sigmoid(score / K) predicts the results best (golden-section search).
double FitScale(const std::vector<TSample>& samples) {
    auto error = [&](double k) {
        double e = 0;
        for (const TSample& s : samples) {
            const double d = Sigmoid(s.Score / k) - s.Result;
            e += d * d;
        }
        return e;
    };
    double lo = 50, hi = 3000;
    for (int i = 0; i < 50; ++i) {
        const double m1 = lo + (hi - lo) * 0.382, m2 = lo + (hi - lo) * 0.618;
        if (error(m1) < error(m2)) hi = m2;
        else lo = m1;
    }
    return (lo + hi) / 2;
}

// One sample forward and, with grad, backward (adding into grad). Returns the squared error.
template <int Variant>
__attribute__((always_inline)) inline double StepOf(const TParams& p, const TSample& s, double k, double resultWeight,
                                                    TParams* grad) {
    alignas(32) float acc[2][H];  // [0] side to move, [1] the other side
    // Black's view: colours exchanged, the board flipped
    int16_t black[MAX_PIECES];
    for (int i = 0; i < s.Count; ++i) black[i] = static_cast<int16_t>((s.White[i] + 384) % 768 ^ 56);
    const int16_t* lists[2] = {s.Stm == WHITE ? s.White : black, s.Stm == WHITE ? black : s.White};
    for (int h = 0; h < 2; ++h) {
        float* a = acc[h];
        std::memcpy(a, p.B.data(), sizeof(float) * H);
        for (int i = 0; i < s.Count; ++i) {
            const float* row = &p.W[static_cast<size_t>(lists[h][i]) * H];
            for (int j = 0; j < H; ++j) a[j] += row[j];
        }
    }
    float out = p.OB;
    for (int h = 0; h < 2; ++h) {
        const float* w = &p.OW[h * H];
        for (int j = 0; j < H; ++j) {
            const float c = std::clamp(acc[h][j], 0.0f, 1.0f);
            out += w[j] * c * c;
        }
    }
    const double scale = NNUE_SCALE / k;
    const double predicted = Sigmoid(out * scale);
    const double target = (1 - resultWeight) * Sigmoid(s.Score / k) + resultWeight * s.Result;
    const double diff = predicted - target;
    if (!grad) return diff * diff;

    const float g = static_cast<float>(2 * diff * predicted * (1 - predicted) * scale);
    grad->OB += g;
    for (int h = 0; h < 2; ++h) {
        const float* w = &p.OW[h * H];
        float* gw = &grad->OW[h * H];
        alignas(32) float d[H];
        for (int j = 0; j < H; ++j) {
            const float x = acc[h][j];
            const float c = std::clamp(x, 0.0f, 1.0f);
            gw[j] += g * c * c;
            d[j] = (x > 0.0f && x < 1.0f) ? g * w[j] * 2.0f * x : 0.0f;
        }
        for (int j = 0; j < H; ++j) grad->B[j] += d[j];
        for (int i = 0; i < s.Count; ++i) {
            float* row = &grad->W[static_cast<size_t>(lists[h][i]) * H];
            for (int j = 0; j < H; ++j) row[j] += d[j];
        }
    }
    return diff * diff;
}

#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
// The same loops compiled for AVX2 and FMA, used where the processor has them.
__attribute__((target("avx2,fma"))) double StepAvx2(const TParams& p, const TSample& s, double k, double resultWeight,
                                                    TParams* grad) {
    return StepOf<1>(p, s, k, resultWeight, grad);
}
const bool HasAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif

double Step(const TParams& p, const TSample& s, double k, double resultWeight, TParams* grad) {
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
    if (HasAvx2) return StepAvx2(p, s, k, resultWeight, grad);
#endif
    return StepOf<0>(p, s, k, resultWeight, grad);
}

struct TAdam {
    TParams M, V;
    int T = 0;
    void Update(std::vector<float>& w, const std::vector<float>& g, std::vector<float>& m, std::vector<float>& v,
                double lr, float limit) {
        const double c1 = 1 - std::pow(0.9, T), c2 = 1 - std::pow(0.999, T);
        for (size_t i = 0; i < w.size(); ++i) {
            m[i] = 0.9f * m[i] + 0.1f * g[i];
            v[i] = 0.999f * v[i] + 0.001f * g[i] * g[i];
            const double step = lr * (m[i] / c1) / (std::sqrt(v[i] / c2) + 1e-8);
            w[i] = std::clamp(static_cast<float>(w[i] - step), -limit, limit);
        }
    }
    void Apply(TParams& p, const TParams& g, double lr) {
        ++T;
        Update(p.W, g.W, M.W, V.W, lr, FEATURE_WEIGHT_LIMIT);
        Update(p.B, g.B, M.B, V.B, lr, 1e9f);
        Update(p.OW, g.OW, M.OW, V.OW, lr, OUTPUT_WEIGHT_LIMIT);
        std::vector<float> ob{p.OB}, gob{g.OB}, mob{M.OB}, vob{V.OB};
        Update(ob, gob, mob, vob, lr, 1e9f);
        p.OB = ob[0];
        M.OB = mob[0];
        V.OB = vob[0];
    }
};

// Mean error over samples, split over threads.
double MeanError(const TParams& p, const std::vector<TSample>& samples, const TTrainOptions& o, double k) {
    std::vector<double> sums(o.Threads, 0.0);
    std::vector<std::thread> pool;
    for (int t = 0; t < o.Threads; ++t)
        pool.emplace_back([&, t] {
            for (size_t i = t; i < samples.size(); i += o.Threads)
                sums[t] += Step(p, samples[i], k, o.ResultWeight, nullptr);
        });
    for (std::thread& th : pool) th.join();
    double total = 0;
    for (double s : sums) total += s;
    return samples.empty() ? 0 : total / samples.size();
}

template <typename T>
void Put(std::ofstream& out, const T* values, size_t n) {
    out.write(reinterpret_cast<const char*>(values), static_cast<std::streamsize>(n * sizeof(T)));
}

bool WriteNetwork(const TParams& p, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    out.write(NNUE_MAGIC, 8);
    const int32_t header[5] = {NNUE_INPUTS, H, NNUE_QA, NNUE_QB, NNUE_SCALE};
    Put(out, header, 5);
    auto quantise = [](float v, double scale, double lo, double hi) {
        return static_cast<int16_t>(std::clamp(std::nearbyint(v * scale), lo, hi));
    };
    std::vector<int16_t> w(p.W.size()), b(H), ow(2 * H);
    for (size_t i = 0; i < w.size(); ++i) w[i] = quantise(p.W[i], NNUE_QA, -32767, 32767);
    for (int i = 0; i < H; ++i) b[i] = quantise(p.B[i], NNUE_QA, -32767, 32767);
    for (int i = 0; i < 2 * H; ++i) ow[i] = quantise(p.OW[i], NNUE_QB, -127, 127);
    const int32_t ob = static_cast<int32_t>(std::nearbyint(p.OB * NNUE_QA * NNUE_QB));
    Put(out, w.data(), w.size());
    Put(out, b.data(), b.size());
    Put(out, ow.data(), ow.size());
    Put(out, &ob, 1);
    return static_cast<bool>(out);
}

// The float network as plain little-endian float32 in the same order (for the trainer checks).
bool WriteFloats(const TParams& p, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    Put(out, p.W.data(), p.W.size());
    Put(out, p.B.data(), p.B.size());
    Put(out, p.OW.data(), p.OW.size());
    Put(out, &p.OB, 1);
    return static_cast<bool>(out);
}

void Usage() {
    std::fprintf(stderr,
                 "usage: torvex train --out NET.bin [options] DATA...\n"
                 "  --epochs N (10)  --batch N (16384)  --threads N (4)  --lr X (0.001)  --lr-drop X (0.3)\n"
                 "  --wdl X (0.3, weight of the game result in the target)  --k X (0 = fitted)\n"
                 "  --max-score N (3000, positions scored beyond are left out)  --held-out X (0.05, the last\n"
                 "  share of each file, for validation)  --mirror (train on each position mirrored too)\n"
                 "  --seed N (1)  --float-out FILE (the float weights, for checks)\n");
}

bool ParseTrainOptions(int argc, char** argv, TTrainOptions& o) {
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "help" || name == "--help") return false;
        if (name == "--mirror") {
            o.Mirror = true;
            continue;
        }
        if (name.rfind("--", 0) != 0) {
            o.Data.push_back(name);
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "train: %s needs a value\n", name.c_str());
            return false;
        }
        const std::string value = argv[++i];
        char* end = nullptr;
        const double v = std::strtod(value.c_str(), &end);
        const bool number = end && *end == '\0' && !value.empty();
        if (name == "--out") o.Out = value;
        else if (name == "--float-out") o.FloatOut = value;
        else if (name == "--epochs" && number && v >= 1 && v <= 1000) o.Epochs = static_cast<int>(v);
        else if (name == "--batch" && number && v >= 1 && v <= 1 << 20) o.Batch = static_cast<int>(v);
        else if (name == "--threads" && number && v >= 1 && v <= 64) o.Threads = static_cast<int>(v);
        else if (name == "--lr" && number && v > 0 && v < 1) o.Lr = v;
        else if (name == "--lr-drop" && number && v > 0 && v <= 1) o.LrDrop = v;
        else if (name == "--wdl" && number && v >= 0 && v <= 1) o.ResultWeight = v;
        else if (name == "--k" && number && v >= 0 && v < 100000) o.K = v;
        else if (name == "--max-score" && number && v >= 1 && v <= 32767) o.MaxScore = static_cast<int>(v);
        else if (name == "--held-out" && number && v >= 0 && v < 1) o.HeldOut = v;
        else if (name == "--seed" && number && v >= 0) o.Seed = static_cast<uint64_t>(v);
        else {
            std::fprintf(stderr, "train: unknown option or bad value: %s %s\n", name.c_str(), value.c_str());
            return false;
        }
    }
    if (o.Out.empty() || o.Data.empty()) {
        std::fprintf(stderr, "train: --out and at least one data file are needed\n");
        return false;
    }
    return true;
}

}  // namespace

int RunTrain(int argc, char** argv) {
    TTrainOptions o;
    if (!ParseTrainOptions(argc, argv, o)) {
        Usage();
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

    std::vector<TSample> train, held;
    size_t read = 0;
    for (const std::string& path : o.Data) {
        std::vector<TDataRecord> records;
        if (!ReadRecords(path, records)) {
            std::fprintf(stderr, "train: cannot read %s\n", path.c_str());
            return 1;
        }
        read += records.size();
        const size_t firstHeld = records.size() - static_cast<size_t>(records.size() * o.HeldOut);
        for (size_t i = 0; i < records.size(); ++i) {
            const TDataRecord& r = records[i];
            if (std::abs(r.Score) >= o.MaxScore) continue;
            int board[64];
            DecodeBoard(r, board);
            TSample s;
            s.Stm = static_cast<int8_t>(r.SideToMove & 1);
            s.Score = r.Score;
            const float white = r.Result / 2.0f;
            s.Result = s.Stm == WHITE ? white : 1.0f - white;
            Features(board, false, s);
            if (i >= firstHeld) {
                held.push_back(s);
                continue;
            }
            train.push_back(s);
            if (o.Mirror) {
                Features(board, true, s);
                train.push_back(s);
            }
        }
    }
    const double k = o.K > 0 ? o.K : FitScale(train);
    std::printf("%zu records read; %zu training samples%s, %zu held out; K %.1f; %.0f s\n", read, train.size(),
                o.Mirror ? " (with mirrored copies)" : "", held.size(), k, seconds());
    std::fflush(stdout);

    std::mt19937_64 rng(o.Seed);
    TParams p;
    std::normal_distribution<float> init(0.0f, 0.05f);
    for (float& w : p.W) w = init(rng);
    for (float& w : p.OW) w = init(rng);
    std::fill(p.B.begin(), p.B.end(), 0.1f);

    TAdam adam;
    std::vector<TParams> grads(o.Threads);
    std::vector<size_t> order(train.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    double lr = o.Lr;
    const int dropEvery = std::max(1, o.Epochs / 3);
    for (int epoch = 1; epoch <= o.Epochs; ++epoch) {
        std::shuffle(order.begin(), order.end(), rng);
        double trainError = 0;
        for (size_t first = 0; first < order.size(); first += o.Batch) {
            const size_t last = std::min(order.size(), first + o.Batch);
            std::vector<double> errors(o.Threads, 0.0);
            std::vector<std::thread> pool;
            for (int t = 0; t < o.Threads; ++t)
                pool.emplace_back([&, t] {
                    grads[t].Zero();
                    for (size_t i = first + t; i < last; i += o.Threads)
                        errors[t] += Step(p, train[order[i]], k, o.ResultWeight, &grads[t]);
                });
            for (std::thread& th : pool) th.join();
            TParams& g = grads[0];
            for (int t = 1; t < o.Threads; ++t) {
                for (size_t i = 0; i < g.W.size(); ++i) g.W[i] += grads[t].W[i];
                for (int i = 0; i < H; ++i) g.B[i] += grads[t].B[i];
                for (int i = 0; i < 2 * H; ++i) g.OW[i] += grads[t].OW[i];
                g.OB += grads[t].OB;
            }
            // the gradient of the batch's mean error
            const float inv = 1.0f / static_cast<float>(last - first);
            for (float& v : g.W) v *= inv;
            for (float& v : g.B) v *= inv;
            for (float& v : g.OW) v *= inv;
            g.OB *= inv;
            adam.Apply(p, g, lr);
            for (double e : errors) trainError += e;
        }
        const double heldError = MeanError(p, held, o, k);
        std::printf("epoch %d/%d: train %.6f held out %.6f lr %.2e %.0f s\n", epoch, o.Epochs,
                    trainError / std::max<size_t>(1, train.size()), heldError, lr, seconds());
        std::fflush(stdout);
        if (epoch % dropEvery == 0) lr *= o.LrDrop;
    }
    if (!WriteNetwork(p, o.Out) || (!o.FloatOut.empty() && !WriteFloats(p, o.FloatOut))) {
        std::fprintf(stderr, "train: cannot write %s\n", o.Out.c_str());
        return 1;
    }
    std::printf("wrote %s; %.0f s\n", o.Out.c_str(), seconds());
    return 0;
}
