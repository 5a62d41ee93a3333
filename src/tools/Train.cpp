// The network trainer: the 32-byte records stay in memory and become inputs batch by batch, in an
// order shuffled across all files every epoch; threads share each batch and then each update (AdamW,
// weights clipped to what the quantised network holds); the rate warms up and then follows a cosine
// or drops by steps; a checkpoint after every epoch lets a stopped run resume.
//
// Loss: (sigmoid(out x SCALE / K) - target)^2 with target = (1 - w) sigmoid(score / K) + w result,
// score and result from the side to move's view; K is fitted to the data's results unless given.
#include "tools/Train.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/UTypes.h"
#include "eval/Nnue.h"
#include "tools/DataFormat.h"
#include "tools/DataGen.h"
#include "tools/ToolOptions.h"
#include "tools/TrainNet.h"

namespace {

struct TTrainOptions {
    std::string Out;
    std::string FloatOut;
    std::string Init;        // a network file to start from instead of random weights
    std::string Checkpoint;  // default: Out + ".ckpt"
    std::string Resume;
    std::vector<std::string> Data;
    int Hidden = NNUE_HIDDEN;
    int Buckets = 1;         // output heads, picked by the piece count
    int Qb = NNUE_QB;        // the output weights' quantisation scale
    int KingBuckets = 1;     // input sets picked by each side's own king (NnueKingView)
    bool Factorise = false;  // the king buckets' rows trained as a shared block plus each bucket's own
    int Epochs = 10;
    int StopAfter = 0;  // epochs to train in this run before stopping (0: to the end)
    int Batch = 16384;
    int Threads = 4;
    double Lr = 2e-3;
    bool Cosine = true;   // else step drops
    double LrEnd = 0.02;  // the cosine's last rate, as a share of Lr
    double LrDrop = 0.3;  // step drops: the rate is multiplied by this ...
    int DropEvery = 0;    // ... every this many epochs (0: a third of the run)
    int Warmup = 500;     // batches of linear warm-up (at most a tenth of the run)
    double WeightDecay = 0.01;
    double ResultWeight = 0.3;
    double K = 0;
    int MaxScore = 3000;
    double HeldOut = 0.02;
    bool Mirror = false;
    uint64_t Seed = 1;
};

constexpr double BETA1 = 0.9, BETA2 = 0.999, EPSILON = 1e-8;
constexpr double PROGRESS_SECONDS = 10;
constexpr size_t SAMPLE_CHUNK = 64, UPDATE_CHUNK = 4096, PREFETCH = 4;

double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Every thread waits here until all have come.
// Every thread waits here until all have come: a short spin first (the others are usually close
// behind), then asleep.
class TBarrier {
  public:
    explicit TBarrier(int count) : Count(count) {}
    void Wait() {
        const uint64_t generation = Generation.load(std::memory_order_acquire);
        {
            std::unique_lock<std::mutex> lock(Mutex);
            if (++Waiting == Count) {
                Waiting = 0;
                Generation.store(generation + 1, std::memory_order_release);
                Done.notify_all();
                return;
            }
        }
        for (int spin = 0; spin < SPINS; ++spin) {
            if (Generation.load(std::memory_order_acquire) != generation) return;
            std::this_thread::yield();
        }
        std::unique_lock<std::mutex> lock(Mutex);
        Done.wait(lock, [&] { return Generation.load(std::memory_order_acquire) != generation; });
    }

