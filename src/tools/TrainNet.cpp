/*
 * Computes the squared error and gradient of single positions on a float network, applies the
 * optimiser's step, and converts networks to and from the engine's quantised file. MakeTrainSample
 * turns a data record into a sample, TrainSampleLoss scores it and adds its gradient to an array
 * laid out like the network's, and AdamStep turns averaged gradients into new weights held within
 * the limits it is given. TrainParamGroups supplies those limits from the same constants that
 * QuantiseNetwork checks, which refuses a value beyond them instead of clipping it. The two hot
 * loops are written once and compiled for several instruction sets; VectorLevel picks one at run
 * time.
 */
#include "tools/TrainNet.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>

#include "core/UTypes.h"

namespace {

// LossOf steps through the hidden units by this much. With 96 units the second block would cover
// units 64 to 127 and run into the next row.
constexpr int BLOCK = 64;

// BLOCK values as a few vectors (GCC and clang vector types: the widest the target has).
template <typename Real>
struct TBlock {
    typedef Real Vector __attribute__((vector_size(64)));
    // A block is 64 * 4 / 64 = 4 vectors of float, or 8 of double.
    static constexpr int COUNT = BLOCK * sizeof(Real) / 64;
    Vector V[COUNT];
    // Copying with memcpy lets p have any alignment; a row in the parameter array need not start
    // on a 64-byte boundary.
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
    // net is only read and every write goes to grad, so threads can share a network if each has a
    // grad of its own. grad must have net's shape, because the same feature indices are applied to
    // both arrays.
    const int H = net.Hidden;
    const Real* w = net.P.data();
    const Real* bias = w + net.BiasAt();
    // the accumulators are shared, the output layer is the head's of this piece count
    const int head = NnueBucket(s.Count, net.Buckets);
    const Real* outW = w + net.OutputAt(head);
    // a factorised network adds each input's shared row to its bucket's row
    const Real* shared = net.Factorised ? w + net.SharedAt() : nullptr;
    // Index 0 is the side to move's accumulator and 1 the other side's, as in Features. The fixed
    // size limits Hidden to TRAIN_MAX_HIDDEN.
    alignas(64) Real acc[2][TRAIN_MAX_HIDDEN];
    // Blocks of BLOCK units stay in registers while the rows are added (H is a multiple of 64); the
    // output sum runs in 16 lanes.
    Real lanes[16] = {};
    for (int h = 0; h < 2; ++h) {
        for (int jb = 0; jb < H; jb += BLOCK) {
            TBlock<Real> r;
            r.Load(bias + jb);
            // Inputs are 0 or 1, so a unit's value is its bias plus the weights of the active
            // rows, with no multiplication.
            for (int i = 0; i < s.Count; ++i) r.Add(w + static_cast<size_t>(s.Features[h][i]) * H + jb);
            // A feature index is the king bucket times NNUE_INPUTS plus the input, so the
            // remainder finds the input's shared row whatever the bucket.
            if (shared)
                for (int i = 0; i < s.Count; ++i)
                    r.Add(shared + static_cast<size_t>(s.Features[h][i] % NNUE_INPUTS) * H + jb);
            r.Store(acc[h] + jb);
        }
        const Real* ow = outW + h * H;
        // Unit j adds to lane j % 16. Separate sums can be computed in vectors without changing
        // the order of the floating-point additions, which a single running sum would not allow.
        for (int jb = 0; jb < H; jb += 16)
            for (int k = 0; k < 16; ++k) {
                // An accumulator of 0.5 contributes 0.25 of its output weight, one of 1.7 the
                // whole weight, and a negative one nothing.
                const Real c = std::min(std::max(acc[h][jb + k], Real(0)), Real(1));
                lanes[k] += ow[jb + k] * c * c;
            }
    }
    Real out = net.P[net.OutputBiasAt(head)];
    for (Real lane : lanes) out += lane;
    const double scale = NNUE_SCALE / t.K;
    const double predicted = 1 / (1 + std::exp(-out * scale));
    // With ResultWeight 0.25, a score of 0 and a win, the target is 0.75 * 0.5 + 0.25 * 1 = 0.625.
    const double wanted = (1 - t.ResultWeight) / (1 + std::exp(-s.Score / t.K)) + t.ResultWeight * s.Result;
    const double diff = predicted - wanted;
    if (!grad) return diff * diff;

