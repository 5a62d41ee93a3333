/*
 * Fits the piece-square values to game results by gradient descent and writes them back as a text
 * table. AddTunePosition evaluates each record once and reduces it to a linear model: a fixed
 * part, two weights and a short list of signed slot counts. Loss can then score the whole set for
 * any candidate values without running the evaluation again. RunTune calls the steps in order:
 * read the table, load the data, fit K, run Adam, round and write. The parsed options are shared
 * through Options, and loading positions overwrites the engine's current game, which LoadData
 * resets at the end.
 */
#include "tools/Tuner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "board/UnitMoves.h"
#include "eval/PsqTables.h"
#include "eval/UnitEval.h"
#include "frontend/GameRecord.h"
#include "tools/DataFormat.h"
#include "tools/ToolOptions.h"

namespace {

// Indexed by piece type; lookups by name start at index 1, the first real type.
constexpr const char* PIECE_NAMES[7] = {"", "pawn", "knight", "bishop", "rook", "queen", "king"};
// First slot of each piece type's block (pawn 48 slots, the others 32).
constexpr int SLOT_BASE[7] = {0, 0, 48, 80, 112, 144, 176};
// The index is the half used throughout: 0 for midgame, 1 for endgame.
constexpr const char* HALF_NAMES[2] = {"mg", "eg"};

bool IsPawnType(int type) { return type == PAWN; }
int TableRows(int type) { return IsPawnType(type) ? 6 : 8; }
int TableColumns(int type) { return IsPawnType(type) ? 8 : 4; }
// The slot of row r (0 = the top row of the text, the highest rank) and column c of a type's table.
int TextSlot(int type, int row, int column) {
    // Pawn tables have no rows for the first and last rank, so their top row is rank index 6 and
    // not 7. Row 0, column 1 of a knight table is square 57, slot 77.
    const int rank = IsPawnType(type) ? 6 - row : 7 - row;
    return PsqSlot(type, 8 * rank + column);
}

struct TTuneOptions {
    std::vector<std::string> Data;
    std::string PsqIn = "resources/psq_values.txt";
    std::string PsqOut;
    uint64_t MaxPositions = 0;
    int MinPly = 0;
    int Epochs = 400;
    double Rate = 1.0;
    double Lambda = 0.0;
    double K = 0.0;    // 0: fitted
    double Reg = 0.0;  // weight of the squared distance from the starting values
    int Threads = 4;
    int ValidationEvery = 20;
};

// Filled once by ParseOptions. Loss takes its thread count from here, so it cannot be called
// usefully before parsing.
TTuneOptions Options;

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: torvex-train tune --data FILE|DIR [--data ...] --out FILE [--psq resources/psq_values.txt]\n"
                 "                   [--max-positions N] [--min-ply N] [--epochs N] [--rate R] [--lambda L]\n"
                 "                   [--k K] [--reg R] [--threads N]\n"
                 "Fits the logistic constant K (unless given) on the game results at the current values, then\n"
                 "runs full-batch Adam on the mean squared error of sigmoid(K * eval) against\n"
                 "(1 - L) * result + L * sigmoid(K * search score), plus R times the squared distance of every value\n"
                 "from its starting value; every 20th position is held out.\n");
}

bool ParseOptions(int argc, char** argv) {
    return TToolOptions("tune")
        .TextList("--data", Options.Data)
        .Text("--psq", Options.PsqIn)
        .Text("--out", Options.PsqOut)
        .Whole("--max-positions", Options.MaxPositions, 0, UINT64_MAX)
        .Whole("--min-ply", Options.MinPly, 0, 10000)
        .Whole("--epochs", Options.Epochs, 0, 1000000)
        .Real("--rate", Options.Rate, 0, 1e9)
        .Real("--lambda", Options.Lambda, 0, 1)
        .Real("--k", Options.K, 0, 1e9)
        .Real("--reg", Options.Reg, 0, 1e9)
        .Whole("--threads", Options.Threads, 1, 64)
        .Parse(argc, argv);
}

// The other options have usable defaults; only these two must be given.
bool CheckOptions() {
    if (Options.Data.empty() || Options.PsqOut.empty()) {
        std::fprintf(stderr, "tune: --data and --out are needed\n");
        return false;
    }
    return true;
}

