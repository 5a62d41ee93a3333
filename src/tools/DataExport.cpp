/*
 * Turns binary training records into text lines, one record a line. RunExport reads each input in
 * chunks, checks every record and only then hands it to RecordToTextLine, which works through the
 * game's own position. The first bad file or record ends the export with code 1, and lines written
 * before it stay in the output.
 */
#include "tools/DataExport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "search/UnitSearch.h"
#include "tools/DataFormat.h"
#include "tools/ToolOptions.h"

namespace {

constexpr uint64_t EXPORT_CHUNK = 1 << 16;  // records read at a time

void PrintExportUsage() { std::fprintf(stderr, "usage: torvex export --out FILE DATA...\n"); }

}  // namespace

std::string RecordToTextLine(const TDataRecord& record) {
    const std::string fen = RecordToFen(record);
    // DisplayScore scales by the material on the board, so the record's position must be set up
    // first.
    SetupPosition(fen, false);
    // The stored score is the mover's: 50 with Black to move becomes -50 for White.
    const int32_t white = record.SideToMove == 0 ? record.Score : -record.Score;
    static const char* const RESULTS[] = {"0.0", "0.5", "1.0"};
    return fen + " | " + std::to_string(DisplayScore(Game().Position, white)) + " | " + RESULTS[record.Result];
}

int RunExport(int argc, char** argv) {
    std::string outPath;
    std::vector<std::string> inputs;
    const bool read = TToolOptions("export").Text("--out", outPath).Rest(inputs).Parse(argc, argv);
    if (!read || outPath.empty() || inputs.empty()) {
        PrintExportUsage();
        return 1;
    }
    std::FILE* out = std::fopen(outPath.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "export: cannot write %s\n", outPath.c_str());
        return 1;
    }
    uint64_t written = 0;
    std::vector<TDataRecord> chunk(EXPORT_CHUNK);
    for (const std::string& path : inputs) {
        TDataFile in;
        std::string error;
        if (!OpenDataFile(path, in, error)) {
            std::fprintf(stderr, "export: %s\n", error.c_str());
            std::fclose(out);
            return 1;
        }
        // Runs on across chunks, so an error names the record's zero-based place in its file.
        uint64_t index = 0;
        for (uint64_t n; (n = ReadDataRecords(in, chunk.data(), chunk.size())) > 0;) {
            for (uint64_t i = 0; i < n; ++i, ++index) {
                // Must precede the conversion, which uses Result unchecked as an index into three
                // strings.
                if (!CheckDataRecord(chunk[i], error)) {
                    std::fprintf(stderr, "export: %s: record %llu: %s\n", path.c_str(),
                                 static_cast<unsigned long long>(index), error.c_str());
                    CloseDataFile(in);
                    std::fclose(out);
                    return 1;
                }
                std::fprintf(out, "%s\n", RecordToTextLine(chunk[i]).c_str());
                ++written;
            }
        }
        CloseDataFile(in);
    }
    // The conversions leave the last record's position on the board.
    SetupPosition(StartFen, false);
    // Buffered text may reach the disk only here, so a full disk can first show as a failed close.
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "export: cannot write %s\n", outPath.c_str());
        return 1;
    }
    std::printf("%llu records written to %s\n", static_cast<unsigned long long>(written), outPath.c_str());
    return 0;
}