  private:
    static constexpr int SPINS = 2000;
    std::mutex Mutex;
    std::condition_variable Done;
    int Count, Waiting = 0;
    std::atomic<uint64_t> Generation{0};
};

std::string Duration(double seconds) {
    char text[32];
    if (seconds < 120) std::snprintf(text, sizeof(text), "%.0f s", seconds);
    else if (seconds < 7200) std::snprintf(text, sizeof(text), "%.1f min", seconds / 60);
    else std::snprintf(text, sizeof(text), "%.1f h", seconds / 3600);
    return text;
}

// The data: records kept in memory as read, the last share of each file held out for validation.
struct TDataPart {
    std::string Path;
    uint64_t Records;  // read from its start
};
struct TTrainData {
    std::vector<TDataRecord> Train, Held;
    std::vector<TDataPart> Parts;
    uint64_t Read = 0, OverMaxScore = 0;
};

// Reads and checks every record; a file with a bad one is refused with its name, the record's number
// (from 1) and the reason. A resumed run reads the files and record counts its checkpoint was made on
// (files still being written have grown since).
bool LoadData(const TTrainOptions& o, const std::vector<TDataPart>* resumed, TTrainData& data) {
    const std::vector<std::string> files = ListDataFiles(o.Data);
    std::string error;
    uint64_t total = 0;
    if (resumed && resumed->size() != files.size()) {
        std::fprintf(stderr, "train: the checkpoint was made on %zu data files, not %zu\n", resumed->size(),
                     files.size());
        return false;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        TDataFile f;
        if (!OpenDataFile(files[i], f, error)) {
            std::fprintf(stderr, "train: %s\n", error.c_str());
            return false;
        }
        CloseDataFile(f);
        if (resumed && ((*resumed)[i].Path != files[i] || (*resumed)[i].Records > f.Records)) {
            std::fprintf(stderr, "train: the checkpoint was made on %s (%llu records), not on %s (%llu records)\n",
                         (*resumed)[i].Path.c_str(), static_cast<unsigned long long>((*resumed)[i].Records),
                         files[i].c_str(), static_cast<unsigned long long>(f.Records));
            return false;
        }
        data.Parts.push_back({files[i], resumed ? (*resumed)[i].Records : f.Records});
        total += data.Parts.back().Records;
    }
    data.Train.reserve(total - static_cast<uint64_t>(total * o.HeldOut) + files.size());
    data.Held.reserve(static_cast<uint64_t>(total * o.HeldOut) + files.size());
    std::vector<TDataRecord> chunk(1 << 16);
    for (const TDataPart& part : data.Parts) {
        const std::string& path = part.Path;
        TDataFile f;
        if (!OpenDataFile(path, f, error)) {
            std::fprintf(stderr, "train: %s\n", error.c_str());
            return false;
        }
        const uint64_t records = part.Records;
        const uint64_t firstHeld = records - static_cast<uint64_t>(records * o.HeldOut);
        uint64_t kept = 0;
        for (uint64_t at = 0; at < records;) {
            const uint64_t n = ReadDataRecords(f, chunk.data(), std::min<uint64_t>(chunk.size(), records - at));
            if (n == 0) {
                std::fprintf(stderr, "train: %s: read error at record %llu\n", path.c_str(),
                             static_cast<unsigned long long>(at + 1));
                CloseDataFile(f);
                return false;
            }
            for (uint64_t i = 0; i < n; ++i, ++at) {
                const TDataRecord& r = chunk[i];
                if (!CheckDataRecord(r, error)) {
                    std::fprintf(stderr, "train: %s: record %llu: %s\n", path.c_str(),
                                 static_cast<unsigned long long>(at + 1), error.c_str());
                    CloseDataFile(f);
                    return false;
                }
                if (std::abs(r.Score) >= o.MaxScore) {
                    ++data.OverMaxScore;
                    continue;
                }
                (at >= firstHeld ? data.Held : data.Train).push_back(r);
                ++kept;
            }
        }
        data.Read += records;
        std::printf("%s: %llu %s records, %llu kept\n", path.c_str(), static_cast<unsigned long long>(records),
                    DataSourceName(f.Header.Source), static_cast<unsigned long long>(kept));
        CloseDataFile(f);
    }
    return true;
}

double StmResult(const TDataRecord& r) { return (r.SideToMove == WHITE ? r.Result : 2 - r.Result) / 2.0; }

// The K for which sigmoid(score / K) predicts the results best (golden-section search), on at most a
// million records spread over the data.
double FitScale(const std::vector<TDataRecord>& records) {
    const size_t stride = std::max<size_t>(1, records.size() / 1000000);
    auto error = [&](double k) {
        double e = 0;
        for (size_t i = 0; i < records.size(); i += stride) {
            const double d = Sigmoid(records[i].Score / k) - StmResult(records[i]);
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

// The checkpoint: the network, the optimiser's moments and where the run stands. The first format
// ended before the head count (one head), the second before the king buckets (one); Qb 0 is a
// checkpoint from before --qb (64); Factorised 1 says that the parameters hold the shared block.
struct TCheckpoint {
    int32_t Hidden = 0, EpochsDone = 0;
    uint64_t Step = 0, TrainRecords = 0;
    double K = 0;
    int32_t Buckets = 1, Qb = 0;
    int32_t KingBuckets = 1, Factorised = 0;
};
constexpr char CHECKPOINT_MAGIC[9] = "TVXTRCK3";
constexpr char CHECKPOINT_MAGIC_HEADS[9] = "TVXTRCK2";
constexpr char CHECKPOINT_MAGIC_ONE_HEAD[9] = "TVXTRCK1";
constexpr size_t CHECKPOINT_ONE_HEAD_SIZE = offsetof(TCheckpoint, Buckets);
constexpr size_t CHECKPOINT_HEADS_SIZE = offsetof(TCheckpoint, KingBuckets);

// Writes through `write` into a file beside `path` and then puts it in its place, so that a run
// stopped mid-write leaves the previous file whole; something other than a regular file (a device, a
// pipe) is written directly.
template <typename Write>
bool WriteReplacing(const std::string& path, Write write) {
    std::error_code ec;
    const bool special = std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec);
    const std::string temporary = special ? path : path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    const bool written = write(f);
    const bool closed = std::fclose(f) == 0;
    if (special) return written && closed;
    if (written && closed) std::filesystem::rename(temporary, path, ec);
    else std::filesystem::remove(temporary, ec);
    return written && closed && !ec;
}

template <typename T>
bool Put(std::FILE* f, const T* values, size_t n) {
    return std::fwrite(values, sizeof(T), n, f) == n;
}

// Layout: the magic, TCheckpoint, the data files (a count, then each file's record count, name
// length and name), then the parameters and the two moments.
bool WriteCheckpoint(const std::string& path, const TCheckpoint& c, const std::vector<TDataPart>& parts,
                     const TTrainNet<float>& net, const std::vector<float>& m, const std::vector<float>& v) {
    return WriteReplacing(path, [&](std::FILE* f) {
        const uint32_t count = static_cast<uint32_t>(parts.size());
        bool ok = Put(f, CHECKPOINT_MAGIC, 8) && Put(f, &c, 1) && Put(f, &count, 1);
        for (const TDataPart& part : parts) {
            const uint32_t length = static_cast<uint32_t>(part.Path.size());
            ok = ok && Put(f, &part.Records, 1) && Put(f, &length, 1) && Put(f, part.Path.data(), length);
        }
        return ok && Put(f, net.P.data(), net.P.size()) && Put(f, m.data(), m.size()) && Put(f, v.data(), v.size());
    });
}

std::string ReadCheckpoint(const std::string& path, TCheckpoint& c, std::vector<TDataPart>& parts,
                           TTrainNet<float>& net, std::vector<float>& m, std::vector<float>& v) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "cannot open";
    char magic[8];
    uint32_t count = 0;
    bool ok = std::fread(magic, 8, 1, f) == 1;
    // the older formats' fields are a prefix of this one's
    size_t fields = 0;
    if (ok && std::memcmp(magic, CHECKPOINT_MAGIC_ONE_HEAD, 8) == 0) fields = CHECKPOINT_ONE_HEAD_SIZE;
    if (ok && std::memcmp(magic, CHECKPOINT_MAGIC_HEADS, 8) == 0) fields = CHECKPOINT_HEADS_SIZE;
    if (ok && std::memcmp(magic, CHECKPOINT_MAGIC, 8) == 0) fields = sizeof(c);
    ok = ok && fields > 0 && std::fread(&c, fields, 1, f) == 1 && c.Hidden >= 1 && c.Hidden <= TRAIN_MAX_HIDDEN &&
         c.Buckets >= 1 && c.Buckets <= NNUE_MAX_BUCKETS && (c.Qb == 0 || NnueQbAccepted(c.Qb)) &&
         NnueKingBucketsAccepted(c.KingBuckets) && (c.Factorised == 0 || (c.Factorised == 1 && c.KingBuckets > 1)) &&
         std::fread(&count, sizeof(count), 1, f) == 1 && count <= 1000000;
    for (uint32_t i = 0; ok && i < count; ++i) {
        TDataPart part{std::string(), 0};
        uint32_t length = 0;
        ok = std::fread(&part.Records, sizeof(part.Records), 1, f) == 1 &&
             std::fread(&length, sizeof(length), 1, f) == 1 && length <= 65536;
        part.Path.resize(ok ? length : 0);
        ok = ok && std::fread(part.Path.data(), 1, length, f) == length;
        parts.push_back(part);
    }
    if (!ok) {
        std::fclose(f);
        return "not a trainer checkpoint";
    }
    if (c.Qb == 0) c.Qb = NNUE_QB;
    net = TTrainNet<float>(c.Hidden, c.Buckets, c.Qb, c.KingBuckets, c.Factorised != 0);
    m.assign(net.P.size(), 0.0f);
    v.assign(net.P.size(), 0.0f);
    for (std::vector<float>* a : {&net.P, &m, &v})
        ok = ok && std::fread(a->data(), sizeof(float), a->size(), f) == a->size();
    ok = ok && std::fgetc(f) == EOF;
    std::fclose(f);
    return ok ? std::string()
              : "wrong size for a checkpoint of " + std::to_string(c.Hidden) + " hidden units, " +
                    std::to_string(c.Buckets) + " output heads and " + std::to_string(c.KingBuckets) + " king buckets" +
                    (c.Factorised ? " (factorised)" : "");
}

// The quantised network, written only when every value fits; "" or the reason.
std::string WriteNetwork(const TTrainNet<float>& net, const std::string& path) {
    std::vector<unsigned char> bytes;
    const std::string fault = QuantiseNetwork(net, bytes);
    if (!fault.empty()) return "no network written: " + fault;
    if (!WriteReplacing(path, [&](std::FILE* f) { return Put(f, bytes.data(), bytes.size()); }))
        return "cannot write " + path;
    return std::string();
}

bool WriteFloats(const TTrainNet<float>& net, const std::string& path) {
    const TTrainNet<float> plain = UnfactorisedNetwork(net);
    return WriteReplacing(path, [&](std::FILE* f) { return Put(f, plain.P.data(), plain.P.size()); });
}

class TTrainer {
  public:
    TTrainer(const TTrainOptions& o, const TTrainData& data, double k, TTrainNet<float>& net, std::vector<float>& m,
             std::vector<float>& v)
        : O(o),
          Data(data),
          Target{k, o.ResultWeight},
          Net(net),
          M(m),
          V(v),
          Groups(TrainParamGroups(net.Hidden, net.Buckets, net.Qb, net.KingBuckets, net.Factorised)),
          Folded(net.Factorised ? UnfactorisedNetwork(net) : TTrainNet<float>(0)),
          Grads(o.Threads, TTrainNet<float>(net.Hidden, net.Buckets, net.Qb, net.KingBuckets)),
          BatchLoss(o.Threads, 0.0),
          Sync(o.Threads) {
        BatchesPerEpoch = (data.Train.size() + o.Batch - 1) / o.Batch;
        TotalSteps = BatchesPerEpoch * o.Epochs;
        Warmup = std::min<uint64_t>(o.Warmup, TotalSteps / 10);
        DropEvery = o.DropEvery > 0 ? o.DropEvery : std::max(1, o.Epochs / 3);
    }

    double Rate(uint64_t step) const {
        if (step < Warmup) return O.Lr * (step + 1) / Warmup;
        if (!O.Cosine) return O.Lr * std::pow(O.LrDrop, static_cast<double>(step / BatchesPerEpoch / DropEvery));
        const double progress = static_cast<double>(step - Warmup) / std::max<uint64_t>(1, TotalSteps - Warmup);
        const double end = O.Lr * O.LrEnd;
        return end + (O.Lr - end) * 0.5 * (1 + std::cos(3.141592653589793 * std::min(1.0, progress)));
    }

    // One epoch from the given step; false when the loss stopped being finite. trainLoss gets the mean.
    bool Epoch(int epoch, uint64_t& step, double& trainLoss) {
        Order.resize(Data.Train.size());
        std::iota(Order.begin(), Order.end(), 0u);
        std::mt19937_64 rng(Mix(O.Seed * 1000003 + epoch));
        std::shuffle(Order.begin(), Order.end(), rng);
        if (Net.KingBuckets > 1) GroupByKingBuckets();
        Epoch_ = epoch;
        FirstStep = step;
        Failed = false;
        LossSum = 0;
        EpochStart = std::chrono::steady_clock::now();
        LastProgress = 0;
        NextSample = 0;
        std::vector<std::thread> pool;
        for (int t = 1; t < O.Threads; ++t) pool.emplace_back([this, t] { Work(t); });
        Work(0);
        for (std::thread& th : pool) th.join();
        step += BatchesPerEpoch;
        trainLoss = LossSum / std::max<size_t>(1, Data.Train.size());
        return !Failed;
    }

    // The mean error over records, threads sharing them.
    double MeanLoss(const std::vector<TDataRecord>& records) const {
        std::vector<double> sums(O.Threads, 0.0);
        std::vector<std::thread> pool;
        for (int t = 0; t < O.Threads; ++t)
            pool.emplace_back([&, t] {
                TTrainSample s;
                for (size_t i = t; i < records.size(); i += O.Threads) {
                    MakeTrainSample(records[i], false, s, Net.KingBuckets);
                    sums[t] += TrainSampleLoss(Model(), s, Target, nullptr);
                }
            });
        for (std::thread& th : pool) th.join();
        return records.empty() ? 0 : std::accumulate(sums.begin(), sums.end(), 0.0) / records.size();
    }

    uint64_t BatchesPerEpoch = 0, TotalSteps = 0, Warmup = 0;
    int DropEvery = 1;

  private:
    // Within each batch, the positions of one pair of king buckets one after the other (in the
    // shuffled order otherwise): a thread then works on the rows of two buckets at a time, which stay
    // in its caches, instead of all of them. The batch's gradient is the same sum.
    void GroupByKingBuckets() {
        const int kb = Net.KingBuckets, pairs = kb * kb;
        std::vector<std::thread> pool;
        for (int t = 0; t < O.Threads; ++t)
            pool.emplace_back([this, t, kb, pairs] {
                std::vector<uint32_t> batch;
                std::vector<uint8_t> keys;
                std::vector<size_t> starts(pairs + 1);
                for (uint64_t b = t; b < BatchesPerEpoch; b += O.Threads) {
                    const size_t first = b * O.Batch, last = std::min(Order.size(), first + O.Batch);
                    batch.assign(Order.begin() + static_cast<std::ptrdiff_t>(first),
                                 Order.begin() + static_cast<std::ptrdiff_t>(last));
                    keys.resize(batch.size());
                    std::fill(starts.begin(), starts.end(), 0);
                    for (size_t i = 0; i < batch.size(); ++i) {
                        if (i + PREFETCH < batch.size()) __builtin_prefetch(&Data.Train[batch[i + PREFETCH]]);
                        keys[i] = static_cast<uint8_t>(KingBucketPair(Data.Train[batch[i]], kb));
                        ++starts[keys[i] + 1];
                    }
                    std::partial_sum(starts.begin(), starts.end(), starts.begin());
                    for (size_t i = 0; i < batch.size(); ++i) Order[first + starts[keys[i]]++] = batch[i];
                }
            });
        for (std::thread& th : pool) th.join();
    }

    // The network the samples are scored on: a factorised one's sums (Folded, kept up to date by
    // Update), so that a sample adds one row an input as without the shared block; the gradients are
    // those of the sums, the shared block's the sum of its inputs' over the king buckets.
    const TTrainNet<float>& Model() const { return Net.Factorised ? Folded : Net; }

    // Threads take samples and then values to update in small chunks as they come free, so that one
    // held up by the machine's other work keeps the rest waiting for no more than a chunk.
    void Work(int t) {
        const size_t n = Order.size(), params = Net.P.size();
        TTrainNet<float>& grad = Grads[t];
        TTrainSample s;
        for (uint64_t b = 0; b < BatchesPerEpoch; ++b) {
            const size_t first = b * O.Batch, last = std::min(n, first + O.Batch);
            if (t == 0) NextBlock = NextShared = 0;
            double loss = 0;
            for (size_t from; (from = NextSample.fetch_add(SAMPLE_CHUNK)) < last;)
                for (size_t i = from; i < std::min(last, from + SAMPLE_CHUNK); ++i) {
                    const uint64_t mirrored =
                        O.Mirror ? Mix(O.Seed ^ (static_cast<uint64_t>(Epoch_) << 40) ^ i) & 1 : 0;
                    // the records are read in random order: ask for one a few samples ahead
                    if (i + PREFETCH < n) __builtin_prefetch(&Data.Train[Order[i + PREFETCH]]);
                    MakeTrainSample(Data.Train[Order[i]], mirrored != 0, s, Net.KingBuckets);
                    loss += TrainSampleLoss(Model(), s, Target, &grad);
                }
            BatchLoss[t] = loss;
            Sync.Wait();
            // every thread reaches the same verdict on the batch from the same sums
            double batchLoss = 0;
            for (double l : BatchLoss) batchLoss += l;
            if (!std::isfinite(batchLoss)) {
                if (t == 0) {
                    Failed = true;
                    FailedBatch = b + 1;
                }
                break;
            }
            if (t == 0) NextSample = last;
            // a factorised network's shared block first: the bucket rows are clipped against it
            if (Net.Factorised) {
                const size_t begin = Net.SharedAt(), end = Net.BiasAt();
                for (size_t from; (from = begin + NextShared.fetch_add(UPDATE_CHUNK)) < end;)
                    Update(from, std::min(end, from + UPDATE_CHUNK), FirstStep + b, last - first, true);
                Sync.Wait();
            }
            for (size_t from; (from = NextBlock.fetch_add(UPDATE_CHUNK)) < params;)
                Update(from, std::min(params, from + UPDATE_CHUNK), FirstStep + b, last - first, false);
            Sync.Wait();
            if (t == 0) {
                LossSum += batchLoss;
                Progress(b + 1, last);
            }
        }
    }

    // AdamW on the values [lo, hi) of the shared block's group or the others' (AdamStep): the threads'
    // gradients summed (and cleared, after the shared block has read them), each value clipped to its
    // group's limit (a bucket row's value so that it plus its shared row's is within it); a factorised
    // network's sums follow.
    void Update(size_t lo, size_t hi, uint64_t step, size_t batch, bool shared) {
        const double rate = Rate(step);
        const double c1 = 1 - std::pow(BETA1, static_cast<double>(step + 1));
        const double c2 = 1 - std::pow(BETA2, static_cast<double>(step + 1));
        TAdamStep adam{static_cast<float>(BETA1),
                       static_cast<float>(BETA2),
                       static_cast<float>(EPSILON),
                       1.0f,
                       static_cast<float>(rate / c1),
                       static_cast<float>(1 / std::sqrt(c2)),
                       0.0f};
        const float inv = 1.0f / static_cast<float>(batch);
        const size_t rows = static_cast<size_t>(NNUE_INPUTS) * Net.Hidden;
        alignas(64) float g[UPDATE_CHUNK];
        for (const TParamGroup& group : Groups) {
            if (group.Shared != shared) continue;
            adam.Decay = group.Decays ? static_cast<float>(1 - rate * O.WeightDecay) : 1.0f;
            adam.Limit = group.Limit;
            float* w = Net.P.data();
            const float* sharedRows = w + Net.SharedAt();
            // the gradients' and the sums' index: past the shared block, that many fewer
            const size_t at = group.Begin >= Net.BiasAt() ? Net.BiasAt() - Grads[0].BiasAt() : 0;
            // pieces within one block of rows, so that a bucket row's shared row lies beside it
            for (size_t from = std::max(lo, group.Begin), to; from < std::min(hi, group.End); from = to) {
                to = std::min({hi, group.End, from + UPDATE_CHUNK, (from / rows + 1) * rows});
                const size_t n = to - from;
                std::fill(g, g + n, 0.0f);
                if (group.Shared)
                    for (const TTrainNet<float>& gt : Grads)
                        for (int b = 0; b < Net.KingBuckets; ++b) {
                            const float* p = gt.P.data() + b * rows + (from - Net.SharedAt());
                            for (size_t k = 0; k < n; ++k) g[k] += p[k];
                        }
                else
                    for (TTrainNet<float>& gt : Grads) {
                        float* p = gt.P.data() + (from - at);
                        for (size_t k = 0; k < n; ++k) g[k] += p[k];
                        std::fill(p, p + n, 0.0f);
                    }
                for (size_t k = 0; k < n; ++k) g[k] *= inv;
                const float* offset = group.PlusShared ? sharedRows + from % rows : nullptr;
                AdamStep(adam, n, w + from, M.data() + from, V.data() + from, g, offset);
                if (!Net.Factorised || group.Shared) continue;
                float* folded = Folded.P.data() + (from - at);
                if (offset)
                    for (size_t k = 0; k < n; ++k) folded[k] = w[from + k] + offset[k];
                else std::copy(w + from, w + to, folded);
            }
        }
    }

    void Progress(uint64_t batches, size_t done) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - EpochStart).count();
        if (seconds - LastProgress < PROGRESS_SECONDS || batches == BatchesPerEpoch) return;
        LastProgress = seconds;
        const double rate = done / std::max(seconds, 1e-9);
        const double epochLeft = (Order.size() - done) / rate;
        const double runLeft = epochLeft + (O.Epochs - Epoch_) * Order.size() / rate;
        std::printf("epoch %d/%d %.1f%%: %zu samples, %.0f samples/s, loss %.6f, lr %.2e; left: epoch %s, run %s\n",
                    Epoch_, O.Epochs, 100.0 * done / Order.size(), done, rate, LossSum / done,
                    Rate(FirstStep + batches - 1), Duration(epochLeft).c_str(), Duration(runLeft).c_str());
        std::fflush(stdout);
    }

