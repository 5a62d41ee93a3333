// The network evaluation: 768 inputs (piece type x colour x square) seen from each side, optionally
// once per king bucket, a hidden layer of 256 or 512 per side kept as int16 accumulators updated from
// the board's recorded changes, squared clipped activation, one output from the head the piece count
// picks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int NNUE_INPUTS = 768;
// Hidden units a side: NNUE_HIDDEN or NNUE_MAX_HIDDEN (the built-in network's); the first is the
// trainer's default.
constexpr int NNUE_HIDDEN = 256;
constexpr int NNUE_MAX_HIDDEN = 512;
constexpr bool NnueHiddenAccepted(int hidden) { return hidden == NNUE_HIDDEN || hidden == NNUE_MAX_HIDDEN; }
constexpr const char* NNUE_HIDDEN_ACCEPTED = "256 or 512";
// Quantisation: accumulators hold QA x the float value, output weights QB x theirs; the float
// output times NNUE_SCALE is the score in the engine's units. A network's header gives its QB, 64
// (the trainer's default) or 128 (the built-in network's: output weights rounded finer, their float
// values within 127/128).
constexpr int NNUE_QA = 255;
constexpr int NNUE_QB = 64;
constexpr int NNUE_SCALE = 400;
constexpr bool NnueQbAccepted(int qb) { return qb == 64 || qb == 128; }
constexpr const char* NNUE_QB_ACCEPTED = "64 or 128";

// Output heads: one output layer per range of piece counts, the hidden layer shared; at most 8.
constexpr int NNUE_MAX_BUCKETS = 8;
// The head of a position with this many pieces: the counts 2 to 32 shared out evenly (8 heads:
// (pieces - 2) / 4, a full board the last).
constexpr int NnueBucket(int pieces, int buckets) {
    const int b = (pieces - 2) * buckets / 32;
    return b < 0 ? 0 : b >= buckets ? buckets - 1 : b;
}

// King buckets (optional): each side's inputs are one of NNUE_KING_BUCKETS sets of 768, picked by
// that side's own king, and its board is mirrored left to right when that king stands on files e-h.
constexpr int NNUE_KING_BUCKETS = 4;
constexpr bool NnueKingBucketsAccepted(int kingBuckets) { return kingBuckets == 1 || kingBuckets == NNUE_KING_BUCKETS; }
// A side's view: bucket x 8 plus the mirror (0 or 7, xored into squares), from its own king's square
// as it sees the board (flipped for Black). With the king on files a-d: rank 1 files a-b bucket 0,
// files c-d 1, rank 2 bucket 2, further up 3. One bucket: always 0.
constexpr int NnueKingView(int kingSq, int kingBuckets) {
    if (kingBuckets == 1) return 0;
    const int mirror = (kingSq & 7) >= 4 ? 7 : 0;
    const int sq = kingSq ^ mirror, rank = sq >> 3;
    const int bucket = rank == 0 ? (sq & 7) >> 1 : rank == 1 ? 2 : 3;
    return bucket * 8 + mirror;
}
// The input of a piece (theirs: of the other colour than the viewing side; type PAWN to KING) on sq as
// the viewing side sees the board (flipped for Black), in the given view.
constexpr int NnueFeature(int view, bool theirs, int type, int sq) {
    return (view >> 3) * NNUE_INPUTS + (theirs * 6 + type - 1) * 64 + (sq ^ (view & 7));
}

// File layout, little-endian: the 8-byte magic, five int32 (inputs, hidden, QA, QB, scale), then
// int16 feature weights [input][hidden], int16 feature biases [hidden], int16 output weights
// [2 x hidden] (side to move's half first), int32 output bias. A network of several heads has the
// other magic, a sixth int32 (the heads), output weights [head][2 x hidden] and one bias a head. A
// network of king buckets has the third magic, a seventh int32 (the king buckets) and feature weights
// [king bucket][input][hidden].
constexpr char NNUE_MAGIC[9] = "TVXNNUE1";
constexpr char NNUE_MAGIC_BUCKETS[9] = "TVXNNUE2";
constexpr char NNUE_MAGIC_KINGS[9] = "TVXNNUE3";
constexpr size_t NNUE_HEADER_SIZE = 8 + 5 * 4;
constexpr size_t NNUE_BUCKETS_HEADER_SIZE = 8 + 6 * 4;
constexpr size_t NNUE_KINGS_HEADER_SIZE = 8 + 7 * 4;
// The bytes after the header (64-bit: the file's own fields can ask for any size).
constexpr uint64_t NnueBodySize(int64_t hidden, int64_t buckets, int64_t kingBuckets = 1) {
    return static_cast<uint64_t>(2 * (kingBuckets * NNUE_INPUTS * hidden + hidden) + buckets * (2 * 2 * hidden + 4));
}
constexpr size_t NNUE_FILE_SIZE = NNUE_HEADER_SIZE + NnueBodySize(NNUE_HIDDEN, 1);
constexpr size_t NNUE_MAX_FILE_SIZE =
    NNUE_KINGS_HEADER_SIZE + NnueBodySize(NNUE_MAX_HIDDEN, NNUE_MAX_BUCKETS, NNUE_KING_BUCKETS);