    // d error / d output
    const Real g = static_cast<Real>(2 * diff * predicted * (1 - predicted) * scale);
    Real* gw = grad->P.data();
    Real* gBias = gw + grad->BiasAt();
    Real* gOut = gw + grad->OutputAt(head);
    // Gradients are added, not assigned, so one grad can gather a whole batch; it has to be
    // cleared before the next.
    gw[grad->OutputBiasAt(head)] += g;
    for (int h = 0; h < 2; ++h) {
        const Real* ow = outW + h * H;
        Real* gow = gOut + h * H;
        alignas(64) Real d[TRAIN_MAX_HIDDEN];
        for (int j = 0; j < H; ++j) {
            const Real x = acc[h][j];
            const Real c = std::min(std::max(x, Real(0)), Real(1));
            // A unit clipped to 0 leaves its output weight alone, while one clipped to 1 still
            // moves it, although d is 0 for both.
            gow[j] += g * c * c;
            // the activation's slope 2x inside (0, 1), flat outside
            d[j] = (x > Real(0) && x < Real(1)) ? g * ow[j] * Real(2) * x : Real(0);
        }
        // d is the error's slope by each accumulator value. The bias and every active row enter
        // that sum with factor 1, so all of them receive the same d.
        for (int j = 0; j < H; ++j) gBias[j] += d[j];
        for (int jb = 0; jb < H; jb += BLOCK) {
            TBlock<Real> r;
            r.Load(d + jb);
            for (int i = 0; i < s.Count; ++i) r.AddTo(gw + static_cast<size_t>(s.Features[h][i]) * H + jb);
            if (shared)
                for (int i = 0; i < s.Count; ++i)
                    r.AddTo(gw + grad->SharedAt() + static_cast<size_t>(s.Features[h][i] % NNUE_INPUTS) * H + jb);
        }
    }
    return diff * diff;
}

#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
// The same loops compiled for wider vectors, used where the processor has them.
__attribute__((target("avx2,fma"))) double LossAvx2(const TTrainNet<float>& net, const TTrainSample& s,
                                                    const TTrainTarget& t, TTrainNet<float>* grad) {
    // Inlining is what compiles LossOf for this function's target; as a separate call it would
    // keep the file's default instruction set.
    return LossOf(net, s, t, grad);
}
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma"))) double LossAvx512(const TTrainNet<float>& net,
                                                                                const TTrainSample& s,
                                                                                const TTrainTarget& t,
                                                                                TTrainNet<float>* grad) {
    return LossOf(net, s, t, grad);
}
// 2 picks the AVX-512 versions, 1 those for AVX2 with fused multiply-add, 0 the portable loops. A
// fused step rounds once instead of twice, so results may differ in the last bits between levels.
const int VectorLevel = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? 2
                        : __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")       ? 1
                                                                                                : 0;
#endif

// The choice is a template argument so that the loop holds no branch and the version without
// shared rows does not touch that pointer, which is null there. The restrict qualifiers promise
// that the arrays do not overlap.
template <bool PLUS_SHARED>
__attribute__((always_inline)) inline void AdamLoop(const TAdamStep& a, size_t n, float* __restrict w,
                                                    float* __restrict m, float* __restrict v, const float* __restrict g,
                                                    const float* __restrict shared) {
    for (size_t k = 0; k < n; ++k) {
        m[k] = a.Beta1 * m[k] + (1 - a.Beta1) * g[k];
        v[k] = a.Beta2 * v[k] + (1 - a.Beta2) * g[k] * g[k];
        // The decay multiplies the weight directly and stays out of both moments. Root makes up
        // for v starting at 0: with Beta2 0.999 and a first gradient of 0.1, v is 0.00001, Root
        // about 31.6, and their product sqrt(v) * Root is 0.1 again.
        const float next = w[k] * a.Decay - a.StepSize * m[k] / (std::sqrt(v[k]) * a.Root + a.Epsilon);
        const float offset = PLUS_SHARED ? shared[k] : 0.0f;
        // With a limit of 2 and a shared value of 0.5 the weight is held in -2.5 to 1.5, which
        // keeps the sum in -2 to 2.
        w[k] = std::min(std::max(next, -a.Limit - offset), a.Limit - offset);
    }
}

