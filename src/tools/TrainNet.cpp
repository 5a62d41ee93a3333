#include "tools/TrainNet.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>

#include "core/UTypes.h"

namespace {

constexpr int BLOCK = 64;

// BLOCK values as a few vectors (GCC and clang vector types: the widest the target has).
template <typename Real>
struct TBlock {
    typedef Real Vector __attribute__((vector_size(64)));
    static constexpr int COUNT = BLOCK * sizeof(Real) / 64;
    Vector V[COUNT];
    void Load(const Real* p) { std::memcpy(V, p, sizeof(V)); }
    void Store(Real* p) const { std::memcpy(p, V, sizeof(V)); }
    void Add(const Real* p) {
        Vector x[COUNT];
        std::memcpy(x, p, sizeof(x));
        for (int k = 0; k < COUNT; ++k) V[k] += x[k];
    }
    // p += these values
    void AddTo(Real* p) const {
        Vector x[COUNT];
        std::memcpy(x, p, sizeof(x));
        for (int k = 0; k < COUNT; ++k) x[k] += V[k];
        std::memcpy(p, x, sizeof(x));
    }
};

// The error and its gradient: both halves share the feature weights, so their gradients add up in
// the same rows.
template <typename Real>
__attribute__((always_inline)) inline double LossOf(const TTrainNet<Real>& net, const TTrainSample& s,
                                                    const TTrainTarget& t, TTrainNet<Real>* grad) {
    const int H = net.Hidden;
    const Real* w = net.P.data();
    const Real* bias = w + net.BiasAt();
    const Real* outW = w + net.OutputAt();
    alignas(64) Real acc[2][TRAIN_MAX_HIDDEN];
    // Blocks of BLOCK units stay in registers while the rows are added (H is a multiple of 64); the
    // output sum runs in 16 lanes.
    Real lanes[16] = {};
    for (int h = 0; h < 2; ++h) {
        for (int jb = 0; jb < H; jb += BLOCK) {
            TBlock<Real> r;
            r.Load(bias + jb);
            for (int i = 0; i < s.Count; ++i) r.Add(w + static_cast<size_t>(s.Features[h][i]) * H + jb);
            r.Store(acc[h] + jb);
        }
        const Real* ow = outW + h * H;
        for (int jb = 0; jb < H; jb += 16)
            for (int k = 0; k < 16; ++k) {
                const Real c = std::min(std::max(acc[h][jb + k], Real(0)), Real(1));
                lanes[k] += ow[jb + k] * c * c;
            }
    }
    Real out = net.P[net.OutputBiasAt()];
    for (Real lane : lanes) out += lane;
    const double scale = NNUE_SCALE / t.K;
    const double predicted = 1 / (1 + std::exp(-out * scale));
    const double wanted = (1 - t.ResultWeight) / (1 + std::exp(-s.Score / t.K)) + t.ResultWeight * s.Result;
    const double diff = predicted - wanted;
    if (!grad) return diff * diff;

    // d error / d output
    const Real g = static_cast<Real>(2 * diff * predicted * (1 - predicted) * scale);
    Real* gw = grad->P.data();
    Real* gBias = gw + grad->BiasAt();
    Real* gOut = gw + grad->OutputAt();
    gw[grad->OutputBiasAt()] += g;
    for (int h = 0; h < 2; ++h) {
        const Real* ow = outW + h * H;
        Real* gow = gOut + h * H;
        alignas(64) Real d[TRAIN_MAX_HIDDEN];
        for (int j = 0; j < H; ++j) {
            const Real x = acc[h][j];
            const Real c = std::min(std::max(x, Real(0)), Real(1));
            gow[j] += g * c * c;
            // the activation's slope 2x inside (0, 1), flat outside
            d[j] = (x > Real(0) && x < Real(1)) ? g * ow[j] * Real(2) * x : Real(0);
        }
        for (int j = 0; j < H; ++j) gBias[j] += d[j];
        for (int jb = 0; jb < H; jb += BLOCK) {
            TBlock<Real> r;
            r.Load(d + jb);
            for (int i = 0; i < s.Count; ++i) r.AddTo(gw + static_cast<size_t>(s.Features[h][i]) * H + jb);
        }
    }
    return diff * diff;
}

#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
// The same loops compiled for wider vectors, used where the processor has them.
__attribute__((target("avx2,fma"))) double LossAvx2(const TTrainNet<float>& net, const TTrainSample& s,
                                                    const TTrainTarget& t, TTrainNet<float>* grad) {
    return LossOf(net, s, t, grad);
}
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma"))) double LossAvx512(const TTrainNet<float>& net,
                                                                                const TTrainSample& s,
                                                                                const TTrainTarget& t,
                                                                                TTrainNet<float>* grad) {
    return LossOf(net, s, t, grad);
}
const int VectorLevel = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? 2
                        : __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")       ? 1
                                                                                                : 0;
