// The trainer's network: float weights of the engine's shape (eval/Nnue.h) with any hidden size, the
// error of one position with its gradient (the backward pass written out by hand), and the quantised
// file the engine loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "eval/Nnue.h"
#include "tools/DataGen.h"

constexpr int TRAIN_MAX_HIDDEN = 1024;

// Quantised limits the trainer keeps: 32 feature weights and the bias of a unit fit its int16
// accumulator whatever the position, output weights the activation's int16 multiply.
constexpr int TRAIN_FEATURE_WEIGHT_MAX = 505;
constexpr int TRAIN_FEATURE_BIAS_MAX = 32767 - NNUE_MAX_PIECES * TRAIN_FEATURE_WEIGHT_MAX;

// All parameters in one array: feature weights [king bucket][input][hidden], when factorised a shared
// block [input][hidden] that every king bucket's row adds to itself, feature biases [hidden], each output
// head's weights [head][2][hidden] (the side to move's half first), the heads' output biases; the
// gradient and the optimiser's moments use the same layout. Qb is the output weights' scale in the
// quantised file (NnueQbAccepted), which bounds their float values by 127 / Qb. The shared block
// exists only in training: the file holds each bucket's row plus it (UnfactorisedNetwork).
template <typename Real>
struct TTrainNet {
    int Hidden = 0;
    int Buckets = 1;
    int Qb = NNUE_QB;
    int KingBuckets = 1;      // 1 or NNUE_KING_BUCKETS (NnueKingView)
    bool Factorised = false;  // the king buckets' rows share a block
    std::vector<Real> P;
    explicit TTrainNet(int hidden = NNUE_HIDDEN, int buckets = 1, int qb = NNUE_QB, int kingBuckets = 1,
                       bool factorised = false)
        : Hidden(hidden),
          Buckets(buckets),
          Qb(qb),
          KingBuckets(kingBuckets),
          Factorised(factorised),
          P(ParamCount(hidden, buckets, kingBuckets, factorised), Real(0)) {}
    static size_t ParamCount(int hidden, int buckets = 1, int kingBuckets = 1, bool factorised = false) {
        return ((static_cast<size_t>(kingBuckets) + factorised) * NNUE_INPUTS + 1) * hidden +
               static_cast<size_t>(buckets) * (2 * hidden + 1);
    }
    size_t SharedAt() const { return static_cast<size_t>(KingBuckets) * NNUE_INPUTS * Hidden; }
    size_t BiasAt() const { return SharedAt() + (Factorised ? static_cast<size_t>(NNUE_INPUTS) * Hidden : 0); }
    size_t OutputAt(int head = 0) const { return BiasAt() + Hidden + static_cast<size_t>(head) * 2 * Hidden; }
    size_t OutputBiasAt(int head = 0) const { return OutputAt(Buckets) + head; }
};

// The float limit of each parameter group, in the order of the array (feature weights, the shared
// block if any, biases, output weights, output biases): the quantised limit over its scale. A
// factorised network's bucket rows are held so that each plus its shared row keeps the limit.
struct TParamGroup {
    size_t Begin, End;
    float Limit;
    bool Decays;              // weights decay, biases do not
    bool Shared = false;      // the shared block
    bool PlusShared = false;  // the limit holds for the value plus its shared row's value
};
std::vector<TParamGroup> TrainParamGroups(int hidden, int buckets, int qb, int kingBuckets = 1,
                                          bool factorised = false);

// A position as the network's inputs: feature indices as the side to move sees the board [0] and as
// the other side does [1].
struct TTrainSample {
    int16_t Features[2][NNUE_MAX_PIECES];
    int Count;
    float Score;   // side to move's view
    float Result;  // side to move's view: 1 won, 0.5 drawn, 0 lost
};
// A checked record (CheckDataRecord) as a sample, its inputs those of a network of kingBuckets (each
// side's own king picks its bucket and mirror); mirrored, the files are reversed.
void MakeTrainSample(const TDataRecord& record, bool mirror, TTrainSample& sample, int kingBuckets = 1);
// The pair of king buckets a checked record's two sides see (NnueKingView), as one number: the smaller
// times the count, plus the larger.
int KingBucketPair(const TDataRecord& record, int kingBuckets);

// The target is (1 - ResultWeight) sigmoid(score / K) + ResultWeight x result, the prediction
// sigmoid(output x NNUE_SCALE / K).
struct TTrainTarget {
    double K;
    double ResultWeight;
};

// The squared error of one sample; with grad, its gradient is added into grad.
double TrainSampleLoss(const TTrainNet<float>& net, const TTrainSample& sample, const TTrainTarget& target,
                       TTrainNet<float>* grad);
// The same in double precision (the gradient check).
double TrainSampleLoss(const TTrainNet<double>& net, const TTrainSample& sample, const TTrainTarget& target,
                       TTrainNet<double>* grad);

// The network the engine reads: a factorised one's shared block added into every king bucket's rows.
// It scores every sample as the factorised one does, so training runs on it.
template <typename Real>
TTrainNet<Real> UnfactorisedNetwork(const TTrainNet<Real>& net);

// From the gradient of a factorised network's unfactorised form: the gradient of its shared value i
// (counted from SharedAt()), the sum of that value's own over the king buckets. A bucket row's own
// gradient is that of its sum.
template <typename Real>
Real SharedGradient(const TTrainNet<Real>& plain, size_t i) {
    const size_t rows = static_cast<size_t>(NNUE_INPUTS) * plain.Hidden;
    Real g = 0;
    for (int b = 0; b < plain.KingBuckets; ++b) g += plain.P[b * rows + i];
    return g;
}

// One AdamW step on n values w with their moments m and v from the gradient g (already averaged):
// the decay apart from the gradient, each value clipped within +-Limit, or with shared (the shared
// rows' values beside them) so that value plus shared value is.
struct TAdamStep {
    float Beta1, Beta2, Epsilon;
    float Decay, StepSize, Root;  // Root: 1 / sqrt(1 - Beta2^step)
    float Limit;
};
void AdamStep(const TAdamStep& a, size_t n, float* w, float* m, float* v, const float* g, const float* shared);

// Small random weights, biases of 0.1.
void InitTrainNet(TTrainNet<float>& net, uint64_t seed);

// The float weights of a network file in the engine's format (the quantised values over their scales,
// the file's QB for the output layer), to train on from there; "" or the reason it cannot be read
// (another shape or a damaged file). A file of one head fills every head of net, one of several heads
// only a net of as many. net keeps its Qb: output weights beyond its limit are clipped by the first
// training step. A file of one king bucket fills every king bucket of net (each side's inputs weigh
// as they did wherever its king stands), one of several only a net of as many. In a factorised net a
// file of one king bucket fills the shared block and leaves the bucket rows at 0; one of as many king
// buckets fills the bucket rows and leaves the shared block at 0.
std::string DequantiseNetwork(const std::vector<unsigned char>& bytes, TTrainNet<float>& net);

// The network in the engine's file format (WriteNetworkHeader's magic for its shape; net's Qb); "" or
// the reason there is none: a value that is not finite, or one whose quantised value would be clipped.
std::string QuantiseNetwork(const TTrainNet<float>& net, std::vector<unsigned char>& bytes);
