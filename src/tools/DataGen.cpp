/*
 * Plays games of the engine against itself and appends their quiet positions, each with a search
 * score and the game's result, to one file per worker. RunDataGen first fills the shared Options
 * and OpeningFens, then starts the workers, which only read them. Each RunWorker owns a search and
 * an output file and calls PlayGame in a loop. PlayGame takes a start from MakeOpening, picks
 * moves with SearchAtNodeBudget and hands back its records once the result is known. Progress
 * comes from the file sizes, so the workers share no counters. Overloads without a worker argument
 * act on the main worker.
 */
#include "tools/DataGen.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/UnitMoves.h"
#include "eval/Nnue.h"
#include "frontend/GameRecord.h"
#include "frontend/Settings.h"
#include "frontend/UnitOutput.h"
#include "platform/Processes.h"
#include "search/SearchLimits.h"
#include "search/SearchReport.h"
#include "search/SearchThreads.h"
#include "search/SearchWorker.h"
#include "search/UnitHash.h"
#include "search/UnitHistory.h"
#include "search/UnitSearch.h"
#include "tools/DataFormat.h"
#include "tools/GameRules.h"
#include "tools/ToolOptions.h"

namespace {

struct TDataGenOptions {
    std::string Openings;  // empty: openings from the start position
    std::string OutDir = ".";
    int Workers = 1;
    uint64_t Seed = 1;
    uint64_t Nodes = DATAGEN_SOFT_NODES;
    uint64_t HardNodes = 0;  // 0: DATAGEN_HARD_NODE_FACTOR x Nodes
    int RandomMin = DATAGEN_RANDOM_MIN;
    int RandomMax = DATAGEN_RANDOM_MAX;
    int MaxOpeningScore = DATAGEN_MAX_OPENING_SCORE;
    int HashMb = 16;
    bool Network = false;
    std::string EvalFile;    // empty: the built-in network
    uint64_t Games = 0;      // per worker; 0 = no limit
    uint64_t Positions = 0;  // per worker; 0 = no limit
};

// Both are complete before RunWorkerThreads is called and are read without a lock afterwards, so
// nothing may change them while workers run.
TDataGenOptions Options;
std::vector<std::string> OpeningFens;

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: torvex datagen [--out DIR] [--workers N] [--seed S] [--nodes N] [--hard-nodes N]\n"
                 "                      [--openings FILE] [--random-min N] [--random-max N] [--max-opening-score S]\n"
                 "                      [--eval handmade|network] [--evalfile NET] [--hash MB (power of 2)]\n"
                 "                      [--games N] [--positions N]\n"
                 "Openings: the start position (or a random line of FILE) plus random-min..random-max random plies,\n"
                 "kept when a search at the node budget scores them within S units. --nodes is the soft budget per\n"
                 "move (the iteration that passes it is the last), --hard-nodes the most a move may take.\n"
                 "Worker i (0..N-1) appends whole games to DIR/datagen-<S>-<i>.bin (made when missing); a run that\n"
                 "is stopped and started again resumes them. --games and --positions are per worker; without them\n"
                 "the workers play until stopped.\n");
}