    const TTrainOptions& O;
    const TTrainData& Data;
    TTrainTarget Target;
    TTrainNet<float>& Net;
    std::vector<float>&M, &V;
    std::vector<TParamGroup> Groups;
    TTrainNet<float> Folded;
    std::vector<TTrainNet<float>> Grads;
    std::vector<double> BatchLoss;
    std::vector<uint32_t> Order;
    TBarrier Sync;
    std::atomic<size_t> NextSample{0}, NextBlock{0}, NextShared{0};
    int Epoch_ = 0;
    uint64_t FirstStep = 0;
    double LossSum = 0, LastProgress = 0;
    std::chrono::steady_clock::time_point EpochStart;

  public:
    bool Failed = false;
    uint64_t FailedBatch = 0;
};

void Usage() {
    std::fprintf(
        stderr,
        "usage: torvex-train train --out NET.bin [options] DATA...  (DATA: data files, or folders of .bin files)\n"
        "  --epochs N (10)  --batch N (16384)  --threads N (4)  --hidden N (256; the engine reads 256 or 512)\n"
        "  --out-buckets N (1: output heads, 1 to 8, picked by the piece count; the hidden layer shared)\n"
        "  --king-buckets N (1 or 4: input sets picked by each side's own king, its board mirrored to\n"
        "  files a-d; 4 takes no --mirror)\n"
        "  --factorise (with --king-buckets 4: each input's rows trained as one row shared by every king\n"
        "  bucket plus the bucket's own; the network written holds their sums)\n"
        "  --qb N (64: the output weights' quantisation scale, 64 or 128; 128 rounds them finer and keeps\n"
        "  them within 127/128 instead of 127/64)\n"
        "  --lr X (0.002)  --warmup N (500 batches, at most a tenth of the run)\n"
        "  --schedule cosine|step (cosine)  --lr-end X (0.02: the cosine's last rate, share of --lr)\n"
        "  --lr-drop X (0.3) --drop-every N (epochs, default a third of the run): the step schedule\n"
        "  --weight-decay X (0.01, AdamW's, on the weights)  --wdl X (0.3, weight of the game result)\n"
        "  --k X (0 = fitted)  --max-score N (3000, positions scored beyond are left out)\n"
        "  --held-out X (0.02, the last share of each file, for validation)  --mirror (a random half of\n"
        "  the positions mirrored each epoch)  --seed N (1)  --float-out FILE (the float weights)\n"
        "  --init NET.bin (start from that network's weights instead of random ones; a one-head network\n"
        "  fills every output head, one of one king bucket every king bucket)\n"
        "  --checkpoint FILE (NET.bin.ckpt, written after every epoch)  --resume FILE (a checkpoint:\n"
        "  the run goes on from its epoch, with the same data and options)  --stop-after N (epochs, then\n"
        "  stop as if stopped by hand: a later --resume goes on)\n");
}

