// The network evaluation: loading, the accumulators kept per depth and their updates, the output.
#include "eval/Nnue.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "board/BoardChanges.h"
#include "board/UnitMoves.h"
#include "eval/UnitEval.h"
#include "platform/Resources.h"

#if (defined(__x86_64__) || defined(_M_X64)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TORVEX_NNUE_X86 1
#endif

static_assert(std::endian::native == std::endian::little, "network files are read in place as little-endian");

bool UseNnue = false;
uint64_t NetworkGeneration = 0;

namespace {

// Room for the largest shape; the values are packed by the network's own hidden size.
struct alignas(64) TNetwork {
    // rows [input][Hidden]; a network of one king bucket uses the first NNUE_INPUTS
    int16_t FeatureWeights[NNUE_KING_BUCKETS * NNUE_INPUTS * NNUE_MAX_HIDDEN];
    int16_t FeatureBias[NNUE_MAX_HIDDEN];
    // [head][2][Hidden]: a head's side to move first, then the other side
    int16_t OutputWeights[NNUE_MAX_BUCKETS * 2 * NNUE_MAX_HIDDEN];
    int32_t OutputBias[NNUE_MAX_BUCKETS];
    int32_t Hidden = NNUE_HIDDEN;
    int32_t Qb = NNUE_QB;  // the output weights' scale, from the file's header
    int32_t KingBuckets = 1;
    uint8_t HeadOf[65] = {};  // the output head by the number of pieces on the board
};

TNetwork Network;
std::string Source;
TNnuePath Path = TNnuePath::Portable;

// Beyond this many plies to replay, building from nothing is cheaper.
constexpr int MAX_REPLAY = 12;
// A position has at most 32 pieces; a recorded move changes at most 4 features each way.
constexpr int MAX_FEATURES = 32;

// Inputs as the given side sees them: its own pieces first, the board flipped for Black, in the
// side's king view (NnueKingView).
inline const int16_t* FeatureRow(int perspective, int view, int piece, int sq) {
    const int feature = NnueFeature(view, (piece >> 3) != perspective, piece & 7, perspective == WHITE ? sq : sq ^ 56);
    return Network.FeatureWeights + static_cast<size_t>(feature) * Network.Hidden;
}

inline int KingView(int perspective, int kingSq) {
    return NnueKingView(perspective == WHITE ? kingSq : kingSq ^ 56, Network.KingBuckets);
}

// out = in + the rows in adds - the rows in subs, over the hidden units, lane by lane with int16
// wrap-around.
template <int hidden>
void ApplyPortable(const int16_t* in, int16_t* out, const int16_t* const* adds, int addCount,
                   const int16_t* const* subs, int subCount) {
    std::memcpy(out, in, sizeof(int16_t) * hidden);
    for (int a = 0; a < addCount; ++a)
        for (int i = 0; i < hidden; ++i) out[i] = static_cast<int16_t>(out[i] + adds[a][i]);
    for (int s = 0; s < subCount; ++s)
        for (int i = 0; i < hidden; ++i) out[i] = static_cast<int16_t>(out[i] - subs[s][i]);
}

// Sum over both halves of clamp(v, 0, QA)^2 x weight (weights: the side to move's half, then the
// other's); every product fits 32 bits and each block of 64 lanes fits a 32-bit sum, so every code
// path gives the same exact total.
template <int hidden>
int64_t OutputSumPortable(const int16_t* us, const int16_t* them, const int16_t* weights) {
    int64_t total = 0;
    const int16_t* halves[2] = {us, them};
    for (int h = 0; h < 2; ++h)
        for (int block = 0; block < hidden; block += 64) {
            int32_t sum = 0;
            for (int i = block; i < block + 64; ++i) {
                const int32_t c = std::clamp<int32_t>(halves[h][i], 0, NNUE_QA);
                sum += c * c * weights[h * hidden + i];
            }
            total += sum;
        }
    return total;
}

#ifdef TORVEX_NNUE_X86
// Vector paths, each compiled for its instruction set and chosen when the processor has it. A pass
// keeps up to 8 registers of the accumulator while the rows stream through.
constexpr int AVX2_BLOCK = 8 * 16;
constexpr int AVX512_BLOCK = 8 * 32;
static_assert(NNUE_HIDDEN % AVX512_BLOCK == 0 && NNUE_MAX_HIDDEN % AVX512_BLOCK == 0 && AVX512_BLOCK % AVX2_BLOCK == 0);

template <int hidden>
__attribute__((target("avx2"))) void ApplyAvx2(const int16_t* in, int16_t* out, const int16_t* const* adds,
                                               int addCount, const int16_t* const* subs, int subCount) {
    constexpr int N = AVX2_BLOCK / 16;
    for (int c = 0; c < hidden; c += AVX2_BLOCK) {
        __m256i r[N];
        for (int k = 0; k < N; ++k) r[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + c + 16 * k));
        for (int a = 0; a < addCount; ++a)
            for (int k = 0; k < N; ++k)
                r[k] =
                    _mm256_add_epi16(r[k], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(adds[a] + c + 16 * k)));
        for (int s = 0; s < subCount; ++s)
            for (int k = 0; k < N; ++k)
                r[k] =
                    _mm256_sub_epi16(r[k], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(subs[s] + c + 16 * k)));
        for (int k = 0; k < N; ++k) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c + 16 * k), r[k]);
    }
}