// Fills Options from the command line; false after a message when a value or a combination is
// refused. TToolOptions checks single ranges, and the checks below cover what depends on two
// values or on the form of a number.
bool ParseOptions(int argc, char** argv) {
    std::string eval = "handmade";
    const bool read = TToolOptions("datagen")
                          .Text("--openings", Options.Openings)
                          .Text("--out", Options.OutDir)
                          .Whole("--workers", Options.Workers, 1, 256)
                          .Whole("--seed", Options.Seed, 0, 1ULL << 40)
                          .Whole("--nodes", Options.Nodes, 100, 10000000)
                          .Whole("--hard-nodes", Options.HardNodes, 100, 100000000)
                          .Whole("--random-min", Options.RandomMin, 0, 40)
                          .Whole("--random-max", Options.RandomMax, 0, 40)
                          .Whole("--max-opening-score", Options.MaxOpeningScore, 0, 30000)
                          .Whole("--hash", Options.HashMb, 16, 1024)
                          .Choice("--eval", eval, {"handmade", "network"})
                          .Text("--evalfile", Options.EvalFile)
                          .Whole("--games", Options.Games, 0, UINT64_MAX)
                          .Whole("--positions", Options.Positions, 0, UINT64_MAX)
                          .Parse(argc, argv);
    if (!read) return false;
    Options.Network = eval == "network";
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47 is 32 and
    // is refused.
    if ((Options.HashMb & (Options.HashMb - 1)) != 0) {
        std::fprintf(stderr, "datagen: --hash takes a power of two, not %d\n", Options.HashMb);
        return false;
    }
    if (Options.RandomMin > Options.RandomMax) {
        std::fprintf(stderr, "datagen: --random-min is above --random-max\n");
        return false;
    }
    // Worked out after parsing, because --nodes may come anywhere on the line. With the default
    // 5000 nodes the hard budget becomes 50000.
    if (Options.HardNodes == 0) Options.HardNodes = Options.Nodes * DATAGEN_HARD_NODE_FACTOR;
    if (Options.HardNodes < Options.Nodes) {
        std::fprintf(stderr, "datagen: --hard-nodes is below --nodes\n");
        return false;
    }
    return true;
}

// Path of worker i's output file.
std::string WorkerPath(int index) {
    // The name depends on folder, seed and index alone, so a second run with the same seed finds
    // the same files and resumes them. Seed 7, worker 2 gives datagen-7-2.bin.
    return Options.OutDir + "/datagen-" + std::to_string(Options.Seed) + "-" + std::to_string(index) + ".bin";
}

// Records in the workers' files, counted from their sizes (the parent's view while they write).
uint64_t CountWrittenRecords() {
    uint64_t total = 0;
    for (int i = 0; i < Options.Workers; ++i) {
        std::error_code ec;
        // The error-code overload does not throw: a worker may not have made its file yet, and
        // such a file counts as no records.
        const uint64_t size = std::filesystem::file_size(WorkerPath(i), ec);
        // The size test comes first because the subtraction is unsigned and would wrap on a file
        // shorter than its header. The division drops a partial record: 138 bytes are 106 after
        // the header, so 3 records.
        if (!ec && size >= sizeof(TDataFileHeader)) total += (size - sizeof(TDataFileHeader)) / sizeof(TDataRecord);
    }
    return total;
}

// Baseline of the progress lines, set by RunDataGen before the workers start.
struct TProgress {
    std::chrono::steady_clock::time_point Start;
    uint64_t AtStart = 0;  // records present before this run (a resumed run)
};
TProgress Progress;

// The parent's progress line: positions of this run, their rate, the files' total and the time left.
void PrintProgress() {
    const uint64_t total = CountWrittenRecords();
    // The min keeps the unsigned difference at 0 should the files hold fewer records than at the
    // start.
    const uint64_t made = total - std::min(total, Progress.AtStart);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - Progress.Start).count();
    const double rate = s > 0 ? made / s : 0.0;
    std::string left;
    if (Options.Positions > 0) {
        const uint64_t target = Options.Positions * static_cast<uint64_t>(Options.Workers);
        const uint64_t toGo = target > total ? target - total : 0;
        const double seconds = rate > 0 ? toGo / rate : 0.0;
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), ", %.1f h left toward %llu", seconds / 3600.0,
                      static_cast<unsigned long long>(target));
        left = buffer;
    }
    std::fprintf(stderr, "datagen: %llu positions in %.0f s, %.0f positions/s, %llu in the files%s\n",
                 static_cast<unsigned long long>(made), s, rate, static_cast<unsigned long long>(total), left.c_str());
}