struct TDataSet {
    std::vector<TTunePosition> Positions;
    std::vector<TTuneFeature> Features;
};

// Maps a score times K to an expected result: 0 gives 0.5, large positive values approach 1.
double Sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// Mean squared error over the set and, with grad, its gradient by every value; threads share the work.
double Loss(const TDataSet& set, const double (*params)[2], double k, double lambda, double (*grad)[2]) {
    const size_t n = set.Positions.size();
    const int threads = Options.Threads;
    std::vector<double> losses(threads, 0.0);
    // Each thread has a gradient buffer of its own, with midgame and endgame values alternating by
    // slot, so no locking is needed. Without grad the buffers stay empty.
    std::vector<std::vector<double>> grads(threads, std::vector<double>(grad ? 2 * PSQ_SLOTS : 0, 0.0));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            double loss = 0;
            double* g = grad ? grads[t].data() : nullptr;
            // Neighbouring parts share a bound, so each position is counted once even when the
            // division leaves a remainder: 10 positions on 4 threads split at 0, 2, 5, 7 and 10.
            for (size_t i = n * t / threads; i < n * (t + 1) / threads; ++i) {
                const TTunePosition& p = set.Positions[i];
                const TTuneFeature* f = &set.Features[p.FirstFeature];
                const double s = Sigmoid(k * ModelScore(p, f, params));
                // lambda is the share of the search score, so 0 means the game result alone.
                // Result and Score are both from White's view, like the model's score.
                const double target = (1 - lambda) * p.Result + lambda * Sigmoid(k * p.Score);
                loss += (s - target) * (s - target);
                if (!g) continue;
                // Slope of the squared error by the model's score. That score is linear in the
                // values, so each value's slope is this times its count and the weight of its
                // half.
                const double d = 2 * (s - target) * s * (1 - s) * k;
                for (int j = 0; j < p.FeatureCount; ++j) {
                    g[2 * f[j].Slot] += d * f[j].Count * p.MgWeight;
                    g[2 * f[j].Slot + 1] += d * f[j].Count * p.EgWeight;
                }
            }
            losses[t] = loss;
        });
    // The partial sums may be read only after every thread has finished.
    for (std::thread& th : pool) th.join();
    double loss = 0;
    for (int t = 0; t < threads; ++t) loss += losses[t];
    if (grad) {
        for (int s = 0; s < PSQ_SLOTS; ++s) grad[s][0] = grad[s][1] = 0;
        for (int t = 0; t < threads; ++t)
            for (int s = 0; s < PSQ_SLOTS; ++s) {
                // The gradient is averaged like the loss, so its size does not grow with the
                // number of positions.
                grad[s][0] += grads[t][2 * s] / n;
                grad[s][1] += grads[t][2 * s + 1] / n;
            }
    }
    // An empty set has loss 0 instead of a division by zero.
    return n ? loss / n : 0;
}

// The K that fits the results best at the current values: golden-section search on log K.
double FitK(const TDataSet& set, const double (*params)[2]) {
    // The result always lies between 0.0001 and 0.1; a better K outside that range would end up at
    // the nearer bound. Working on the logarithm gives each factor of ten the same width.
    double lo = std::log(1e-4), hi = std::log(1e-1);
    const double phi = (std::sqrt(5.0) - 1) / 2;
    // Each round keeps about 0.618 of the interval, so 40 rounds shrink its width from 6.9 to
    // about 0.00000003. The search assumes that the loss has a single minimum in the range.
    for (int i = 0; i < 40; ++i) {
        const double a = hi - phi * (hi - lo), b = lo + phi * (hi - lo);
        // lambda is 0 here whatever the options say, because a target that itself contains K would
        // move along with the search.
        if (Loss(set, params, std::exp(a), 0, nullptr) < Loss(set, params, std::exp(b), 0, nullptr)) hi = b;
        else lo = a;
    }
    return std::exp((lo + hi) / 2);
}

// Records read from each file (name without folder), for the header of the written table.
std::string FilesRead;