// The clamped value times the weight fits int16 (|weight| <= 127), so one multiply and one
// multiply-add give c * c * weight summed in pairs; a 32-bit lane sums at most 128 such products
// (512 hidden units: under 2^31), the lanes' total (which can pass 2^31) is taken in 64 bits.
template <int hidden>
__attribute__((target("avx2"))) int64_t OutputSumAvx2(const int16_t* us, const int16_t* them, const int16_t* weights) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi16(NNUE_QA);
    __m256i sum = zero;
    const int16_t* halves[2] = {us, them};
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < hidden; i += 16) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(halves[h] + i));
            const __m256i c = _mm256_min_epi16(_mm256_max_epi16(v, zero), top);
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + h * hidden + i));
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_mullo_epi16(c, w), c));
        }
    alignas(32) int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sum);
    int64_t total = 0;
    for (int32_t lane : lanes) total += lane;
    return total;
}

template <int hidden>
__attribute__((target("avx512f,avx512bw"))) void ApplyAvx512(const int16_t* in, int16_t* out,
                                                             const int16_t* const* adds, int addCount,
                                                             const int16_t* const* subs, int subCount) {
    constexpr int N = AVX512_BLOCK / 32;
    for (int c = 0; c < hidden; c += AVX512_BLOCK) {
        __m512i r[N];
        for (int k = 0; k < N; ++k) r[k] = _mm512_loadu_si512(in + c + 32 * k);
        for (int a = 0; a < addCount; ++a)
            for (int k = 0; k < N; ++k) r[k] = _mm512_add_epi16(r[k], _mm512_loadu_si512(adds[a] + c + 32 * k));
        for (int s = 0; s < subCount; ++s)
            for (int k = 0; k < N; ++k) r[k] = _mm512_sub_epi16(r[k], _mm512_loadu_si512(subs[s] + c + 32 * k));
        for (int k = 0; k < N; ++k) _mm512_storeu_si512(out + c + 32 * k, r[k]);
    }
}

// As the AVX2 sum, 32 lanes at a time.
template <int hidden>
__attribute__((target("avx512f,avx512bw"))) int64_t OutputSumAvx512(const int16_t* us, const int16_t* them,
                                                                    const int16_t* weights) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i top = _mm512_set1_epi16(NNUE_QA);
    __m512i sum = zero;
    const int16_t* halves[2] = {us, them};
    for (int h = 0; h < 2; ++h)
        for (int i = 0; i < hidden; i += 32) {
            const __m512i v = _mm512_loadu_si512(halves[h] + i);
            const __m512i c = _mm512_min_epi16(_mm512_max_epi16(v, zero), top);
            const __m512i w = _mm512_loadu_si512(weights + h * hidden + i);
            sum = _mm512_add_epi32(sum, _mm512_madd_epi16(_mm512_mullo_epi16(c, w), c));
        }
    alignas(64) int32_t lanes[16];
    _mm512_store_si512(lanes, sum);
    int64_t total = 0;
    for (int32_t lane : lanes) total += lane;
    return total;
}
#endif