// The loop with or without the shared rows, compiled for each caller's instruction set.
__attribute__((always_inline)) inline void AdamLoops(const TAdamStep& a, size_t n, float* w, float* m, float* v,
                                                     const float* g, const float* shared) {
    if (shared) AdamLoop<true>(a, n, w, m, v, g, shared);
    else AdamLoop<false>(a, n, w, m, v, g, shared);
}

void AdamPortable(const TAdamStep& a, size_t n, float* w, float* m, float* v, const float* g, const float* shared) {
    AdamLoops(a, n, w, m, v, g, shared);
}

#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2,fma"))) void AdamAvx2(const TAdamStep& a, size_t n, float* w, float* m, float* v,
                                                  const float* g, const float* shared) {
    AdamLoops(a, n, w, m, v, g, shared);
}
__attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma"))) void AdamAvx512(const TAdamStep& a, size_t n, float* w,
                                                                              float* m, float* v, const float* g,
                                                                              const float* shared) {
    AdamLoops(a, n, w, m, v, g, shared);
}
#endif

// The pieces of a checked record: their squares (files reversed when mirrored) and codes, and each
// king's square; returns how many.
int RecordPieces(const TDataRecord& r, bool mirror, int squares[NNUE_MAX_PIECES], int codes[NNUE_MAX_PIECES],
                 int kings[2]) {
    int n = 0;
    // Codes are stored in the order of the set bits, lowest square first, so the walk must keep
    // that order; mirroring changes only the square that is stored. The bound on n protects the
    // callers' arrays.
    for (uint64_t b = r.Occupied; b && n < NNUE_MAX_PIECES; b &= b - 1, ++n) {
        squares[n] = std::countr_zero(b) ^ (mirror ? 7 : 0);
        // Two codes share an entry, the even one in the low bits: piece 5 is in bits 4 to 7 of
        // Pieces[2].
        codes[n] = (r.Pieces[n >> 1] >> (4 * (n & 1))) & 15;
        // The low three bits are the type and the next one the colour. A side without a king
        // leaves its entry alone, which is why callers set both to 0 first.
        if ((codes[n] & 7) == KING) kings[codes[n] >> 3] = squares[n];
    }
    return n;
}

// The quantised value of v at the given scale, or the reason it has none.
std::string Quantise(float v, double scale, int64_t limit, const std::string& what, size_t index, int64_t& q) {
    // This test has to precede the conversion, because casting a NaN or an infinity to an integer
    // is undefined.
    if (!std::isfinite(v)) return what + " " + std::to_string(index) + " is not finite";
    q = static_cast<int64_t>(std::nearbyint(static_cast<double>(v) * scale));
    if (q > limit || q < -limit)
        return what + " " + std::to_string(index) + " quantises to " + std::to_string(q) + ", beyond +-" +
               std::to_string(limit) + " (it would be clipped)";
    return std::string();
}

}  // namespace