// A network file's header as read. Format is 1, 2 or 3 by the magic (0: none, or too short for its
// header); the fields are kept as far as they were read, also when the header is refused, and Fault
// says which check refused it.
enum class TNnueFault { None, NotNetwork, Shape, Qb, Heads, KingBuckets, Size };
struct TNnueHeader {
    TNnueFault Fault = TNnueFault::NotNetwork;
    int Format = 0;
    int32_t Inputs = 0, Hidden = 0, Qa = 0, Qb = 0, Scale = 0, Heads = 1, KingBuckets = 1;
    size_t ValuesAt = 0;  // where the feature weights begin
};
// Reads and checks the header of a network file of size bytes: the magic, the inputs, QA and scale
// this engine's, a QB it takes, 1 to NNUE_MAX_BUCKETS heads, 1 or NNUE_KING_BUCKETS king buckets, and
// the size the file's own fields give. Any hidden size above 0 is taken: the caller decides. "" or the
// reason.
std::string ReadNetworkHeader(const unsigned char* data, size_t size, TNnueHeader& header);
// Makes bytes a network file of these fields (king buckets: the third magic; else one head the first,
// several the second): the header, the values all 0; returns where they begin.
size_t WriteNetworkHeader(std::vector<unsigned char>& bytes, int hidden, int heads, int qb, int kingBuckets = 1);

// Value limits of a network the engine accepts (the trainer keeps them): a position has at most 32
// pieces, and each hidden unit's bias plus any 32 of its feature weights stays within the int16
// accumulator; the activation's multiply (clamped value x output weight) stays within int16; the
// output bias (score units x QA x QB / SCALE, the network's QB) stays within 16 x SCALE. The output
// limits hold for every head.
constexpr int NNUE_MAX_PIECES = 32;
constexpr int NNUE_OUTPUT_WEIGHT_MAX = 127;
constexpr int32_t NnueOutputBiasMax(int qb) { return 16 * NNUE_QA * qb; }
// "" when the values keep those limits, else the first one broken, as a reason for messages;
// featureWeights holds kingBuckets x NNUE_INPUTS rows (a side's 32 pieces are all in one king
// bucket), outputWeights buckets x 2 x hidden values, outputBiases one a head, qb is the network's.
std::string CheckNetworkValues(const int16_t* featureWeights, const int16_t* featureBias, const int16_t* outputWeights,
                               const int32_t* outputBiases, int hidden, int buckets, int qb, int kingBuckets);

// Whether Evaluate asks the network (the UCI option "Use NNUE").
extern bool UseNnue;
// Counts the networks loaded: an evaluator's accumulators made with an earlier one are retired.
extern uint64_t NetworkGeneration;

// The hidden layer before activation, for White's view [0] and Black's [1], valid for the board
// depth whose change record carries the same stamp; a network of fewer hidden units uses the first.
struct alignas(64) TNnueAccumulator {
    int16_t Values[2][NNUE_MAX_HIDDEN];
    uint64_t Stamp;
};

// Loads the built-in network; called once at start-up.
void InitNnue();
// Switches the network on or off; each search then has its board record its changes while it is on
// (TEvaluator::NnueStartSearch).
void SetUseNnue(bool on);
// Replaces the network by the bytes given; returns "" on success, else the reason (the network in
// use stays).
std::string LoadNetwork(const unsigned char* data, size_t size);
// Same from a file; the name "<built-in>" (or an empty one) brings back the built-in network.
std::string LoadNetworkFile(const std::string& path);
// Where the network in use came from, for messages.
const std::string& NetworkSource();

// The code paths of the accumulator updates and the output: all give the same results; start-up
// takes the widest this processor has.
enum class TNnuePath { Portable, Avx2, Avx512 };
TNnuePath NnueBestPath();
// Switches to the path given (tests, benchmarks); false, and the path stays, where the processor
// lacks it.
bool NnueUsePath(TNnuePath path);
const char* NnuePathName(TNnuePath path);

// The evaluations themselves are the evaluator's (UnitEval.h): NnueEvaluate, NnueEvaluateFresh.