// The accumulator update and the output sum of one code path at one hidden size (the head's output
// weights: [2][hidden], the side to move's half first). Each path is compiled for both sizes, so that
// its loops have fixed lengths; the pair in use is picked when the path or the network changes, not
// at each call.
struct TKernels {
    void (*Apply)(const int16_t* in, int16_t* out, const int16_t* const* adds, int addCount, const int16_t* const* subs,
                  int subCount);
    int64_t (*OutputSum)(const int16_t* us, const int16_t* them, const int16_t* weights);
};

template <int hidden>
TKernels KernelsFor(TNnuePath path) {
#ifdef TORVEX_NNUE_X86
    if (path == TNnuePath::Avx512) return {ApplyAvx512<hidden>, OutputSumAvx512<hidden>};
    if (path == TNnuePath::Avx2) return {ApplyAvx2<hidden>, OutputSumAvx2<hidden>};
#endif
    return {ApplyPortable<hidden>, OutputSumPortable<hidden>};
}

TKernels Kernels = KernelsFor<NNUE_HIDDEN>(TNnuePath::Portable);

void SelectKernels() {
    Kernels = Network.Hidden == NNUE_MAX_HIDDEN ? KernelsFor<NNUE_MAX_HIDDEN>(Path) : KernelsFor<NNUE_HIDDEN>(Path);
}

inline void Apply(const int16_t* in, int16_t* out, const int16_t* const* adds, int addCount, const int16_t* const* subs,
                  int subCount) {
    Kernels.Apply(in, out, adds, addCount, subs, subCount);
}

inline int64_t OutputSum(const int16_t* us, const int16_t* them, int head) {
    return Kernels.OutputSum(us, them, Network.OutputWeights + static_cast<size_t>(head) * 2 * Network.Hidden);
}

bool PathAvailable(TNnuePath path) {
    switch (path) {
        case TNnuePath::Portable: return true;
#ifdef TORVEX_NNUE_X86
        case TNnuePath::Avx2: return __builtin_cpu_supports("avx2");
        case TNnuePath::Avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
        default: return false;
    }
}

}  // namespace

// One side's view from the pieces on the board.
void TEvaluator::NnueRefreshSide(TNnueAccumulator& acc, int perspective) const {
    const int view = KingView(perspective, Position.KingSq[perspective]);
    const int16_t* adds[MAX_FEATURES];
    int n = 0;
    for (uint64_t b = Position.Occupied; b && n < MAX_FEATURES; b &= b - 1) {
        const int sq = Lsb(b);
        adds[n++] = FeatureRow(perspective, view, Position.Board[sq], sq);
    }
    Apply(Network.FeatureBias, acc.Values[perspective], adds, n, nullptr, 0);
}

void TEvaluator::NnueRefresh(TNnueAccumulator& acc) const {
    for (int perspective = WHITE; perspective <= BLACK; ++perspective) NnueRefreshSide(acc, perspective);
}