#endif

// The quantised value of v at the given scale, or the reason it has none.
std::string Quantise(float v, double scale, int64_t limit, const char* what, size_t index, int64_t& q) {
    if (!std::isfinite(v)) return std::string(what) + " " + std::to_string(index) + " is not finite";
    q = static_cast<int64_t>(std::nearbyint(static_cast<double>(v) * scale));
    if (q > limit || q < -limit)
        return std::string(what) + " " + std::to_string(index) + " quantises to " + std::to_string(q) + ", beyond +-" +
               std::to_string(limit) + " (it would be clipped)";
    return std::string();
}

}  // namespace

std::vector<TParamGroup> TrainParamGroups(int hidden) {
    const size_t bias = static_cast<size_t>(NNUE_INPUTS) * hidden, output = bias + hidden, last = output + 2 * hidden;
    return {
        {0, bias, static_cast<float>(TRAIN_FEATURE_WEIGHT_MAX) / NNUE_QA, true},
        {bias, output, static_cast<float>(TRAIN_FEATURE_BIAS_MAX) / NNUE_QA, false},
        {output, last, static_cast<float>(NNUE_OUTPUT_WEIGHT_MAX) / NNUE_QB, true},
        {last, last + 1, static_cast<float>(NNUE_OUTPUT_BIAS_MAX) / (NNUE_QA * NNUE_QB), false},
    };
}

void MakeTrainSample(const TDataRecord& r, bool mirror, TTrainSample& s) {
    const int stm = r.SideToMove & 1;
    int n = 0;
    for (uint64_t b = r.Occupied; b && n < NNUE_MAX_PIECES; b &= b - 1, ++n) {
        const int sq = std::countr_zero(b) ^ (mirror ? 7 : 0);
        const int code = (r.Pieces[n >> 1] >> (4 * (n & 1))) & 15;
        const int colour = code >> 3, type = code & 7;
        // as White sees it, and as Black does: colours exchanged, the board flipped
        const int white = (colour * 6 + type - 1) * 64 + sq;
        const int black = ((colour ^ 1) * 6 + type - 1) * 64 + (sq ^ 56);
        s.Features[0][n] = static_cast<int16_t>(stm == WHITE ? white : black);
        s.Features[1][n] = static_cast<int16_t>(stm == WHITE ? black : white);
    }
    s.Count = n;
    s.Score = r.Score;
    const float white = r.Result / 2.0f;
    s.Result = stm == WHITE ? white : 1.0f - white;
}

double TrainSampleLoss(const TTrainNet<float>& net, const TTrainSample& sample, const TTrainTarget& target,
                       TTrainNet<float>* grad) {
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
    if (VectorLevel == 2) return LossAvx512(net, sample, target, grad);
    if (VectorLevel == 1) return LossAvx2(net, sample, target, grad);
#endif
    return LossOf(net, sample, target, grad);
}

double TrainSampleLoss(const TTrainNet<double>& net, const TTrainSample& sample, const TTrainTarget& target,
                       TTrainNet<double>* grad) {
    return LossOf(net, sample, target, grad);
}

