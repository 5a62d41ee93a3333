/*
 * Multiplies training data: each input record's position is set up, random legal moves are played
 * from it, and the position reached is written as a new record with a fresh Evaluate score. Result
 * and ply are copied from the source record. All the work goes through the main game board, which
 * every walk sets up anew. A record that fails its check or does not parse ends the whole run and
 * removes the output.
 */
#include "tools/Label.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board/UnitMoves.h"
#include "eval/UnitEval.h"
#include "frontend/GameRecord.h"
#include "tools/DataFormat.h"
#include "tools/DataGen.h"
#include "tools/ToolOptions.h"

namespace {

struct TLabelOptions {
    std::string Out;
    std::vector<std::string> Data;
    int Walks = 4;     // random walks from each record's position
    int MaxPlies = 4;  // each walk is 1..MaxPlies random legal plies long; 0 rescores the positions themselves
    uint64_t Seed = 1;
};

bool ParseLabelOptions(int argc, char** argv, TLabelOptions& o) {
    const bool read = TToolOptions("label")
                          .Text("--out", o.Out)
                          .Whole("--walks", o.Walks, 1, 100)
                          .Whole("--plies", o.MaxPlies, 0, 20)
                          .Whole("--seed", o.Seed, 0, UINT64_MAX)
                          .Rest(o.Data)
                          .Parse(argc, argv);
    return read && !o.Out.empty() && !o.Data.empty();
}

}  // namespace

int RunLabel(int argc, char** argv) {
    TLabelOptions o;
    if (!ParseLabelOptions(argc, argv, o)) {
        std::fprintf(stderr, "usage: torvex label --out FILE [--walks N (4)] [--plies N (4)] [--seed N (1)] DATA...\n");
        return 1;
    }
    std::ofstream out(o.Out, std::ios::binary);
    const TDataFileHeader header = MakeDataHeader(DATA_SOURCE_LABEL, DATA_EVAL_HANDMADE);
    out.write(reinterpret_cast<const char*>(&header), sizeof(header));
    if (!out) {
        std::fprintf(stderr, "label: cannot write %s\n", o.Out.c_str());
        return 1;
    }
    // One generator serves all files in turn, so the walks depend on the order of the inputs as
    // well as on the seed.
    std::mt19937_64 rng(o.Seed);
    uint64_t read = 0, written = 0;
    // A refused input leaves no half-written output behind.
    const auto refuse = [&](const std::string& message) {
        std::fprintf(stderr, "label: %s\n", message.c_str());
        // The file is closed before removal because Windows does not delete a file that is still
        // open this way.
        out.close();
        std::remove(o.Out.c_str());
        return 1;
    };
    for (const std::string& path : o.Data) {
        TDataFile in;
        std::string error;
        if (!OpenDataFile(path, in, error)) return refuse(error);
        TDataRecord record;
        for (uint64_t index = 0; ReadDataRecords(in, &record, 1) == 1; ++index) {
            if (!CheckDataRecord(record, error)) {
                CloseDataFile(in);
                return refuse(path + ": record " + std::to_string(index) + ": " + error);
            }
            ++read;
            const std::string fen = RecordToFen(record);
            // Parsing once here gives a message that names the record, before any walk uses the
            // FEN.
            error = Game().ParseFen(fen);
            if (!error.empty()) {
                CloseDataFile(in);
                return refuse(path + ": record " + std::to_string(index) + ": " + error);
            }
            for (int w = 0; w < o.Walks; ++w) {
                if (!SetupPosition(fen, false)) break;
                // With MaxPlies at 4 the remainder is 0 to 3 and the walk 1 to 4 plies; at 0 no
                // number is drawn, which also avoids a division by zero.
                const int plies = o.MaxPlies == 0 ? 0 : 1 + static_cast<int>(rng() % o.MaxPlies);
                for (int p = 0; p < plies; ++p) {
                    TMoveList list;
                    const int n = Game().GenerateLegal(0, list);
                    // Mate or stalemate ends the walk early. The mated position is then dropped by
                    // the check test below, while a stalemate is still scored.
                    if (n == 0) break;
                    const TMove m = EntryMove(list.Entries[rng() % n]);
                    TCheckInfo ci;
                    Game().InitCheckInfo(ci);
                    TUndoInfo undo;
                    // The moves are not taken back; the undo record is there because MakeMove asks
                    // for one.
                    Game().SaveState(undo);
                    Game().MakeMove(m, undo, Game().GivesCheck(m, ci));
                }
                if (Game().Position.Checkers) continue;
                // the evaluation's drift towards the fifty-move draw is no part of what is learnt
                TDataRecord r = EncodePosition();
                r.Rule50 = 0;
                // The board still holds the old fifty-move count, so the edited record is set up
                // again before Evaluate runs.
                if (!SetupPosition(RecordToFen(r), false)) continue;
                r.Score = static_cast<int16_t>(Game().Evaluate());
                r.Result = record.Result;
                // This is the source record's ply; the plies of the walk are not added.
                r.Ply = record.Ply;
                out.write(reinterpret_cast<const char*>(&r), sizeof(r));
                ++written;
            }
        }
        CloseDataFile(in);
    }
    out.close();
    // Closing flushes the last buffered bytes, so a full disk may show only now. A failure in an
    // earlier write also stays set in the stream until this test.
    if (!out) {
        std::fprintf(stderr, "label: cannot write %s\n", o.Out.c_str());
        return 1;
    }
    std::printf("%llu records read, %llu written to %s\n", static_cast<unsigned long long>(read),
                static_cast<unsigned long long>(written), o.Out.c_str());
    return 0;
}