namespace {

// next = prev with one recorded move's pieces taken off and put on, for the sides not skipped, each
// in its view.
void Replay(const TNnueAccumulator& prev, TNnueAccumulator& next, const TBoardChange& change, const int views[2],
            const bool skip[2]) {
    for (int perspective = WHITE; perspective <= BLACK; ++perspective) {
        if (skip[perspective]) continue;
        const int view = views[perspective];
        const int16_t* adds[4];
        const int16_t* subs[4];
        int addCount = 0, subCount = 0;
        for (int i = 0; i < change.Count; ++i) {
            if (change.From[i] >= 0) subs[subCount++] = FeatureRow(perspective, view, change.Piece[i], change.From[i]);
            if (change.To[i] >= 0) adds[addCount++] = FeatureRow(perspective, view, change.Piece[i], change.To[i]);
        }
        Apply(prev.Values[perspective], next.Values[perspective], adds, addCount, subs, subCount);
    }
}

// Marks the sides whose own king this move took into another king view: every input of that side
// changes, so its accumulator is built afresh.
void NoteKingViewChanges(const TBoardChange& change, bool rebuild[2]) {
    for (int i = 0; i < change.Count; ++i) {
        const int piece = change.Piece[i], side = piece >> 3;
        if ((piece & 7) == KING && change.From[i] >= 0 && change.To[i] >= 0 &&
            KingView(side, change.From[i]) != KingView(side, change.To[i]))
            rebuild[side] = true;
    }
}

}  // namespace

inline int TEvaluator::NnueOutput(const TNnueAccumulator& acc) const {
    const int us = Position.SideToMove;
    const int16_t* mine = acc.Values[us];
    const int16_t* theirs = acc.Values[us ^ 1];
    // the accumulators are shared, only the output layer is the head's
    const int head = Network.HeadOf[std::popcount(Position.Occupied)];
    const int64_t sum = OutputSum(mine, theirs, head);
    const int64_t scaled = (sum / NNUE_QA + Network.OutputBias[head]) * NNUE_SCALE;
    // a constant divisor for each QB the loader takes: cheaper than dividing by a variable
    return static_cast<int>(Network.Qb == 128 ? scaled / (NNUE_QA * 128) : scaled / (NNUE_QA * 64));
}

namespace {

int32_t ReadInt32(const unsigned char* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The reason for a file of the wrong size: the network named by its hidden units where they are not
// the engine's, by its heads and king buckets where it has several.
std::string WrongSize(size_t size, int hidden, int heads, uint64_t expected, int kingBuckets = 1) {
    std::string of;
    if (hidden != NNUE_HIDDEN) of = std::to_string(hidden) + " hidden units";
    if (heads != 1) of += (of.empty() ? "" : " and ") + std::to_string(heads) + " output heads";
    if (kingBuckets != 1) of += (of.empty() ? "" : " and ") + std::to_string(kingBuckets) + " king buckets";
    return "wrong size: " + std::to_string(size) + " bytes, a network" + (of.empty() ? "" : " of " + of) + " has " +
           std::to_string(expected) + " bytes";
}

const TResource* BuiltInNetwork() {
    for (size_t i = 0; i < BuiltInResourceCount; ++i)
        if (std::strcmp(BuiltInResources[i].Name, "NNUE") == 0) return &BuiltInResources[i];
    return nullptr;
}

}  // namespace

void InitNnue() {
    Path = NnueBestPath();
    SelectKernels();
    LoadNetworkFile("<built-in>");
}

bool NnueUsePath(TNnuePath path) {
    if (!PathAvailable(path)) return false;
    Path = path;
    SelectKernels();
    return true;
}

TNnuePath NnueBestPath() {
    TNnuePath best = TNnuePath::Portable;
    for (TNnuePath path : {TNnuePath::Avx2, TNnuePath::Avx512})
        if (PathAvailable(path)) best = path;
    return best;
}

const char* NnuePathName(TNnuePath path) {
    switch (path) {
        case TNnuePath::Avx2: return "avx2";
        case TNnuePath::Avx512: return "avx512";
        default: return "portable";
    }
}

void TEvaluator::NnueStartSearch() {
    BoardChanges.Track = UseNnue;
    ResetBoardChanges(BoardChanges);
}

void SetUseNnue(bool on) { UseNnue = on; }

std::string CheckNetworkValues(const int16_t* featureWeights, const int16_t* featureBias, const int16_t* outputWeights,
                               const int32_t* outputBiases, int hidden, int buckets, int qb, int kingBuckets) {
    const int32_t biasMax = NnueOutputBiasMax(qb);
    for (int b = 0; b < buckets; ++b) {
        const std::string head = buckets > 1 ? " of head " + std::to_string(b) : std::string();
        for (int i = 0; i < 2 * hidden; ++i) {
            const int w = outputWeights[static_cast<size_t>(b) * 2 * hidden + i];
            if (std::abs(w) > NNUE_OUTPUT_WEIGHT_MAX)
                return "output weight " + std::to_string(i) + head + " is " + std::to_string(w) + ", beyond +-" +
                       std::to_string(NNUE_OUTPUT_WEIGHT_MAX);
        }
        if (std::abs(static_cast<int64_t>(outputBiases[b])) > biasMax)
            return "output bias" + head + " is " + std::to_string(outputBiases[b]) + ", beyond +-" +
                   std::to_string(biasMax) + " (QB " + std::to_string(qb) + ")";
    }
    // The extremes of a unit's accumulator: its bias plus the 32 largest weights of one sign, in each
    // king bucket.
    std::vector<int> up, down;
    for (int king = 0; king < kingBuckets; ++king)
        for (int j = 0; j < hidden; ++j) {
            up.clear();
            down.clear();
            for (int i = king * NNUE_INPUTS; i < (king + 1) * NNUE_INPUTS; ++i) {
                const int w = featureWeights[static_cast<size_t>(i) * hidden + j];
                (w > 0 ? up : down).push_back(std::abs(w));
            }
            int64_t reach[2] = {0, 0};
            std::vector<int>* sides[2] = {&up, &down};
            for (int s = 0; s < 2; ++s) {
                std::vector<int>& v = *sides[s];
                const size_t n = std::min<size_t>(v.size(), NNUE_MAX_PIECES);
                std::partial_sort(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n), v.end(), std::greater<int>());
                for (size_t k = 0; k < n; ++k) reach[s] += v[k];
            }
            const int64_t high = featureBias[j] + reach[0], low = featureBias[j] - reach[1];
            if (high > INT16_MAX || low < INT16_MIN)
                return "hidden unit " + std::to_string(j) + " reaches " +
                       std::to_string(high > INT16_MAX ? high : low) + " with 32 pieces" +
                       (kingBuckets > 1 ? " in king bucket " + std::to_string(king) : std::string()) +
                       ", beyond the int16 accumulator";
        }
    return std::string();
}