// A start unusable for a game: no legal move or neither side can mate.
bool UsableStart(TSearchWorker& w) {
    TMoveList list;
    return w.GenerateLegal(0, list) > 0 && !InsufficientMaterial(w.Position);
}

// Fills OpeningFens from the file, one FEN per line, skipping blank lines and those starting with
// '#'. It tries each position on the main worker, so it has to run before anything else relies on
// that worker's position.
bool LoadOpenings() {
    if (Options.Openings.empty()) return true;
    std::error_code ec;
    // Checked apart from opening, since on some platforms a stream opens on a folder without an
    // error.
    if (!std::filesystem::is_regular_file(Options.Openings, ec)) {
        std::fprintf(stderr, "datagen: %s is not a regular file\n", Options.Openings.c_str());
        return false;
    }
    std::ifstream in(Options.Openings);
    if (!in) {
        std::fprintf(stderr, "datagen: cannot open %s\n", Options.Openings.c_str());
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        // ParseFen gives back an error text, empty for a good FEN. One bad line costs only itself,
        // not the run.
        if (!Game().ParseFen(line).empty()) {
            std::fprintf(stderr, "datagen: skipping bad FEN in %s: %s\n", Options.Openings.c_str(), line.c_str());
            continue;
        }
        SetupPosition(line, false);
        // A position that parses but is already over, or that nobody can win, is left out without
        // a message.
        if (UsableStart(Game())) OpeningFens.push_back(line);
    }
    // Puts the main worker back on the start position after the trial set-ups.
    SetupPosition(StartFen, false);
    if (OpeningFens.empty()) std::fprintf(stderr, "datagen: no usable FEN in %s\n", Options.Openings.c_str());
    // A named file without a usable line stops the run. An empty list would otherwise make
    // MakeOpening play from the start position unasked.
    return !OpeningFens.empty();
}

}  // namespace

// False for a blank or refused FEN. On a standalone worker the root keys are reset from
// Position.Key, so that step has to follow SetFen.
bool SetWorkerPosition(TSearchWorker& w, const std::string& fen) {
    if (!w.Standalone) return SetupPosition(fen, false);
    if (Trim(fen).empty()) return false;
    const bool accepted = w.SetFen(fen, false);
    w.ResetRootKeys(w.Position.Key);
    return accepted;
}

// Clears what earlier games left in the table and histories, so that a game's scores do not depend
// on the games played before it.
void NewWorkerGame(TSearchWorker& w) {
    if (!w.Standalone) {
        NewGame();
        return;
    }
    SetWorkerPosition(w, StartFen);
    w.Table->Clear();
    w.Table->Age = 0;
    w.ClearHistory();
    w.Limits->TimeLimit = 0;
}

// The worker points into this very object, which is why the struct cannot be copied and must
// outlive each use of its worker. The table has to be resized before the first search.
TStandaloneSearch::TStandaloneSearch() : Worker(std::make_unique<TSearchWorker>(0)) {
    Worker->Standalone = true;
    Worker->Limits = &Limits;
    Worker->Stop = &Stop;
    Worker->Table = &Table;
}

TStandaloneSearch::~TStandaloneSearch() { Table.Free(); }

TMove SearchAtNodeBudget(uint64_t softNodes, uint64_t hardNodes, int32_t& score) {
    return SearchAtNodeBudget(MainWorker(), softNodes, hardNodes, score);
}