bool ParseTrainOptions(int argc, char** argv, TTrainOptions& o) {
    std::string schedule = o.Cosine ? "cosine" : "step";
    std::string qb = std::to_string(o.Qb);
    std::string kingBuckets = std::to_string(o.KingBuckets);
    const bool read = TToolOptions("train")
                          .Flag("--mirror", o.Mirror)
                          .Flag("--factorise", o.Factorise)
                          .Text("--out", o.Out)
                          .Text("--float-out", o.FloatOut)
                          .Text("--init", o.Init)
                          .Text("--checkpoint", o.Checkpoint)
                          .Text("--resume", o.Resume)
                          .Choice("--schedule", schedule, {"cosine", "step"})
                          .Whole("--hidden", o.Hidden, 64, TRAIN_MAX_HIDDEN)
                          .Whole("--out-buckets", o.Buckets, 1, NNUE_MAX_BUCKETS)
                          .Choice("--qb", qb, {"64", "128"})
                          .Choice("--king-buckets", kingBuckets, {"1", "4"})
                          .Whole("--epochs", o.Epochs, 1, 1000)
                          .Whole("--stop-after", o.StopAfter, 1, 1000)
                          .Whole("--batch", o.Batch, 1, 1 << 20)
                          .Whole("--threads", o.Threads, 1, 256)
                          .Real("--lr", o.Lr, 0, 1)
                          .Real("--lr-end", o.LrEnd, 0, 1)
                          .Real("--lr-drop", o.LrDrop, 0, 1)
                          .Whole("--drop-every", o.DropEvery, 1, 1000)
                          .Whole("--warmup", o.Warmup, 0, 10000000)
                          .Real("--weight-decay", o.WeightDecay, 0, 1)
                          .Real("--wdl", o.ResultWeight, 0, 1)
                          .Real("--k", o.K, 0, 100000)
                          .Whole("--max-score", o.MaxScore, 1, 32767)
                          .Real("--held-out", o.HeldOut, 0, 1)
                          .Whole("--seed", o.Seed, 0, UINT64_MAX)
                          .Rest(o.Data)
                          .Parse(argc, argv);
    if (!read) return false;
    o.Cosine = schedule == "cosine";
    o.Qb = std::stoi(qb);
    o.KingBuckets = std::stoi(kingBuckets);
    // The limits a range cannot say: open ends and steps.
    const char* fault = o.Hidden % 64 != 0       ? "--hidden takes a multiple of 64"
                        : o.Lr <= 0 || o.Lr >= 1 ? "--lr takes a number above 0 and below 1"
                        : o.LrDrop <= 0          ? "--lr-drop takes a number above 0, at most 1"
                        : o.WeightDecay >= 1     ? "--weight-decay takes a number below 1"
                        : o.HeldOut >= 1         ? "--held-out takes a number below 1"
                        : o.Mirror && o.KingBuckets > 1
                            ? "--mirror adds nothing with --king-buckets 4: each side's board is mirrored to its "
                              "king's half already, so a mirrored position has the same inputs"
                        : o.Factorise && o.KingBuckets == 1
                            ? "--factorise takes --king-buckets 4: it shares each input's rows among the king buckets"
                        : (o.K > 0 && o.K < 1) || o.K >= 100000 ? "--k takes 0 (fitted) or a number from 1 below 100000"
                                                                : nullptr;
    if (fault != nullptr) {
        std::fprintf(stderr, "train: %s\n", fault);
        return false;
    }
    if (o.Out.empty() || o.Data.empty()) {
        std::fprintf(stderr, "train: --out and at least one data file are needed\n");
        return false;
    }
    if (o.Checkpoint.empty()) o.Checkpoint = o.Out + ".ckpt";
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

    TTrainNet<float> net(o.Hidden, o.Buckets, o.Qb, o.KingBuckets, o.Factorise);
    std::vector<float> m, v;
    TCheckpoint state;
    std::vector<TDataPart> parts;
    if (!o.Resume.empty()) {
        const std::string fault = ReadCheckpoint(o.Resume, state, parts, net, m, v);
        if (!fault.empty()) {
            std::fprintf(stderr, "train: %s: %s\n", o.Resume.c_str(), fault.c_str());
            return 1;
        }
        if (state.Hidden != o.Hidden) {
            std::fprintf(stderr, "train: %s has %d hidden units, not %d\n", o.Resume.c_str(), state.Hidden, o.Hidden);
            return 1;
        }
        if (state.Buckets != o.Buckets) {
            std::fprintf(stderr, "train: %s has %d output heads, not %d (--out-buckets)\n", o.Resume.c_str(),
                         state.Buckets, o.Buckets);
            return 1;
        }
        if (state.KingBuckets != o.KingBuckets) {
            std::fprintf(stderr, "train: %s has %d king buckets, not %d (--king-buckets)\n", o.Resume.c_str(),
                         state.KingBuckets, o.KingBuckets);
            return 1;
        }
        if ((state.Factorised != 0) != o.Factorise) {
            std::fprintf(stderr, "train: %s was made %s --factorise\n", o.Resume.c_str(),
                         state.Factorised ? "with" : "without");
            return 1;
        }
        if (state.Qb != o.Qb) {
            std::fprintf(stderr, "train: %s was made with QB %d, not %d (--qb)\n", o.Resume.c_str(), state.Qb, o.Qb);
            return 1;
        }
    }

    TTrainData data;
    if (!LoadData(o, o.Resume.empty() ? nullptr : &parts, data)) return 1;
    if (data.Train.empty()) {
        std::fprintf(stderr, "train: no training positions\n");
        return 1;
    }
    if (data.Train.size() > UINT32_MAX) {
        std::fprintf(stderr, "train: more than %u training positions\n", UINT32_MAX);
        return 1;
    }
    if (!o.Resume.empty() && state.TrainRecords != data.Train.size()) {
        std::fprintf(stderr, "train: %s was made on %llu training positions, these files give %zu\n", o.Resume.c_str(),
                     static_cast<unsigned long long>(state.TrainRecords), data.Train.size());
        return 1;
    }
    const double k = !o.Resume.empty() ? state.K : o.K > 0 ? o.K : FitScale(data.Train);
    if (o.Resume.empty()) {
        InitTrainNet(net, o.Seed);
        if (!o.Init.empty()) {
            std::error_code ec;
            std::ifstream in;
            if (std::filesystem::is_regular_file(o.Init, ec)) in.open(o.Init, std::ios::binary);
            const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                                   std::istreambuf_iterator<char>());
            const std::string fault =
                !in.is_open() || in.bad() || bytes.empty() ? "not a readable file" : DequantiseNetwork(bytes, net);
            if (!fault.empty()) {
                std::fprintf(stderr, "train: %s: %s\n", o.Init.c_str(), fault.c_str());
                return 1;
            }
        }
        m.assign(net.P.size(), 0.0f);
        v.assign(net.P.size(), 0.0f);
        state = TCheckpoint{o.Hidden, 0, 0, data.Train.size(), k, o.Buckets, o.Qb, o.KingBuckets, o.Factorise};
    }
    std::printf(
        "%llu records read; %zu training and %zu held-out positions (%llu scored beyond %d left out); "
        "K %.1f; %d hidden, %d output heads, %d king buckets%s, QB %d; %.0f s\n",
        static_cast<unsigned long long>(data.Read), data.Train.size(), data.Held.size(),
        static_cast<unsigned long long>(data.OverMaxScore), o.MaxScore, k, o.Hidden, o.Buckets, o.KingBuckets,
        o.Factorise ? " (factorised)" : "", o.Qb, seconds());
    if (state.EpochsDone > 0) std::printf("resuming after epoch %d of %s\n", state.EpochsDone, o.Resume.c_str());
    std::fflush(stdout);

    TTrainer trainer(o, data, k, net, m, v);
    if (state.Step != trainer.BatchesPerEpoch * state.EpochsDone) {
        std::fprintf(stderr, "train: %s was made with another --batch (%llu steps in %d epochs)\n", o.Resume.c_str(),
                     static_cast<unsigned long long>(state.Step), state.EpochsDone);
        return 1;
    }
    const int lastEpoch = o.StopAfter ? std::min(o.Epochs, state.EpochsDone + o.StopAfter) : o.Epochs;
    for (int epoch = state.EpochsDone + 1; epoch <= lastEpoch; ++epoch) {
        const double epochStart = seconds();
        double trainLoss = 0;
        if (!trainer.Epoch(epoch, state.Step, trainLoss)) {
            std::fprintf(stderr,
                         "train: the loss is not finite in epoch %d, batch %llu; stopped, no network written (a "
                         "smaller --lr may help)\n",
                         epoch, static_cast<unsigned long long>(trainer.FailedBatch));
            return 1;
        }
        const double epochSeconds = seconds() - epochStart;
        const double heldLoss = trainer.MeanLoss(data.Held);
        state.EpochsDone = epoch;
        char validation[32] = "none";
        if (!data.Held.empty()) std::snprintf(validation, sizeof(validation), "%.6f", heldLoss);
        std::printf("epoch %d/%d: train %.6f validation %s lr %.2e; %.0f samples/s, epoch %s, %s in all\n", epoch,
                    o.Epochs, trainLoss, validation, trainer.Rate(state.Step - 1),
                    data.Train.size() / std::max(epochSeconds, 1e-9), Duration(epochSeconds).c_str(),
                    Duration(seconds()).c_str());
        std::fflush(stdout);
        if (!std::isfinite(heldLoss)) {
            std::fprintf(stderr, "train: the validation loss is not finite after epoch %d; no network written\n",
                         epoch);
            return 1;
        }
        // the network of every epoch, so that a stopped run leaves one
        const std::string fault = WriteNetwork(net, o.Out);
        if (!fault.empty()) {
            std::fprintf(stderr, "train: %s\n", fault.c_str());
            return 1;
        }
        if (!WriteCheckpoint(o.Checkpoint, state, data.Parts, net, m, v)) {
            std::fprintf(stderr, "train: cannot write the checkpoint %s\n", o.Checkpoint.c_str());
            return 1;
        }
    }
    std::string fault = WriteNetwork(net, o.Out);
    if (fault.empty() && !o.FloatOut.empty() && !WriteFloats(net, o.FloatOut)) fault = "cannot write " + o.FloatOut;
    if (!fault.empty()) {
        std::fprintf(stderr, "train: %s\n", fault.c_str());
        return 1;
    }
    std::printf("wrote %s (checkpoint %s); %s\n", o.Out.c_str(), o.Checkpoint.c_str(), Duration(seconds()).c_str());
    return 0;
}
