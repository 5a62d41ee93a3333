// The training data file: a 32-byte header, then 32-byte position records (TDataRecord, DataGen.h).
//
// Header, all fields little-endian:
//   offset size  field
//        0    8  Magic: "TVXDATA" and a zero byte
//        8    4  Version: DATA_VERSION
//       12    4  ScoreUnits: DATA_UNITS_ENGINE (the search's internal units, a pawn 124 in the midgame)
//       16    4  Source: DATA_SOURCE_* (who made the records: self-play, labelling or a PGN import)
//       20    4  Eval: DATA_EVAL_* (the evaluation that scored them: hand-made or network)
//       24    8  Reserved: 0
//
// The header has the size of a record, so a reader takes (size - 32) / 32 whole records; a file being
// written may end in a partial record, which readers leave out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/DataGen.h"

struct TDataFileHeader {
    char Magic[8];
    uint32_t Version;
    uint32_t ScoreUnits;
    uint32_t Source;
    uint32_t Eval;
    uint64_t Reserved;
};
static_assert(sizeof(TDataFileHeader) == sizeof(TDataRecord), "the header is one record long");

constexpr uint32_t DATA_VERSION = 2;  // version 1 was the headerless file of bare records
constexpr uint32_t DATA_UNITS_ENGINE = 0;
constexpr uint32_t DATA_SOURCE_SELFPLAY = 0;
constexpr uint32_t DATA_SOURCE_LABEL = 1;
constexpr uint32_t DATA_SOURCE_PGN = 2;
constexpr uint32_t DATA_EVAL_HANDMADE = 0;
constexpr uint32_t DATA_EVAL_NETWORK = 1;

TDataFileHeader MakeDataHeader(uint32_t source, uint32_t eval);
// "self-play", "label", "pgn" (or "unknown").
const char* DataSourceName(uint32_t source);

// Checks a header read from a file; false with the reason in `error`.
bool CheckDataHeader(const TDataFileHeader& header, std::string& error);
// Checks a record's fields: piece codes, piece count against the occupancy, kings, side, result,
// fifty-move count, castling bits and the score; false with the reason in `error`.
bool CheckDataRecord(const TDataRecord& record, std::string& error);

// A data file opened for reading: the header checked, the count of whole records known.
struct TDataFile {
    std::FILE* File = nullptr;
    TDataFileHeader Header{};
    uint64_t Records = 0;
};
// Opens `path` and checks its header; false with a message naming the file in `error`.
bool OpenDataFile(const std::string& path, TDataFile& file, std::string& error);
void CloseDataFile(TDataFile& file);
// Reads up to `count` records; returns how many were read.
uint64_t ReadDataRecords(TDataFile& file, TDataRecord* out, uint64_t count);

// The files named, a folder standing for its .bin files in name order.
std::vector<std::string> ListDataFiles(const std::vector<std::string>& items);

// Reads all whole records of a data file (header checked); false with a message naming the file.
bool ReadAllDataRecords(const std::string& path, std::vector<TDataRecord>& out, std::string& error);

// Opens `path` to append records, writing the header when the file is new or empty. A file that ends
// in a partial record (a writer stopped mid-write) is cut back to its whole records first. A file with
// another header (source or evaluation) is refused. `records` gets the count already in the file.
std::FILE* OpenDataFileForAppend(const std::string& path, const TDataFileHeader& header, uint64_t& records,
                                 std::string& error);
