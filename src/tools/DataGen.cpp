#include "tools/DataGen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "board/UnitMoves.h"
#include "frontend/Settings.h"
#include "frontend/UnitOutput.h"
#include "platform/Processes.h"
#include "search/SearchLimits.h"
#include "search/UnitHash.h"
#include "search/UnitHistory.h"
#include "search/UnitSearch.h"
#include "tools/GameRules.h"

namespace {

struct TDataGenOptions {
    std::string Openings = "tests/data/openings.fen";
    std::string OutDir = ".";
    int Workers = 1;
    uint64_t Seed = 1;
    uint64_t Nodes = 5000;
    int RandomMin = 2;
    int RandomMax = 6;
    int MaxOpeningScore = 400;
    int HashMb = 16;
    uint64_t Games = 0;      // per worker; 0 = no limit
    uint64_t Positions = 0;  // per worker; 0 = no limit
};

// splitmix64: small, fast and the same on every platform, so a seed names the same games everywhere.
struct TRandom {
    uint64_t State;
    uint64_t Next() {
        uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

TDataGenOptions Options;
std::vector<std::string> OpeningFens;

void PrintUsage() {
    std::fprintf(
        stderr,
        "usage: torvex datagen [--openings FILE] [--out DIR] [--workers N] [--seed S] [--nodes N]\n"
        "                      [--random-min N] [--random-max N] [--max-opening-score S] [--hash MB (power of 2)]\n"
        "                      [--games N] [--positions N]\n"
        "Worker i (0..N-1) seeds its generator with S * 1000 + i and writes DIR/datagen-<S>-<i>.bin.\n"
        "--games and --positions are per worker; without them the workers play until stopped.\n");
}

bool ReadCount(const char* text, uint64_t low, uint64_t high, uint64_t& out) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || text[0] == '-' || v < low || v > high) return false;
    out = v;
    return true;
}

bool ParseOptions(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "help" || name == "--help") return false;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "datagen: %s needs a value\n", name.c_str());
            return false;
        }
        const char* value = argv[++i];
        uint64_t v = 0;
        bool ok = true;
        if (name == "--openings") Options.Openings = value;
        else if (name == "--out") Options.OutDir = value;
        else if (name == "--workers" && (ok = ReadCount(value, 1, 64, v))) Options.Workers = static_cast<int>(v);
        else if (name == "--seed" && (ok = ReadCount(value, 0, 1ULL << 40, v))) Options.Seed = v;
        else if (name == "--nodes" && (ok = ReadCount(value, 100, 16383, v))) Options.Nodes = v;
        else if (name == "--random-min" && (ok = ReadCount(value, 0, 40, v))) Options.RandomMin = static_cast<int>(v);
        else if (name == "--random-max" && (ok = ReadCount(value, 0, 40, v))) Options.RandomMax = static_cast<int>(v);
        else if (name == "--max-opening-score" && (ok = ReadCount(value, 0, 30000, v)))
            Options.MaxOpeningScore = static_cast<int>(v);
        else if (name == "--hash" && (ok = ReadCount(value, 16, 1024, v) && (v & (v - 1)) == 0))
            Options.HashMb = static_cast<int>(v);
        else if (name == "--games" && (ok = ReadCount(value, 0, ~0ULL, v))) Options.Games = v;
        else if (name == "--positions" && (ok = ReadCount(value, 0, ~0ULL, v))) Options.Positions = v;
        else if (ok) {
            std::fprintf(stderr, "datagen: unknown option %s\n", name.c_str());
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "datagen: bad value for %s: %s\n", name.c_str(), value);
            return false;
        }
    }
    if (Options.RandomMin > Options.RandomMax) {
        std::fprintf(stderr, "datagen: --random-min is above --random-max\n");
        return false;
    }
    return true;
}

bool LoadOpenings() {
    std::ifstream in(Options.Openings);
    if (!in) {
        std::fprintf(stderr, "datagen: cannot open %s\n", Options.Openings.c_str());
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (!ParseFen(line).empty()) {
            std::fprintf(stderr, "datagen: skipping bad FEN in %s: %s\n", Options.Openings.c_str(), line.c_str());
            continue;
        }
        OpeningFens.push_back(line);
    }
    SetFen(StartFen, false);
    if (OpeningFens.empty()) std::fprintf(stderr, "datagen: no usable FEN in %s\n", Options.Openings.c_str());
    return !OpeningFens.empty();
}

// One search of the global position at the node budget; the best move and its score (side to move).
TMove SearchMove(int32_t& score) {
    SearchLimits.TimeLimit = SearchLimits.ExtendedTimeLimit = SearchLimits.NormalTimeLimit = NO_TIME_LIMIT;
    SearchLimits.NodeLimit = Options.Nodes;
    SearchLimits.DepthLimit = MAX_DEPTH;
    SearchLimits.SuiteMode = false;
    PrepareSearch();
    RootMoveCount = GenerateLegal(0, RootMoves);
    IterativeDeepening();
    score = BestScore;
    return BestMove != 0 ? BestMove : EntryMove(RootMoves.Entries[0]);
}