// Runs one search on the worker's current position, which must have a legal move: the fallback at
// the end reads the first root move. Time never ends the search; the two node budgets and
// MAX_DEPTH do.
TMove SearchAtNodeBudget(TSearchWorker& worker, uint64_t softNodes, uint64_t hardNodes, int32_t& score) {
    TSearchLimits& limits = *worker.Limits;
    limits.TimeLimit = limits.ExtendedTimeLimit = limits.NormalTimeLimit = NO_TIME_LIMIT;
    limits.NodeLimit = hardNodes;
    limits.SoftNodeLimit = softNodes;
    limits.DepthLimit = MAX_DEPTH;
    PrepareSearch(worker);
    // The root moves are generated here, before IterativeDeepening, and supply the fallback move
    // below.
    worker.RootMoveCount = worker.GenerateLegal(0, worker.RootMoves);
    worker.IterativeDeepening();
    // The soft limit is switched off again so that a later search on the same limits is not cut
    // short by it. The other limits stay as set.
    limits.SoftNodeLimit = 0;
    score = worker.BestScore;
    // BestMove is 0 when the search settled on no move; the first legal move then keeps the game
    // going.
    return worker.BestMove != 0 ? worker.BestMove : EntryMove(worker.RootMoves.Entries[0]);
}

namespace {

// A game from an opening of MakeOpening's; false if no usable opening came.
bool PlayGame(TSearchWorker& w, TRandom& rng, std::vector<TDataRecord>& records) {
    // The caller's vector is reused from game to game, so the last game's records must go first.
    records.clear();
    NewWorkerGame(w);
    const TOpeningRules rules{OpeningFens, Options.RandomMin, Options.RandomMax, Options.MaxOpeningScore,
                              Options.Nodes};
    int plies = 0;
    if (!MakeOpening(w, rng, rules, plies)) return false;
    TGameRules game;
    game.Worker = &w;
    StartGameRules(game);
    // Plies count on from the random ones: after 8 random plies a record of the first searched
    // position has Ply 8.
    game.Ply = plies;

    int result = RESULT_DRAW;
    for (;;) {
        int32_t score = 0;
        const TMove move = SearchAtNodeBudget(w, Options.Nodes, Options.HardNodes, score);
        // Positions that fail the test are still played on, only not recorded, so a game may yield
        // few records or none.
        if (IsQuietLabel(w, move, score)) {
            // Encoded before RecordScoreAndMove, the step that carries the game on, so that the
            // score belongs to the position it was searched from.
            TDataRecord r = EncodePosition(w);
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
    // The result is known only now. Until this loop the records hold 0 from EncodePosition, which
    // would read as a Black win.
    for (TDataRecord& r : records) r.Result = static_cast<uint8_t>(result);
    return true;
}

// Body of one worker; returns 0 on success and 1 on failure, which RunDataGen turns into the exit
// code.
int RunWorker(int index) {
    TStandaloneSearch search;
    if (!search.Table.Resize(Options.HashMb)) {
        std::fprintf(stderr, "datagen worker %d: no memory for a table of %d MB\n", index, Options.HashMb);
        return 1;
    }
    TSearchWorker& w = *search.Worker;
    const std::string path = WorkerPath(index);
    // The header names the evaluation, so a file begun with the other one is refused instead of
    // mixing two kinds of scores.
    const TDataFileHeader header =
        MakeDataHeader(DATA_SOURCE_SELFPLAY, Options.Network ? DATA_EVAL_NETWORK : DATA_EVAL_HANDMADE);
    // Feeds the random state below. Seed 3, worker 2 and an empty file give 3002; with at most 256
    // workers, the 1000 between seeds keeps the starting states apart. Each record present adds
    // one step of TRandom::Next, so the stream resumes as if that many numbers had been drawn.
    uint64_t present = 0;
    std::string error;
    std::FILE* out = OpenDataFileForAppend(path, header, present, error);
    if (!out) {
        std::fprintf(stderr, "datagen: %s\n", error.c_str());
        return 1;
    }
    // A resumed file continues with other games than those already in it: the count moves the seed on.
    TRandom rng{Options.Seed * 1000 + static_cast<uint64_t>(index) + present * 0x9E3779B97F4A7C15ULL};
    const auto start = std::chrono::steady_clock::now();
    uint64_t games = 0, positions = 0, failedStarts = 0;
    std::vector<TDataRecord> records;
    // Targets are tested between games only, so the last game may overshoot: with a target of
    // 1000, 990 positions and a game of 60 end at 1050.
    while ((Options.Games == 0 || games < Options.Games) && (Options.Positions == 0 || positions < Options.Positions)) {
        if (!PlayGame(w, rng, records)) {
            // Counts failures in a row, as a success resets it. This ends a run whose openings or
            // score limit leave nothing to play, which would otherwise loop forever.
            if (++failedStarts >= DATAGEN_MAX_FAILED_OPENINGS) {
                std::fprintf(stderr, "datagen worker %d: no usable opening in %llu tries\n", index,
                             static_cast<unsigned long long>(failedStarts));
                std::fclose(out);
                return 1;
            }
            continue;
        }
        failedStarts = 0;
        // Whole games only, flushed at once: a reader (or a stop) never sees half a game.
        if (std::fwrite(records.data(), sizeof(TDataRecord), records.size(), out) != records.size() ||
            std::fflush(out) != 0) {
            std::fprintf(stderr, "datagen worker %d: cannot write %s\n", index, path.c_str());
            std::fclose(out);
            return 1;
        }
        ++games;
        positions += records.size();
    }
    // Closing can still report a write error, so its result decides the exit code.
    const bool closed = std::fclose(out) == 0;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "datagen worker %d done: %llu games, %llu positions in %.0f s (%.0f positions/s) to %s\n",
                 index, static_cast<unsigned long long>(games), static_cast<unsigned long long>(positions), s,
                 s > 0 ? positions / s : 0.0, path.c_str());
    return closed ? 0 : 1;
}

}  // namespace

// A move with any of bits 12 to 15 set is turned down. Scores of exactly plus or minus MATE_BOUND
// still pass as ordinary scores.
bool IsQuietLabel(const TSearchWorker& worker, TMove best, int32_t score) {
    const bool mateScore = score > MATE_BOUND || score < -MATE_BOUND;
    return worker.Position.Checkers == 0 && (best & 0xF000u) == 0 && !mateScore;
}

bool PrepareDataTool(const char* tool, bool network, const std::string& evalFile, const std::string& outDir) {
    if (network) {
        const std::string error = LoadNetworkFile(evalFile);
        if (!error.empty()) {
            std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
            return false;
        }
        // Switched on only after the load succeeded. Without `network` the evaluation setting is
        // left as it was.
        SetUseNnue(true);
    }
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    // The folder's presence decides, not the result of create_directories, which is also false
    // when the folder already exists.
    if (!std::filesystem::is_directory(outDir, ec)) {
        std::fprintf(stderr, "%s: cannot make the folder %s\n", tool, outDir.c_str());
        return false;
    }
    return true;
}

bool MakeOpening(TRandom& rng, const TOpeningRules& rules, int& plies) {
    return MakeOpening(MainWorker(), rng, rules, plies);
}

// On false the worker is left wherever the attempt ended, so the caller has to set a position
// before using it again. PlayGame does so through NewWorkerGame.
bool MakeOpening(TSearchWorker& w, TRandom& rng, const TOpeningRules& rules, int& plies) {
    SetWorkerPosition(w, rules.Book.empty() ? StartFen : rules.Book[rng.Below(static_cast<int>(rules.Book.size()))]);
    // Both ends are included: 8 and 9 give 8 + Below(2), so 8 or 9 plies.
    plies = rules.RandomMin + rng.Below(rules.RandomMax - rules.RandomMin + 1);
    for (int i = 0; i < plies; ++i) {
        TMoveList list;
        const int n = w.GenerateLegal(0, list);
        // Has to come before the draw, since Below(0) would divide by zero.
        if (n == 0) return false;
        const TMove m = EntryMove(list.Entries[rng.Below(n)]);
        TCheckInfo ci;
        w.InitCheckInfo(ci);
        // The undo data is needed by MakeMove but dropped afterwards, as the random moves are
        // never taken back.
        TUndoInfo undo;
        w.SaveState(undo);
        w.MakeMove(m, undo, w.GivesCheck(m, ci));
    }
    // Resets the game's record to the opening, so its keys do not count toward a repetition.
    if (!SetWorkerPosition(w, w.GetFen()) || !UsableStart(w)) return false;
    int32_t score = 0;
    SearchAtNodeBudget(w, rules.CheckNodes, rules.CheckNodes * DATAGEN_HARD_NODE_FACTOR, score);
    // Measured by size, so it makes no difference which side is ahead: with a limit of 1000, both
    // 1000 and -1000 are kept and 1001 is dropped.
    return std::abs(score) <= rules.MaxScore;
}

TDataRecord EncodePosition() { return EncodePosition(MainWorker()); }

TDataRecord EncodePosition(const TSearchWorker& w) {
    const TPosition& p = w.Position;
    // Zeroed first because the nibbles are OR-ed in below and unused ones must stay 0.
    TDataRecord r{};
    r.Occupied = p.Occupied;
    int i = 0;
    // Takes the occupied squares from the lowest up, clearing one bit per step; the bound of 32
    // keeps the index inside Pieces. Kings alone on e1 (code 6) and e8 (code 14) make the first
    // byte 6 + 14 * 16 = 230.
    for (uint64_t b = p.Occupied; b && i < 32; b &= b - 1, ++i)
        r.Pieces[i / 2] |= static_cast<uint8_t>(p.Board[Lsb(b)] << (4 * (i % 2)));
    r.SideToMove = static_cast<uint8_t>(p.SideToMove);
    r.Rule50 = static_cast<uint8_t>(std::clamp(p.Rule50, 0, 255));
    r.Castling = static_cast<uint8_t>(p.Castling);
    return r;
}

// The reverse of EncodePosition's packing; it must walk the squares in the same ascending order,
// or the codes land on the wrong squares.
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
    // FEN lists rank 8 first, while square 0 is a1, so the ranks run downwards.
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int code = board[8 * rank + file];
            if (code == 0) {
                ++empty;
                continue;
            }
            // A run of empty squares is written as one digit, before the next piece or at the end
            // of the rank.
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
    // Two plies make a full move: Ply 9 gives 1 + 4 = 5. The number counts from the game's opening
    // position, not from a book line's own move number.
    fen += " - " + std::to_string(record.Rule50) + " " + std::to_string(1 + record.Ply / 2);
    return fen;
}