// Fails when a file cannot be opened and also when either set ends up empty, so the losses
// computed later always have positions to average over.
bool LoadData(TDataSet& train, TDataSet& validation) {
    uint64_t taken = 0, refused = 0;
    for (const std::string& path : ListDataFiles(Options.Data)) {
        uint64_t records = 0;
        TDataFile in;
        std::string error;
        if (!OpenDataFile(path, in, error)) {
            std::fprintf(stderr, "tune: %s\n", error.c_str());
            return false;
        }
        TDataRecord r;
        while (ReadDataRecords(in, &r, 1) == 1) {
            // Only accepted positions count towards the maximum. The break leaves the current file
            // alone; each later file is still opened and appears in the header with 0 records.
            if (Options.MaxPositions && taken >= Options.MaxPositions) break;
            // Counted before the filters, so the number in the header includes records that are
            // skipped for their ply or refused.
            ++records;
            if (r.Ply < Options.MinPly) continue;
            // The split goes by accepted positions: numbers 0, 20, 40 and so on are held out.
            // After a refusal the next record tries for the same place, so refusals do not change
            // the share.
            TDataSet& set = (taken % Options.ValidationEvery == 0) ? validation : train;
            if (AddTunePosition(r, set.Positions, set.Features)) ++taken;
            else ++refused;
        }
        CloseDataFile(in);
        FilesRead += (FilesRead.empty() ? "" : ", ") + std::filesystem::path(path).filename().string() + " " +
                     std::to_string(records);
    }
    // AddTunePosition leaves the last record's position on the engine's board; this puts the
    // starting position back.
    SetupPosition(StartFen, false);
    std::fprintf(stderr, "tune: %zu training and %zu held-out positions (%llu records refused)\n",
                 train.Positions.size(), validation.Positions.size(), static_cast<unsigned long long>(refused));
    return !train.Positions.empty() && !validation.Positions.empty();
}

}  // namespace

int PsqSlot(int type, int square) {
    const int rank = square >> 3, file = square & 7;
    // A pawn on square 12 (rank index 1, file 4) has slot 4. Pawns have no slot on the first and
    // last rank, so callers that pass arbitrary squares must check for -1.
    if (IsPawnType(type)) return (rank < 1 || rank > 6) ? -1 : SLOT_BASE[PAWN] + 8 * (rank - 1) + file;
    // Files e to h fold onto d to a: a knight on square 62 (rank index 7, file 6) gets 48 + 28 + 1
    // = 77, the same slot as on square 57.
    return SLOT_BASE[type] + 4 * rank + std::min(file, 7 - file);
}

std::string ReadPsqSource(const std::string& path, TPsqSource& source) {
    std::ifstream in(path);
    if (!in) return "cannot open " + path;
    // Cleared only after the file has opened. A later error returns with source partly filled, so
    // it is meaningful only when the returned text is empty.
    source = TPsqSource{};
    bool seen[7][2] = {};
    int type = 0, half = 0, row = 0;
    std::string raw;
    for (int lineNumber = 1; std::getline(in, raw); ++lineNumber) {
        // Everything from a # on is dropped, and a line without one is kept whole because substr
        // accepts npos as a length. Lines left blank are skipped.
        std::istringstream line(raw.substr(0, raw.find('#')));
        std::string word;
        if (!(line >> word)) continue;
        const std::string where = path + ":" + std::to_string(lineNumber) + ": ";
        const auto named = std::find(PIECE_NAMES + 1, PIECE_NAMES + 7, word);
        if (word == "material") {
            std::string piece;
            int mg = 0, eg = 0;
            line >> piece >> mg >> eg;
            const auto p = std::find(PIECE_NAMES + 1, PIECE_NAMES + 7, piece);
            if (!line || p == PIECE_NAMES + 7) return where + "bad material line";
            source.Material[p - PIECE_NAMES][0] = mg;
            source.Material[p - PIECE_NAMES][1] = eg;
        } else if (named != PIECE_NAMES + 7) {
            std::string h;
            line >> h;
            if (h != "mg" && h != "eg") return where + "a table is named by piece and mg or eg";
            // Type, half and row carry over to the lines that follow, so rows of numbers belong to
            // the last table named.
            type = static_cast<int>(named - PIECE_NAMES);
            half = h == "eg";
            row = 0;
            seen[type][half] = true;
        } else {
            if (type == 0 || row >= TableRows(type)) return where + "a row outside any table";
            // The first word has already been taken from line, so the row is read again from its
            // start.
            std::istringstream numbers(raw.substr(0, raw.find('#')));
            for (int c = 0; c < TableColumns(type); ++c) {
                int v = 0;
                if (!(numbers >> v)) return where + "too few numbers in the row";
                source.Entry[TextSlot(type, row, c)][half] = v;
            }
            int extra = 0;
            if (numbers >> extra) return where + "too many numbers in the row";
            ++row;
        }
    }
    for (int t = PAWN; t <= KING; ++t)
        for (int h = 0; h < 2; ++h)
            if (!seen[t][h]) return path + ": no " + PIECE_NAMES[t] + " " + HALF_NAMES[h] + " table";
    // the text gives placement bonuses; the entries carry the material as well
    for (int t = PAWN; t <= KING; ++t)
        for (int s = SLOT_BASE[t]; s < SLOT_BASE[t] + (IsPawnType(t) ? 48 : 32); ++s)
            for (int h = 0; h < 2; ++h) source.Entry[s][h] += source.Material[t][h];
    return std::string();
}