// A game from a random opening with random plies; false if the start was unusable (no moves, unbalanced).
bool PlayGame(TRandom& rng, std::vector<TDataRecord>& records) {
    records.clear();
    NewGame();
    SetFen(OpeningFens[rng.Below(static_cast<int>(OpeningFens.size()))], false);
    TGameRules game;
    StartGameRules(game);

    const int randomPlies = Options.RandomMin + rng.Below(Options.RandomMax - Options.RandomMin + 1);
    for (int i = 0; i < randomPlies; ++i) {
        TMoveList list;
        const int n = GenerateLegal(0, list);
        if (n == 0) return false;
        PlayGameMove(game, EntryMove(list.Entries[rng.Below(n)]));
    }
    if (GameOutcome(game) != GAME_GOES_ON) return false;

    int result = RESULT_DRAW;
    for (bool first = true;; first = false) {
        int32_t score = 0;
        const TMove move = SearchMove(score);
        if (first && std::abs(score) > Options.MaxOpeningScore) return false;

        const bool mateScore = score > MATE_BOUND || score < -MATE_BOUND;
        if (Position.Checkers == 0 && (move & 0xF000u) == 0 && !mateScore) {
            TDataRecord r = EncodePosition();
            r.Score = static_cast<int16_t>(score);
            r.Ply = static_cast<uint16_t>(game.Ply);
            records.push_back(r);
        }
        const int verdict = RecordScoreAndMove(game, score, move);
        if (verdict != GAME_GOES_ON) {
            result = verdict;
            break;
        }
    }
    for (TDataRecord& r : records) r.Result = static_cast<uint8_t>(result);
    return true;
}

int RunWorker(int index) {
    const uint64_t seed = Options.Seed * 1000 + static_cast<uint64_t>(index);
    TRandom rng{seed};
    const std::string path =
        Options.OutDir + "/datagen-" + std::to_string(Options.Seed) + "-" + std::to_string(index) + ".bin";
    std::FILE* out = std::fopen(path.c_str(), "ab");
    if (!out) {
        std::fprintf(stderr, "datagen: cannot write %s\n", path.c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    uint64_t games = 0, positions = 0, nodes = 0;
    std::vector<TDataRecord> records;
    while ((Options.Games == 0 || games < Options.Games) && (Options.Positions == 0 || positions < Options.Positions)) {
        if (!PlayGame(rng, records)) continue;
        // Whole games only, flushed at once: a reader (or a stop) never sees half a game.
        std::fwrite(records.data(), sizeof(TDataRecord), records.size(), out);
        std::fflush(out);
        ++games;
        positions += records.size();
        nodes += SearchLimits.NodeCount;
        if (games % 200 == 0) {
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "datagen worker %d: %llu games, %llu positions, %.0f positions/s\n", index,
                         static_cast<unsigned long long>(games), static_cast<unsigned long long>(positions),
                         s > 0 ? positions / s : 0.0);
        }
    }
    std::fclose(out);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "datagen worker %d done: %llu games, %llu positions in %.0f s (%.0f positions/s) to %s\n",
                 index, static_cast<unsigned long long>(games), static_cast<unsigned long long>(positions), s,
                 s > 0 ? positions / s : 0.0, path.c_str());
    return 0;
}

}  // namespace

TDataRecord EncodePosition() {
    TDataRecord r{};
    r.Occupied = Position.Occupied;
    int i = 0;
    for (uint64_t b = Position.Occupied; b && i < 32; b &= b - 1, ++i)
        r.Pieces[i / 2] |= static_cast<uint8_t>(Position.Board[Lsb(b)] << (4 * (i % 2)));
    r.SideToMove = static_cast<uint8_t>(Position.SideToMove);
    r.Rule50 = static_cast<uint8_t>(std::clamp(Position.Rule50, 0, 255));
    r.Castling = static_cast<uint8_t>(Position.Castling);
    return r;
}

void DecodeBoard(const TDataRecord& record, int board[64]) {
    for (int sq = 0; sq < 64; ++sq) board[sq] = 0;
    int i = 0;
    for (uint64_t b = record.Occupied; b && i < 32; b &= b - 1, ++i)
        board[Lsb(b)] = (record.Pieces[i / 2] >> (4 * (i % 2))) & 15;
}

std::string RecordToFen(const TDataRecord& record) {
    int board[64];
    DecodeBoard(record, board);
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int code = board[8 * rank + file];
            if (code == 0) {
                ++empty;
                continue;
            }
            if (empty) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += PIECE_CHARS[code];
        }
        if (empty) fen += static_cast<char>('0' + empty);
        if (rank) fen += '/';
    }
    fen += record.SideToMove ? " b " : " w ";
    std::string castling;
    if (record.Castling & 1) castling += 'K';
    if (record.Castling & 2) castling += 'Q';
    if (record.Castling & 4) castling += 'k';
    if (record.Castling & 8) castling += 'q';
    fen += castling.empty() ? "-" : castling;
    fen += " - " + std::to_string(record.Rule50) + " " + std::to_string(1 + record.Ply / 2);
    return fen;
}

int RunDataGen(int argc, char** argv) {
    if (!ParseOptions(argc, argv)) {
        PrintUsage();
        return 2;
    }
    if (!LoadOpenings()) return 1;
    // Nothing but the tool's own lines: no info lines, no move statistics.
    MIN_TIME_TO_SHOW_STATS = 3600000;
    MIN_TIME_TO_SHOW_MOVE_STATS = 3600000;
    HASH_SIZE = Options.HashMb;
    std::fprintf(stderr, "datagen: %zu openings, %d workers, seed %llu, %llu nodes per move, random plies %d..%d\n",
                 OpeningFens.size(), Options.Workers, static_cast<unsigned long long>(Options.Seed),
                 static_cast<unsigned long long>(Options.Nodes), Options.RandomMin, Options.RandomMax);
    const int failed = RunWorkerProcesses(Options.Workers, RunWorker);
    return failed == 0 ? 0 : 1;
}
