/*
 * Reads, checks and extends training data files: one header followed by fixed-size records back to
 * back. OpenDataFile accepts a file only if its header passes CheckDataHeader and leaves it placed
 * at the first record; ReadDataRecords then reads on from there until CloseDataFile. Reading does
 * not look inside the records, so a caller that depends on their contents runs CheckDataRecord on
 * them. Failures come back as a false or null result with the reason in the error string.
 */
#include "tools/DataFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "search/UnitHash.h"

namespace {

// All eight bytes are compared, the closing zero included.
constexpr char DATA_MAGIC[8] = {'T', 'V', 'X', 'D', 'A', 'T', 'A', '\0'};
// The generator leaves mate scores out; won endings score up to just below them.
constexpr int MAX_DATA_SCORE = MATE_BOUND - 1;

// With the error_code overload a missing or unreadable path gives false instead of an exception.
bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

TDataFileHeader MakeDataHeader(uint32_t source, uint32_t eval) {
    // The braces zero any field not set below, so no indeterminate value gets into a file.
    TDataFileHeader h{};
    std::memcpy(h.Magic, DATA_MAGIC, sizeof(DATA_MAGIC));
    h.Version = DATA_VERSION;
    h.ScoreUnits = DATA_UNITS_ENGINE;
    h.Source = source;
    h.Eval = eval;
    return h;
}

const char* DataSourceName(uint32_t source) {
    switch (source) {
        case DATA_SOURCE_SELFPLAY: return "self-play";
        case DATA_SOURCE_LABEL: return "label";
        case DATA_SOURCE_PGN: return "pgn";
        default: return "unknown";
    }
}

// The magic is tested first because the other fields mean nothing in a foreign file. Source and
// Eval are tested against the highest known value, so a new constant above it is refused until its
// bound here is raised.
bool CheckDataHeader(const TDataFileHeader& header, std::string& error) {
    if (std::memcmp(header.Magic, DATA_MAGIC, sizeof(DATA_MAGIC)) != 0) {
        error = "not a Torvex data file (no TVXDATA header; files of bare records come from an older datagen)";
        return false;
    }
    if (header.Version != DATA_VERSION) {
        error = "data version " + std::to_string(header.Version) + ", this program reads version " +
                std::to_string(DATA_VERSION);
        return false;
    }
    if (header.ScoreUnits != DATA_UNITS_ENGINE) {
        error = "unknown score units " + std::to_string(header.ScoreUnits);
        return false;
    }
    if (header.Source > DATA_SOURCE_PGN) {
        error = "unknown source " + std::to_string(header.Source);
        return false;
    }
    if (header.Eval > DATA_EVAL_NETWORK) {
        error = "unknown evaluation " + std::to_string(header.Eval);
        return false;
    }
    return true;
}

bool CheckDataRecord(const TDataRecord& record, std::string& error) {
    // Two kings are the least a position can have, and 32 is the number of piece nibbles a record
    // holds.
    const int count = std::popcount(record.Occupied);
    if (count < 2 || count > 32) {
        error = "piece count " + std::to_string(count);
        return false;
    }
    int board[64];
    DecodeBoard(record, board);
    int kings[2] = {0, 0};
    for (int sq = 0; sq < 64; ++sq) {
        const bool occupied = (record.Occupied >> sq) & 1;
        const int code = board[sq];
        // The low three bits are the piece type, 1 for a pawn to 6 for a king, and bit 3 is the
        // colour. Code 14 = 8 + 6 is a black king; codes 7 and 8 give types 7 and 0, which no
        // piece has.
        const int type = code & 7;
        if (occupied && (type < 1 || type > 6)) {
            error = "impossible piece code " + std::to_string(code);
            return false;
        }
        if (type == 1 && (sq < 8 || sq >= 56)) {
            error = "a pawn on the first or last rank";
            return false;
        }
        if (type == 6) ++kings[code >> 3];
    }
    // Nibbles past the last piece are zero in a well-formed record.
    for (int i = count; i < 32; ++i)
        if ((record.Pieces[i / 2] >> (4 * (i % 2))) & 15) {
            error = "piece code beyond the occupied squares";
            return false;
        }
    if (kings[0] != 1 || kings[1] != 1) {
        error = "not one king a side";
        return false;
    }
    if (record.SideToMove > 1) {
        error = "side to move " + std::to_string(record.SideToMove);
        return false;
    }
    if (record.Result > RESULT_WHITE_WINS) {
        error = "result " + std::to_string(record.Result);
        return false;
    }
    // A count of exactly 100 still passes.
    if (record.Rule50 > 100) {
        error = "fifty-move count " + std::to_string(record.Rule50);
        return false;
    }
    if (record.Castling > 15) {
        error = "castling rights " + std::to_string(record.Castling);
        return false;
    }
    // A castling right needs its king on the home rank and a rook of its colour beyond it on that side
    // (bits 1 and 4 the king side of White and Black, 2 and 8 the queen side; Chess960 rooks anywhere).
    for (int bit = 0; bit < 4; ++bit) {
        if (!((record.Castling >> bit) & 1)) continue;
        // Bit 2 (value 4) gives colour 1 and home 56, so the king sought is code 14 and the rook
        // code 12. The bit is even, so the rook must stand on a higher file than the king: king on
        // file 4 and rook on file 7 pass.
        const int colour = bit / 2, home = colour == 0 ? 0 : 56;
        const int king = colour * 8 + 6, rook = colour * 8 + 4;
        int kingFile = -1;
        for (int f = 0; f < 8; ++f)
            if (((record.Occupied >> (home + f)) & 1) && board[home + f] == king) kingFile = f;
        bool rookThere = false;
        // With no king on the home rank kingFile stays -1, the loop does not run and the right is
        // refused.
        for (int f = 0; f < 8 && kingFile >= 0; ++f)
            if (((record.Occupied >> (home + f)) & 1) && board[home + f] == rook && (bit % 2 == 0) == (f > kingFile))
                rookThere = true;
        if (!rookThere) {
            error = "castling rights " + std::to_string(record.Castling) + " without their king and rook";
            return false;
        }
    }
    if (record.Score > MAX_DATA_SCORE || record.Score < -MAX_DATA_SCORE) {
        error = "score " + std::to_string(record.Score);
        return false;
    }
    return true;
}

// Resets file without closing a handle it may still hold, so close it before reusing it. On
// failure File is null and there is nothing to close; on success the caller closes it.
bool OpenDataFile(const std::string& path, TDataFile& file, std::string& error) {
    file = TDataFile{};
    if (!IsRegularFile(path)) {
        error = path + ": not a regular file";
        return false;
    }
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    // A failed size query counts as a failed open, since the record count below depends on the
    // size.
    file.File = ec ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file.File) {
        error = path + ": cannot open";
        return false;
    }
    if (size < sizeof(TDataFileHeader) || std::fread(&file.Header, sizeof(file.Header), 1, file.File) != 1) {
        error = path + ": too short for a data header";
        CloseDataFile(file);
        return false;
    }
    std::string reason;
    if (!CheckDataHeader(file.Header, reason)) {
        error = path + ": " + reason;
        CloseDataFile(file);
        return false;
    }
    // The division drops a partial record at the end: room for two and a half records counts as 2.
    file.Records = (size - sizeof(TDataFileHeader)) / sizeof(TDataRecord);
    return true;
}