void InitTrainNet(TTrainNet<float>& net, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<float> init(0.0f, 0.05f);
    for (size_t i = 0; i < net.P.size(); ++i) net.P[i] = init(rng);
    for (size_t i = net.BiasAt(); i < net.OutputAt(); ++i) net.P[i] = 0.1f;
    net.P[net.OutputBiasAt()] = 0;
}

std::string DequantiseNetwork(const std::vector<unsigned char>& bytes, TTrainNet<float>& net) {
    const int H = net.Hidden;
    const size_t count = net.OutputBiasAt();
    if (bytes.size() != NNUE_HEADER_SIZE + sizeof(int16_t) * count + sizeof(int32_t))
        return "not a network of " + std::to_string(H) + " hidden units (size " + std::to_string(bytes.size()) + ")";
    int32_t header[5];
    std::memcpy(header, bytes.data() + 8, sizeof(header));
    if (std::memcmp(bytes.data(), NNUE_MAGIC, 8) != 0 || header[0] != NNUE_INPUTS || header[1] != H ||
        header[2] != NNUE_QA || header[3] != NNUE_QB || header[4] != NNUE_SCALE)
        return "another network format or shape";
    std::vector<int16_t> values(count);
    std::memcpy(values.data(), bytes.data() + NNUE_HEADER_SIZE, sizeof(int16_t) * count);
    int32_t outputBias = 0;
    std::memcpy(&outputBias, bytes.data() + bytes.size() - sizeof(outputBias), sizeof(outputBias));
    for (size_t i = 0; i < count; ++i)
        net.P[i] = static_cast<float>(values[i]) / (i < net.OutputAt() ? NNUE_QA : NNUE_QB);
    net.P[net.OutputBiasAt()] = static_cast<float>(outputBias) / (NNUE_QA * NNUE_QB);
    return std::string();
}

std::string QuantiseNetwork(const TTrainNet<float>& net, std::vector<unsigned char>& bytes) {
    const int H = net.Hidden;
    std::vector<int16_t> values(net.OutputBiasAt());
    const char* names[3] = {"feature weight", "feature bias", "output weight"};
    const std::vector<TParamGroup> groups = TrainParamGroups(H);
    const double scales[4] = {NNUE_QA, NNUE_QA, NNUE_QB, static_cast<double>(NNUE_QA) * NNUE_QB};
    const int64_t limits[4] = {TRAIN_FEATURE_WEIGHT_MAX, TRAIN_FEATURE_BIAS_MAX, NNUE_OUTPUT_WEIGHT_MAX,
                               NNUE_OUTPUT_BIAS_MAX};
    int64_t q = 0;
    for (int g = 0; g < 3; ++g)
        for (size_t i = groups[g].Begin; i < groups[g].End; ++i) {
            const std::string fault = Quantise(net.P[i], scales[g], limits[g], names[g], i - groups[g].Begin, q);
            if (!fault.empty()) return fault;
            values[i] = static_cast<int16_t>(q);
        }
    std::string fault = Quantise(net.P[net.OutputBiasAt()], scales[3], limits[3], "output bias", 0, q);
    if (!fault.empty()) return fault;
    const int32_t outputBias = static_cast<int32_t>(q);
    const int16_t* bias = values.data() + net.BiasAt();
    fault = CheckNetworkValues(values.data(), bias, bias + H, outputBias, H);
    if (!fault.empty()) return fault;

    const int32_t header[5] = {NNUE_INPUTS, H, NNUE_QA, NNUE_QB, NNUE_SCALE};
    bytes.assign(NNUE_HEADER_SIZE + sizeof(int16_t) * values.size() + sizeof(outputBias), 0);
    std::memcpy(bytes.data(), NNUE_MAGIC, 8);
    std::memcpy(bytes.data() + 8, header, sizeof(header));
    std::memcpy(bytes.data() + NNUE_HEADER_SIZE, values.data(), sizeof(int16_t) * values.size());
    std::memcpy(bytes.data() + bytes.size() - sizeof(outputBias), &outputBias, sizeof(outputBias));
    return std::string();
}