int RunDataGen(int argc, char** argv) {
    if (!ParseOptions(argc, argv)) {
        PrintUsage();
        return 1;
    }
    if (!LoadOpenings()) return 1;
    if (!PrepareDataTool("datagen", Options.Network, Options.EvalFile, Options.OutDir)) return 1;
    // Nothing but the tool's own lines: the searches report to nobody (each worker's, made silent).
    Game().Reporter = &SilentReporter;
    std::fprintf(stderr,
                 "datagen: openings from %s, %d workers, seed %llu, %llu nodes per move (at most %llu), random "
                 "plies %d..%d, %s evaluation\n",
                 Options.Openings.empty() ? "the start position" : Options.Openings.c_str(), Options.Workers,
                 static_cast<unsigned long long>(Options.Seed), static_cast<unsigned long long>(Options.Nodes),
                 static_cast<unsigned long long>(Options.HardNodes), Options.RandomMin, Options.RandomMax,
                 Options.Network ? "network" : "hand-made");
    Progress.Start = std::chrono::steady_clock::now();
    // Counted before the workers start, so records of an earlier run do not inflate this run's
    // rate.
    Progress.AtStart = CountWrittenRecords();
    const int failed = RunWorkerThreads(Options.Workers, RunWorker, PrintProgress, DATAGEN_PROGRESS_SECONDS);
    // One last line with the final counts, as the periodic one may be up to an interval old.
    PrintProgress();
    return failed == 0 ? 0 : 1;
}