void CloseDataFile(TDataFile& file) {
    if (file.File) std::fclose(file.File);
    // Cleared so that a second close does nothing and a later read returns 0.
    file.File = nullptr;
}

// Counts whole records only; fewer than asked for means the end of the file or a read error.
uint64_t ReadDataRecords(TDataFile& file, TDataRecord* out, uint64_t count) {
    return file.File ? std::fread(out, sizeof(TDataRecord), count, file.File) : 0;
}

// Replaces each directory by the .bin files directly inside it and keeps the order of the items.
// Other items pass through unchecked, even missing ones, and are left for OpenDataFile to refuse.
std::vector<std::string> ListDataFiles(const std::vector<std::string>& items) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const std::string& item : items) {
        std::error_code ec;
        if (!fs::is_directory(item, ec)) {
            files.push_back(item);
            continue;
        }
        std::vector<std::string> inside;
        for (const auto& entry : fs::directory_iterator(item, ec))
            if (entry.path().extension() == ".bin") inside.push_back(entry.path().string());
        // Directory iteration has no defined order; sorting makes the list the same on each run.
        std::sort(inside.begin(), inside.end());
        files.insert(files.end(), inside.begin(), inside.end());
    }
    return files;
}

// Replaces the contents of out. If the file cannot be opened out is untouched, but after a read
// error it has its full size with records that were not read, so use it only on true.
bool ReadAllDataRecords(const std::string& path, std::vector<TDataRecord>& out, std::string& error) {
    TDataFile file;
    if (!OpenDataFile(path, file, error)) return false;
    out.resize(file.Records);
    const uint64_t n = ReadDataRecords(file, out.data(), file.Records);
    CloseDataFile(file);
    if (n != out.size()) {
        error = path + ": read error";
        return false;
    }
    return true;
}

// Returns a handle for the caller to close, or null, and sets records to the number already in the
// file. A missing file, or one shorter than a header, is begun anew with the given header.
std::FILE* OpenDataFileForAppend(const std::string& path, const TDataFileHeader& header, uint64_t& records,
                                 std::string& error) {
    records = 0;
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (exists && !IsRegularFile(path)) {
        error = path + ": not a regular file";
        return nullptr;
    }
    const uint64_t size = exists ? std::filesystem::file_size(path, ec) : 0;
    if (size >= sizeof(TDataFileHeader)) {
        TDataFile existing;
        if (!OpenDataFile(path, existing, error)) return nullptr;
        const TDataFileHeader old = existing.Header;
        CloseDataFile(existing);
        // Version and score units already matched in OpenDataFile, so only these two can differ;
        // one header has to hold for all records of a file.
        if (old.Source != header.Source || old.Eval != header.Eval) {
            error = path + ": holds " + DataSourceName(old.Source) + " records of another evaluation or source";
            return nullptr;
        }
        records = (size - sizeof(TDataFileHeader)) / sizeof(TDataRecord);
        const uint64_t whole = sizeof(TDataFileHeader) + records * sizeof(TDataRecord);
        // An interrupted write can leave part of a record at the end. Appending after it would
        // shift every later record off its boundary, so the file is cut back to whole records
        // first.
        if (whole != size) std::filesystem::resize_file(path, whole, ec);
        if (ec) {
            error = path + ": cannot cut back a partial record";
            return nullptr;
        }
    }
    // "ab" keeps the existing records and writes after them, while "wb" empties the file.
    std::FILE* out = std::fopen(path.c_str(), size >= sizeof(TDataFileHeader) ? "ab" : "wb");
    if (!out) {
        error = path + ": cannot write";
        return nullptr;
    }
    // The flush brings a write failure out here, before the caller adds records.
    if (size < sizeof(TDataFileHeader) &&
        (std::fwrite(&header, sizeof(header), 1, out) != 1 || std::fflush(out) != 0)) {
        error = path + ": cannot write the header";
        std::fclose(out);
        return nullptr;
    }
    return out;
}