// The inverse of ReadPsqSource: material is subtracted again, so an entry of 105 with a material
// value of 100 prints as 5. Header lines start with # and are ignored when the text is read back.
std::string PsqSourceText(const TPsqSource& source, const std::vector<std::string>& header) {
    std::string text;
    for (const std::string& line : header) text += line.empty() ? "#\n" : "# " + line + "\n";
    text += "#\n# material <piece> <midgame> <endgame>\n\n";
    char buffer[64];
    for (int t = PAWN; t <= KING; ++t) {
        std::snprintf(buffer, sizeof(buffer), "material %-6s %5d %5d\n", PIECE_NAMES[t], source.Material[t][0],
                      source.Material[t][1]);
        text += buffer;
    }
    for (int t = PAWN; t <= KING; ++t) {
        text += "\n";
        for (int h = 0; h < 2; ++h) {
            text += std::string(PIECE_NAMES[t]) + " " + HALF_NAMES[h] + "\n";
            for (int r = 0; r < TableRows(t); ++r) {
                for (int c = 0; c < TableColumns(t); ++c) {
                    std::snprintf(buffer, sizeof(buffer), "%5d",
                                  source.Entry[TextSlot(t, r, c)][h] - source.Material[t][h]);
                    text += buffer;
                }
                text += "\n";
            }
        }
    }
    return text;
}

void BuiltInPsqEntries(TPsqSource& source) {
    for (int t = PAWN; t <= KING; ++t)
        for (int sq = 0; sq < 64; ++sq) {
            // Both halves of the board write to the same slot for pieces other than pawns, so
            // files e to h have the last word; on a file-symmetric table this makes no difference.
            // Material is left as the caller set it.
            const int slot = PsqSlot(t, sq);
            if (slot < 0) continue;
            source.Entry[slot][0] = ScoreMg(PsqTables[t][sq]);
            source.Entry[slot][1] = ScoreEg(PsqTables[t][sq]);
        }
}