std::vector<TParamGroup> TrainParamGroups(int hidden, int buckets, int qb, int kingBuckets, bool factorised) {
    // Each name is the offset at which one block ends and the next begins; they must agree with
    // the offsets TTrainNet computes. Without a shared block, shared and bias are equal.
    const size_t shared = static_cast<size_t>(kingBuckets) * NNUE_INPUTS * hidden,
                 bias = shared + (factorised ? static_cast<size_t>(NNUE_INPUTS) * hidden : 0), output = bias + hidden,
                 last = output + static_cast<size_t>(buckets) * 2 * hidden;
    const float weightLimit = static_cast<float>(TRAIN_FEATURE_WEIGHT_MAX) / NNUE_QA;
    // QuantiseNetwork takes groups 0 to 2 by position and pairs them with its own scales and
    // limits, so this order must stay as it is for a network that is not factorised.
    std::vector<TParamGroup> groups = {
        {0, shared, weightLimit, true, false, factorised},
        {bias, output, static_cast<float>(TRAIN_FEATURE_BIAS_MAX) / NNUE_QA, false},
        {output, last, static_cast<float>(NNUE_OUTPUT_WEIGHT_MAX) / qb, true},
        {last, last + buckets, static_cast<float>(NnueOutputBiasMax(qb)) / (NNUE_QA * qb), false},
    };
    if (factorised) groups.insert(groups.begin() + 1, TParamGroup{shared, bias, weightLimit, true, true, false});
    return groups;
}

void MakeTrainSample(const TDataRecord& r, bool mirror, TTrainSample& s, int kingBuckets) {
    const int stm = r.SideToMove & 1;
    int squares[NNUE_MAX_PIECES], codes[NNUE_MAX_PIECES], kings[2] = {0, 0};
    const int n = RecordPieces(r, mirror, squares, codes, kings);
    // each side's view from its own king, as it sees the board
    const int whiteView = NnueKingView(kings[WHITE], kingBuckets);
    // The exclusive or with 56 flips the rank and keeps the file, turning square 4 into 60, so
    // Black's king is looked up as if Black sat on White's side.
    const int blackView = NnueKingView(kings[BLACK] ^ 56, kingBuckets);
    for (int i = 0; i < n; ++i) {
        const int sq = squares[i], colour = codes[i] >> 3, type = codes[i] & 7;
        // as White sees it, and as Black does: colours exchanged, the board flipped
        const int white = NnueFeature(whiteView, colour != WHITE, type, sq);
        const int black = NnueFeature(blackView, colour != BLACK, type, sq ^ 56);
        s.Features[0][i] = static_cast<int16_t>(stm == WHITE ? white : black);
        s.Features[1][i] = static_cast<int16_t>(stm == WHITE ? black : white);
    }
    s.Count = n;
    s.Score = r.Score;
    // Result counts half points for White: 2 is a White win, giving 1.0 with White to move and 0.0
    // with Black to move. The score needs no such turn, being stored from the side to move's view.
    const float white = r.Result / 2.0f;
    s.Result = stm == WHITE ? white : 1.0f - white;
}