std::string ReadNetworkHeader(const unsigned char* data, size_t size, TNnueHeader& header) {
    header = TNnueHeader();
    TNnueHeader& h = header;
    const char* magics[3] = {NNUE_MAGIC, NNUE_MAGIC_BUCKETS, NNUE_MAGIC_KINGS};
    const size_t sizes[3] = {NNUE_HEADER_SIZE, NNUE_BUCKETS_HEADER_SIZE, NNUE_KINGS_HEADER_SIZE};
    for (int f = 0; f < 3; ++f)
        if (size >= sizes[f] && std::memcmp(data, magics[f], 8) == 0) h.Format = f + 1;
    if (h.Format == 0) return "wrong header: not a Torvex network";
    h.ValuesAt = sizes[h.Format - 1];
    int32_t* fields[7] = {&h.Inputs, &h.Hidden, &h.Qa, &h.Qb, &h.Scale, &h.Heads, &h.KingBuckets};
    for (int i = 0; i < 4 + h.Format; ++i) *fields[i] = ReadInt32(data + 8 + 4 * i);
    h.Fault = TNnueFault::Shape;
    if (h.Inputs != NNUE_INPUTS || h.Hidden < 1 || h.Qa != NNUE_QA || h.Scale != NNUE_SCALE)
        return "wrong header: " + std::to_string(h.Inputs) + " inputs, " + std::to_string(h.Hidden) + " hidden, QA " +
               std::to_string(h.Qa) + ", scale " + std::to_string(h.Scale) + "; this engine reads " +
               std::to_string(NNUE_INPUTS) + " inputs, QA " + std::to_string(NNUE_QA) + ", scale " +
               std::to_string(NNUE_SCALE);
    h.Fault = TNnueFault::Qb;
    if (!NnueQbAccepted(h.Qb))
        return "wrong header: QB " + std::to_string(h.Qb) + ", this engine reads QB " + NNUE_QB_ACCEPTED;
    h.Fault = TNnueFault::Heads;
    if (h.Heads < 1 || h.Heads > NNUE_MAX_BUCKETS)
        return "wrong header: " + std::to_string(h.Heads) + " output heads, this engine reads 1 to " +
               std::to_string(NNUE_MAX_BUCKETS);
    h.Fault = TNnueFault::KingBuckets;
    if (!NnueKingBucketsAccepted(h.KingBuckets))
        return "wrong header: " + std::to_string(h.KingBuckets) + " king buckets, this engine reads 1 or " +
               std::to_string(NNUE_KING_BUCKETS);
    h.Fault = TNnueFault::Size;
    const uint64_t expected = h.ValuesAt + NnueBodySize(h.Hidden, h.Heads, h.KingBuckets);
    if (size != expected) return WrongSize(size, h.Hidden, h.Heads, expected, h.KingBuckets);
    h.Fault = TNnueFault::None;
    return std::string();
}

