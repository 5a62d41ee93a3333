// Small record files for the training tools' tests: a few positions (both sides to move, 32 pieces
// and fewer), scores and results varied by copy.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "tools/DataFormat.h"
#include "tools/DataGen.h"

inline const char* const TrainingFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/2pP4/P1P2N2/2P2PPP/R1BQKB1R b KQ - 0 9",
};

// `copies` rounds of the positions; the position left set up is the start position.
inline std::vector<TDataRecord> TrainingRecords(int copies) {
    std::vector<TDataRecord> records;
    for (int copy = 0; copy < copies; ++copy)
        for (const char* fen : TrainingFens) {
            SetupPosition(fen, false);
            TDataRecord r = EncodePosition();
            r.Score = static_cast<int16_t>(copy % 2 ? 150 + copy : -90 - copy);
            r.Result = static_cast<uint8_t>(copy % 3);
            records.push_back(r);
        }
    SetupPosition(StartFen, false);
    return records;
}

// A self-play data file: the header, then the records.
inline void WriteTrainingData(const std::string& path, const std::vector<TDataRecord>& records) {
    std::ofstream out(path, std::ios::binary);
    const TDataFileHeader header = MakeDataHeader(DATA_SOURCE_SELFPLAY, DATA_EVAL_HANDMADE);
    out.write(reinterpret_cast<const char*>(&header), sizeof(header));
    out.write(reinterpret_cast<const char*>(records.data()),
              static_cast<std::streamsize>(records.size() * sizeof(TDataRecord)));
}