int KingBucketPair(const TDataRecord& r, int kingBuckets) {
    int squares[NNUE_MAX_PIECES], codes[NNUE_MAX_PIECES], kings[2] = {0, 0};
    RecordPieces(r, false, squares, codes, kings);
    // The shift drops the low three bits of the view and leaves the bucket number.
    const int white = NnueKingView(kings[WHITE], kingBuckets) >> 3;
    const int black = NnueKingView(kings[BLACK] ^ 56, kingBuckets) >> 3;
    // Buckets 3 and 1 of 4 give 1 * 4 + 3 = 7 whichever side has which.
    return std::min(white, black) * kingBuckets + std::max(white, black);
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

template <typename Real>
TTrainNet<Real> UnfactorisedNetwork(const TTrainNet<Real>& net) {
    TTrainNet<Real> plain(net.Hidden, net.Buckets, net.Qb, net.KingBuckets);
    const size_t rows = static_cast<size_t>(NNUE_INPUTS) * net.Hidden, shared = net.SharedAt();
    // Bucket rows repeat every rows values, so with two king buckets the value at rows + 5 gets
    // shared value 5 added, just as the value at 5 does.
    for (size_t i = 0; i < shared; ++i) plain.P[i] = net.P[i] + (net.Factorised ? net.P[shared + i % rows] : Real(0));
    // Everything from the biases on has the same layout in both networks and only starts earlier
    // in plain.
    std::copy(net.P.begin() + static_cast<std::ptrdiff_t>(net.BiasAt()), net.P.end(),
              plain.P.begin() + static_cast<std::ptrdiff_t>(plain.BiasAt()));
    return plain;
}
// The template's body is in this source file, so other files can link only against the types
// instantiated here.
template TTrainNet<float> UnfactorisedNetwork(const TTrainNet<float>& net);
template TTrainNet<double> UnfactorisedNetwork(const TTrainNet<double>& net);

// w, m, v and g hold n values each, and so does shared unless it is null. The shared block is one
// king bucket long, so bucket rows that use it are stepped one bucket at a time.
void AdamStep(const TAdamStep& a, size_t n, float* w, float* m, float* v, const float* g, const float* shared) {
#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
    if (VectorLevel == 2) return AdamAvx512(a, n, w, m, v, g, shared);
    if (VectorLevel == 1) return AdamAvx2(a, n, w, m, v, g, shared);
#endif
    AdamPortable(a, n, w, m, v, g, shared);
}

void InitTrainNet(TTrainNet<float>& net, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<float> init(0.0f, 0.05f);
    // Every parameter is drawn first and the two bias blocks are overwritten afterwards. A feature
    // bias of 0.1 lies inside (0, 1), where the activation has a slope and gradients can pass.
    for (size_t i = 0; i < net.P.size(); ++i) net.P[i] = init(rng);
    for (size_t i = net.BiasAt(); i < net.OutputAt(); ++i) net.P[i] = 0.1f;
    for (size_t i = net.OutputBiasAt(); i < net.P.size(); ++i) net.P[i] = 0;
}

std::string DequantiseNetwork(const std::vector<unsigned char>& bytes, TTrainNet<float>& net) {
    const int H = net.Hidden;
    TNnueHeader h;
    // All refusals come before the first write to net, so a file that is turned down leaves the
    // network as it was.
    const std::string refused = ReadNetworkHeader(bytes.data(), bytes.size(), h);
    if (!refused.empty()) return refused;
    if (h.Hidden != H) return "a network of " + std::to_string(h.Hidden) + " hidden units, not " + std::to_string(H);
    const int qb = h.Qb, heads = h.Heads;
    if (heads != 1 && heads != net.Buckets)
        return "a network of " + std::to_string(heads) + " output heads, not 1 or " + std::to_string(net.Buckets);
    const int kings = h.KingBuckets;
    if (kings != 1 && kings != net.KingBuckets)
        return "a network of " + std::to_string(kings) + " king buckets, not 1 or " + std::to_string(net.KingBuckets);
    // the feature weights of the file's king buckets and the biases, then the file's heads
    const size_t rows = static_cast<size_t>(NNUE_INPUTS) * H, fileWeights = static_cast<size_t>(kings) * rows;
    const size_t shared = fileWeights + H, headSize = 2 * static_cast<size_t>(H), at = h.ValuesAt;
    std::vector<int16_t> values(shared + heads * headSize);
    std::vector<int32_t> biases(heads);
    std::memcpy(values.data(), bytes.data() + at, sizeof(int16_t) * values.size());
    std::memcpy(biases.data(), bytes.data() + at + sizeof(int16_t) * values.size(), sizeof(int32_t) * heads);
    // a single king bucket is copied into every king bucket, or into the shared block of a factorised
    // net (its bucket rows 0)
    const size_t start = net.Factorised && kings == 1 ? net.SharedAt() : 0;
    // Clears whatever net held before, since the loop below fills only one of the two blocks of a
    // factorised network.
    std::fill(net.P.begin(), net.P.begin() + static_cast<std::ptrdiff_t>(net.BiasAt()), 0.0f);
    // The remainder repeats a one-bucket file over all bucket rows of a plain network. In a
    // factorised one the range is exactly as long as the file's weights, so nothing repeats.
    for (size_t i = start; i < (net.Factorised ? start + fileWeights : net.BiasAt()); ++i)
        net.P[i] = static_cast<float>(values[(i - start) % fileWeights]) / NNUE_QA;
    for (int j = 0; j < H; ++j) net.P[net.BiasAt() + j] = static_cast<float>(values[fileWeights + j]) / NNUE_QA;
    // a single head is copied into every head
    for (int b = 0; b < net.Buckets; ++b) {
        const size_t from = heads == 1 ? 0 : b;
        for (size_t i = 0; i < headSize; ++i)
            net.P[net.OutputAt(b) + i] = static_cast<float>(values[shared + from * headSize + i]) / qb;
        net.P[net.OutputBiasAt(b)] = static_cast<float>(biases[from]) / (NNUE_QA * qb);
    }
    return std::string();
}

std::string QuantiseNetwork(const TTrainNet<float>& net, std::vector<unsigned char>& bytes) {
    // The copy is not factorised, so this recurses once. What must fit the file's range is the sum
    // of bucket row and shared row.
    if (net.Factorised) return QuantiseNetwork(UnfactorisedNetwork(net), bytes);
    const int H = net.Hidden, B = net.Buckets;
    std::vector<int16_t> values(net.OutputBiasAt());
    std::vector<int32_t> biases(B);
    const char* names[3] = {"feature weight", "feature bias", "output weight"};
    const int qb = net.Qb;
    if (!NnueQbAccepted(qb))
        return "QB " + std::to_string(qb) + " is not one the engine reads (" + NNUE_QB_ACCEPTED + ")";
    const std::vector<TParamGroup> groups = TrainParamGroups(H, B, qb, net.KingBuckets);
    // An output bias is added to products of a QA-scaled activation and a QB-scaled weight, so its
    // scale is the product of both.
    const double scales[4] = {NNUE_QA, NNUE_QA, static_cast<double>(qb), static_cast<double>(NNUE_QA) * qb};
    const int64_t limits[4] = {TRAIN_FEATURE_WEIGHT_MAX, TRAIN_FEATURE_BIAS_MAX, NNUE_OUTPUT_WEIGHT_MAX,
                               NnueOutputBiasMax(qb)};
    const size_t headSize = 2 * static_cast<size_t>(H);
    int64_t q = 0;
    for (int g = 0; g < 3; ++g)
        for (size_t i = groups[g].Begin; i < groups[g].End; ++i) {
            // output weights are named by their head where there are several
            const size_t index = i - groups[g].Begin;
            const std::string what =
                g == 2 && B > 1 ? "head " + std::to_string(index / headSize) + " output weight" : names[g];
            // With 64 hidden units a head has 128 weights, so index 131 is reported as weight 3 of
            // head 1.
            const std::string fault =
                Quantise(net.P[i], scales[g], limits[g], what, g == 2 ? index % headSize : index, q);
            if (!fault.empty()) return fault;
            // The file keeps the order of the float array, so one index serves both. Quantise has
            // already bounded q, so the cast loses nothing.
            values[i] = static_cast<int16_t>(q);
        }
    for (int b = 0; b < B; ++b) {
        const std::string fault = Quantise(net.P[net.OutputBiasAt(b)], scales[3], limits[3], "output bias", b, q);
        if (!fault.empty()) return fault;
        biases[b] = static_cast<int32_t>(q);
    }
    const int16_t* bias = values.data() + net.BiasAt();
    // bytes is first written after this last check, so a refusal leaves the caller's buffer
    // untouched.
    const std::string fault =
        CheckNetworkValues(values.data(), bias, bias + H, biases.data(), H, B, qb, net.KingBuckets);
    if (!fault.empty()) return fault;

    const size_t at = WriteNetworkHeader(bytes, H, B, qb, net.KingBuckets);
    // The 32-bit biases follow directly after the last 16-bit value, where DequantiseNetwork looks
    // for them.
    std::memcpy(bytes.data() + at, values.data(), sizeof(int16_t) * values.size());
    std::memcpy(bytes.data() + at + sizeof(int16_t) * values.size(), biases.data(), sizeof(int32_t) * biases.size());
    return std::string();
}