size_t WriteNetworkHeader(std::vector<unsigned char>& bytes, int hidden, int heads, int qb, int kingBuckets) {
    const bool kings = kingBuckets != 1;
    const size_t at = kings ? NNUE_KINGS_HEADER_SIZE : heads == 1 ? NNUE_HEADER_SIZE : NNUE_BUCKETS_HEADER_SIZE;
    const int32_t fields[7] = {NNUE_INPUTS, hidden, NNUE_QA, qb, NNUE_SCALE, heads, kingBuckets};
    bytes.assign(at + NnueBodySize(hidden, heads, kingBuckets), 0);
    std::memcpy(bytes.data(), kings ? NNUE_MAGIC_KINGS : heads == 1 ? NNUE_MAGIC : NNUE_MAGIC_BUCKETS, 8);
    std::memcpy(bytes.data() + 8, fields, at - 8);
    return at;
}

std::string LoadNetwork(const unsigned char* data, size_t size) {
    TNnueHeader h;
    const std::string refused = ReadNetworkHeader(data, size, h);
    // A file without the magic of several heads or king buckets is judged as a one-head file, size
    // first: of its own hidden size where this engine reads that one, else of the built-in's.
    if (h.Format < 2) {
        const int hidden = h.Format == 1 && NnueHiddenAccepted(h.Hidden) ? h.Hidden : NNUE_HIDDEN;
        const uint64_t expected = NNUE_HEADER_SIZE + NnueBodySize(hidden, 1);
        if (size != expected) return WrongSize(size, hidden, 1, expected);
    }
    // The engine's own rule: its hidden sizes only, another refused as another shape.
    if (h.Fault == TNnueFault::Shape || (h.Fault != TNnueFault::NotNetwork && !NnueHiddenAccepted(h.Hidden)))
        return "wrong header: shape or scaling differs from this engine's (" + std::to_string(NNUE_INPUTS) +
               " inputs, " + NNUE_HIDDEN_ACCEPTED + " hidden, QA " + std::to_string(NNUE_QA) + ", QB " +
               NNUE_QB_ACCEPTED + ", scale " + std::to_string(NNUE_SCALE) + ")";
    if (!refused.empty()) return refused;
    const int hidden = h.Hidden, buckets = h.Heads, qb = h.Qb, kingBuckets = h.KingBuckets;
    const size_t header = h.ValuesAt;
    // The values are checked before any of them replaces the network in use.
    const size_t weights = static_cast<size_t>(kingBuckets) * NNUE_INPUTS * hidden;
    const size_t outputs = weights + hidden;
    std::vector<int16_t> values(outputs + static_cast<size_t>(buckets) * 2 * hidden);
    std::vector<int32_t> biases(buckets);
    std::memcpy(values.data(), data + header, 2 * values.size());
    std::memcpy(biases.data(), data + header + 2 * values.size(), 4 * biases.size());
    const std::string fault = CheckNetworkValues(values.data(), values.data() + weights, values.data() + outputs,
                                                 biases.data(), hidden, buckets, qb, kingBuckets);
    if (!fault.empty()) return "out of range: " + fault;
    std::memcpy(Network.FeatureWeights, values.data(), 2 * weights);
    std::memcpy(Network.FeatureBias, values.data() + weights, 2 * static_cast<size_t>(hidden));
    std::memcpy(Network.OutputWeights, values.data() + outputs, 2 * (values.size() - outputs));
    std::memcpy(Network.OutputBias, biases.data(), 4 * biases.size());
    Network.Hidden = hidden;
    SelectKernels();
    Network.Qb = qb;
    Network.KingBuckets = kingBuckets;
    for (int pieces = 0; pieces <= 64; ++pieces)
        Network.HeadOf[pieces] = static_cast<uint8_t>(NnueBucket(pieces, buckets));
    // Every kept accumulator belonged to the previous network.
    ++NetworkGeneration;
    return std::string();
}