bool AddTunePosition(const TDataRecord& record, std::vector<TTunePosition>& positions,
                     std::vector<TTuneFeature>& features) {
    // Refuses a result above a White win or a position the engine cannot parse, before anything is
    // added to either vector. A successful parse also loads the position that the lines below
    // evaluate.
    if (record.Result > RESULT_WHITE_WINS || !Game().ParseFen(RecordToFen(record)).empty()) return false;
    const TBlendParts parts = Game().BlendParts(Game().EvaluateTerms());
    // Scores shrink as the fifty-move counter grows: at 20 the factor is 0.8, at 100 it is 0.
    const double damp = (100 - std::clamp(Game().Position.Rule50, 0, 100)) / 100.0;
    const double side = Game().Position.SideToMove == WHITE ? 1 : -1;

    TTunePosition p;
    // What remains of each half after removing the piece-square sum: all other evaluation terms,
    // held constant during the tuning.
    p.OffsetMg = static_cast<float>(parts.Mg - Game().Position.PsqMg);
    p.OffsetEg = static_cast<float>(parts.Eg - Game().Position.PsqEg);
    // The two weights repeat the engine's blend without its integer rounding. A phase of 96 with
    // scale factor 64 and no damping gives 0.75 and 0.25; a scale factor of 32 halves the endgame
    // weight to 0.125.
    p.MgWeight = static_cast<float>(damp * parts.Phase / 128.0);
    p.EgWeight = static_cast<float>(damp * (128 - parts.Phase) * parts.ScaleFactor / (64.0 * 128.0));
    p.Tempo = static_cast<float>(damp * side * TEMPO_BONUS);
    p.Result = record.Result / 2.0f;
    // The record's score is the side to move's, so it is negated when Black is to move.
    p.Score = static_cast<float>(side * record.Score);
    p.FirstFeature = static_cast<uint32_t>(features.size());

    // Counts are White's pieces minus Black's, with Black's squares flipped to White's side. White
    // knights on b1 and g1 make a count of 2 in one slot, while a white and a black piece on
    // mirrored squares cancel.
    int counts[PSQ_SLOTS] = {};
    for (uint64_t b = Game().Position.Occupied; b; b &= b - 1) {
        const int sq = Lsb(b), code = Game().Position.Board[sq];
        const bool black = code > 8;
        const int slot = PsqSlot(code & 7, black ? sq ^ 56 : sq);
        if (slot >= 0) counts[slot] += black ? -1 : 1;
    }
    for (int s = 0; s < PSQ_SLOTS; ++s)
        if (counts[s]) features.push_back({static_cast<uint8_t>(s), static_cast<int8_t>(counts[s])});
    p.FeatureCount = static_cast<uint16_t>(features.size() - p.FirstFeature);
    positions.push_back(p);
    return true;
}

// Returns White's view of the score. Loss relies on this being linear in params; another kind of
// term here would need its own derivative there.
double ModelScore(const TTunePosition& p, const TTuneFeature* features, const double (*params)[2]) {
    double mg = p.OffsetMg, eg = p.OffsetEg;
    for (int j = 0; j < p.FeatureCount; ++j) {
        mg += features[j].Count * params[features[j].Slot][0];
        eg += features[j].Count * params[features[j].Slot][1];
    }
    return p.MgWeight * mg + p.EgWeight * eg + p.Tempo;
}

