/*
 * Searches the positions of existing data files again and writes each file's kept records, with
 * new scores, under the same name in the output folder. RunRescore reads the options, prepares the
 * evaluation and output folder, silences the search reports and then starts the worker threads.
 * Each worker owns one search and goes through its own share of the input files, one RescoreFile
 * call at a time. The global Options is filled before the threads start and is read by them
 * without a lock, so it must not change after that.
 */
#include "tools/Rescore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "frontend/Settings.h"
#include "frontend/UnitOutput.h"
#include "platform/Processes.h"
#include "search/SearchReport.h"
#include "search/SearchWorker.h"
#include "search/UnitHash.h"
#include "search/UnitSearch.h"
#include "tools/DataFormat.h"
#include "tools/DataGen.h"
#include "tools/ToolOptions.h"

namespace {

struct TRescoreOptions {
    std::string OutDir;
    uint64_t Nodes = DATAGEN_SOFT_NODES;
    bool Network = true;
    std::string EvalFile;
    int Workers = 1;
    std::vector<std::string> Inputs;
};

TRescoreOptions Options;

constexpr uint64_t RESCORE_CHUNK = 4096;  // records read and written at a time

void PrintRescoreUsage() {
    std::fprintf(stderr,
                 "usage: torvex rescore --out DIR [--nodes N (5000)] [--eval handmade|network (network)]\n"
                 "                      [--evalfile NET] [--workers N] DATA...\n");
}

bool ParseRescoreOptions(int argc, char** argv) {
    std::string eval = "network";
    const bool read = TToolOptions("rescore")
                          .Text("--out", Options.OutDir)
                          .Whole("--nodes", Options.Nodes, 100, 10000000)
                          .Whole("--workers", Options.Workers, 1, 256)
                          .Choice("--eval", eval, {"handmade", "network"})
                          .Text("--evalfile", Options.EvalFile)
                          .Rest(Options.Inputs)
                          .Parse(argc, argv);
    // Choice stores only one of its two words, so anything but "network" here means "handmade".
    Options.Network = eval == "network";
    // Parse does not ask for options that were left out, so the two required ones are tested here.
    return read && !Options.OutDir.empty() && !Options.Inputs.empty();
}

// Rescores one file; false with a message on a read or write failure or a bad record.
bool RescoreFile(TSearchWorker& w, const std::string& path) {
    TDataFile in;
    std::string error;
    if (!OpenDataFile(path, in, error)) {
        std::fprintf(stderr, "rescore: %s\n", error.c_str());
        return false;
    }
    const std::string outPath = Options.OutDir + "/" + std::filesystem::path(path).filename().string();
    std::FILE* out = std::fopen(outPath.c_str(), "wb");
    TDataFileHeader header = in.Header;
    // Only the evaluation field changes; the rest of the header is carried over from the input.
    header.Eval = Options.Network ? DATA_EVAL_NETWORK : DATA_EVAL_HANDMADE;
    bool ok = out && std::fwrite(&header, sizeof(header), 1, out) == 1;
    // index runs on across chunks, so an error message gives the record's place in the file,
    // counted from 0.
    uint64_t index = 0, kept = 0;
    std::vector<TDataRecord> chunk(RESCORE_CHUNK), rescored;
    for (uint64_t n; ok && (n = ReadDataRecords(in, chunk.data(), chunk.size())) > 0;) {
        rescored.clear();
        for (uint64_t i = 0; i < n; ++i, ++index) {
            TDataRecord r = chunk[i];
            // The check comes first and short-circuits, so a record that fails it is not turned
            // into a position.
            if (!CheckDataRecord(r, error) || !SetWorkerPosition(w, RecordToFen(r))) {
                std::fprintf(stderr, "rescore: %s: record %llu: %s\n", path.c_str(),
                             static_cast<unsigned long long>(index), error.c_str());
                ok = false;
                break;
            }
            int32_t score = 0;
            const TMove move = SearchAtNodeBudget(w, Options.Nodes, Options.Nodes * DATAGEN_HARD_NODE_FACTOR, score);
            // The move serves only this test; a dropped record still counts in index but not in
            // kept.
            if (!IsQuietLabel(w, move, score)) continue;
            r.Score = static_cast<int16_t>(score);
            rescored.push_back(r);
        }
        // After a bad record nothing of its chunk is written: with a fault at record 5000, records
        // 0 to 4095 have been handled and 4096 to 4999 are discarded.
        ok = ok && std::fwrite(rescored.data(), sizeof(TDataRecord), rescored.size(), out) == rescored.size();
        kept += rescored.size();
    }
    CloseDataFile(in);
    // Buffered data may reach the disk only at the close, so a failure here also fails the file.
    if (out && std::fclose(out) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "rescore: %s not finished\n", outPath.c_str());
        return false;
    }
    std::fprintf(stderr, "rescore: %s: %llu of %llu records kept\n", outPath.c_str(),
                 static_cast<unsigned long long>(kept), static_cast<unsigned long long>(index));
    return true;
}

int RescoreWorker(int index) {
    TStandaloneSearch search;
    if (!search.Table.Resize(HASH_SIZE)) {
        std::fprintf(stderr, "rescore worker %d: no memory for a table of %d MB\n", index, HASH_SIZE);
        return 1;
    }
    TSearchWorker& w = *search.Worker;
    NewWorkerGame(w);
    // Files are dealt out by stride: with 5 files and 2 workers, worker 0 takes files 0, 2 and 4,
    // worker 1 takes 1 and 3. A worker whose index is past the last file does nothing and
    // succeeds. A failed file ends its worker, leaving that worker's later files undone.
    for (size_t f = static_cast<size_t>(index); f < Options.Inputs.size(); f += static_cast<size_t>(Options.Workers))
        if (!RescoreFile(w, Options.Inputs[f])) return 1;
    return 0;
}

}  // namespace

int RunRescore(int argc, char** argv) {
    if (!ParseRescoreOptions(argc, argv)) {
        PrintRescoreUsage();
        return 1;
    }
    if (!PrepareDataTool("rescore", Options.Network, Options.EvalFile, Options.OutDir)) return 1;
    Game().Reporter = &SilentReporter;
    return RunWorkerThreads(Options.Workers, RescoreWorker) == 0 ? 0 : 1;
}