std::string LoadNetworkFile(const std::string& path) {
    if (path.empty() || path == "<built-in>") {
        const TResource* r = BuiltInNetwork();
        std::string message = r ? LoadNetwork(r->Data, r->Size) : std::string("no built-in network");
        if (message.empty()) Source = "<built-in>";
        return message;
    }
    // Only a regular file is opened: a FIFO would block, a directory has no size.
    const std::string problem = NotRegularFile(path);
    if (!problem.empty()) return problem;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return "cannot open the file";
    const std::streamoff size = in.tellg();
    if (size < 0 || size > static_cast<std::streamoff>(NNUE_MAX_FILE_SIZE))
        return "wrong size: " + std::to_string(static_cast<long long>(size)) + " bytes, a network has at most " +
               std::to_string(NNUE_MAX_FILE_SIZE) + " bytes";
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return "cannot read the file";
    std::string message = LoadNetwork(bytes.data(), bytes.size());
    if (message.empty()) Source = path;
    return message;
}

const std::string& NetworkSource() { return Source; }

int TEvaluator::NnueEvaluate() {
    if (AccumulatorGeneration != NetworkGeneration) {
        for (TNnueAccumulator& acc : Accumulators) acc.Stamp = 0;
        AccumulatorGeneration = NetworkGeneration;
    }
    const TBoardChanges& bc = BoardChanges;
    if (!bc.Track || bc.Overflow > 0) return NnueEvaluateFresh();
    const int top = bc.Top;
    // The nearest depth below whose accumulator is still valid, then its moves replayed upwards.
    int valid = top;
    while (valid >= 0 && top - valid <= MAX_REPLAY && Accumulators[valid].Stamp != bc.Plies[valid].Stamp) --valid;
    if (valid < 0 || top - valid > MAX_REPLAY) {
        NnueRefresh(Accumulators[top]);
    } else {
        // Only the current board is at hand: a side whose king changed view on the way is built from it
        // at the top (the depths between are then left invalid), the other side replayed in the view
        // it kept all along.
        bool rebuild[2] = {false, false};
        int views[2] = {0, 0};
        if (Network.KingBuckets > 1) {
            for (int d = valid + 1; d <= top; ++d) NoteKingViewChanges(bc.Plies[d], rebuild);
            for (int side = WHITE; side <= BLACK; ++side) views[side] = KingView(side, Position.KingSq[side]);
        }
        const bool partial = rebuild[WHITE] || rebuild[BLACK];
        for (int d = valid + 1; d <= top; ++d) {
            Replay(Accumulators[d - 1], Accumulators[d], bc.Plies[d], views, rebuild);
            Accumulators[d].Stamp = partial ? 0 : bc.Plies[d].Stamp;
        }
        for (int side = WHITE; side <= BLACK; ++side)
            if (rebuild[side]) NnueRefreshSide(Accumulators[top], side);
    }
    Accumulators[top].Stamp = bc.Plies[top].Stamp;
    return NnueOutput(Accumulators[top]);
}

int TEvaluator::NnueEvaluateFresh() {
    NnueRefresh(Scratch);
    return NnueOutput(Scratch);
}