int RunTune(int argc, char** argv) {
    if (!ParseOptions(argc, argv) || !CheckOptions()) {
        PrintUsage();
        return 1;
    }
    TPsqSource source;
    const std::string error = ReadPsqSource(Options.PsqIn, source);
    if (!error.empty()) {
        std::fprintf(stderr, "tune: %s\n", error.c_str());
        return 1;
    }
    // Starts as a copy of the file's table so that the material values are kept; only the entries
    // are replaced by the built-in ones.
    TPsqSource builtIn = source;
    BuiltInPsqEntries(builtIn);
    if (std::memcmp(builtIn.Entry, source.Entry, sizeof(source.Entry)) != 0)
        std::fprintf(stderr, "tune: warning: %s differs from the built-in table; starting from the built-in one\n",
                     Options.PsqIn.c_str());

    TDataSet train, validation;
    if (!LoadData(train, validation)) {
        std::fprintf(stderr, "tune: no positions\n");
        return 1;
    }
    // Static arrays start at zero, which the two moments m and v need before the first step.
    static double params[PSQ_SLOTS][2], grad[PSQ_SLOTS][2], m[PSQ_SLOTS][2], v[PSQ_SLOTS][2];
    for (int s = 0; s < PSQ_SLOTS; ++s)
        for (int h = 0; h < 2; ++h) params[s][h] = builtIn.Entry[s][h];

    static double params0[PSQ_SLOTS][2];
    std::memcpy(params0, params, sizeof(params0));
    // K is fitted once and stays fixed, so losses from different epochs can be compared.
    const double k = Options.K > 0 ? Options.K : FitK(train, params);
    const double lambda = Options.Lambda;
    const double startTrain = Loss(train, params, k, lambda, nullptr);
    const double startHeld = Loss(validation, params, k, lambda, nullptr);
    std::fprintf(stderr, "tune: K %.6f, start loss %.6f (held out %.6f)\n", k, startTrain, startHeld);

    // eps is tiny because averaged gradients are tiny too. It also turns 0 / 0 into 0 for a value
    // that no position uses, which therefore stays where it is.
    const double beta1 = 0.9, beta2 = 0.999, eps = 1e-12;
    double trainLoss = startTrain;
    for (int epoch = 1; epoch <= Options.Epochs; ++epoch) {
        // This loss belongs to the values before the epoch's step and leaves out the
        // regularisation term, whereas the held-out loss printed below is measured after the step.
        trainLoss = Loss(train, params, k, lambda, grad);
        // values the games say little about stay near where they started
        for (int s = 0; s < PSQ_SLOTS; ++s)
            for (int h = 0; h < 2; ++h) grad[s][h] += 2 * Options.Reg * (params[s][h] - builtIn.Entry[s][h]);
        // Both moments start at 0 and are too small at first. In epoch 1, c1 is 0.1 and m / c1 is
        // the gradient itself, so every value with a gradient moves by about Rate.
        const double c1 = 1 - std::pow(beta1, epoch), c2 = 1 - std::pow(beta2, epoch);
        for (int s = 0; s < PSQ_SLOTS; ++s)
            for (int h = 0; h < 2; ++h) {
                m[s][h] = beta1 * m[s][h] + (1 - beta1) * grad[s][h];
                v[s][h] = beta2 * v[s][h] + (1 - beta2) * grad[s][h] * grad[s][h];
                params[s][h] -= Options.Rate * (m[s][h] / c1) / (std::sqrt(v[s][h] / c2) + eps);
            }
        if (epoch % 25 == 0 || epoch == Options.Epochs)
            std::fprintf(stderr, "tune: epoch %d loss %.6f (held out %.6f)\n", epoch, trainLoss,
                         Loss(validation, params, k, lambda, nullptr));
    }

    // Material stays as it was in the input file, so the whole change shows up in the placement
    // bonuses.
    TPsqSource tuned = source;
    for (int s = 0; s < PSQ_SLOTS; ++s)
        for (int h = 0; h < 2; ++h)
            tuned.Entry[s][h] = static_cast<int>(std::clamp(std::nearbyint(params[s][h]), -30000.0, 30000.0));
    // The final losses are taken on the rounded integers, the values that are actually written,
    // and not on the fractional ones Adam ended with.
    double rounded[PSQ_SLOTS][2];
    for (int s = 0; s < PSQ_SLOTS; ++s)
        for (int h = 0; h < 2; ++h) rounded[s][h] = tuned.Entry[s][h];
    const double endHeld = Loss(validation, rounded, k, lambda, nullptr);
    // against the results alone, whatever the target mixed in
    std::fprintf(stderr, "tune: held-out loss against the results %.6f before, %.6f after\n",
                 Loss(validation, params0, k, 0, nullptr), Loss(validation, rounded, k, 0, nullptr));

    // The arguments are joined with plain spaces, so one that contained spaces is not quoted in
    // the header.
    std::string command = "torvex";
    for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
    char summary[200];
    std::snprintf(summary, sizeof(summary), "K %.6f; held-out loss %.6f before, %.6f after; %zu positions", k,
                  startHeld, endHeld, train.Positions.size() + validation.Positions.size());
    const std::vector<std::string> header = {
        "Piece-square values for White, as seen from White's side of the board.",
        "Each white entry of the table is the piece's material value plus the placement bonus below;",
        "Black's entries are the vertically mirrored squares with both halves negated.",
        "Non-pawn pieces are file-symmetric: only files a..d are listed (e..h mirror them).",
        "Rows are written rank 8 first, rank 1 last, as the board is usually drawn.",
        "Pawns list ranks 7 down to 2 and all eight files (ranks 1 and 8 stay zero).",
        "",
        "Tuned on self-play games (Texel's method; see resources/README.md):",
        command,
        "records read per file: " + FilesRead,
        summary,
    };
    // Opening the file empties an existing one, which is why it happens only after all the
    // computing is done.
    std::ofstream out(Options.PsqOut);
    out << PsqSourceText(tuned, header);
    out.close();  // a full disk shows only when the buffer goes out
    if (!out) {
        std::fprintf(stderr, "tune: cannot write %s\n", Options.PsqOut.c_str());
        return 1;
    }
    std::fprintf(stderr, "tune: wrote %s (%s)\n", Options.PsqOut.c_str(), summary);
    return 0;
}
