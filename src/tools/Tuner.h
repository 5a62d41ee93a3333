// Texel tuning of the piece-square values ("torvex tune"): the engine's own evaluation with only the
// piece-square entries free, fitted to the results of self-play games written by "torvex datagen".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/DataGen.h"

// The free values, in the layout of resources/psq_values.txt: per piece type a block of slots (pawns 48,
// ranks 2..7 by files a..h; other pieces 32, ranks 1..8 by files a..d, mirrored onto e..h), each slot a
// whole entry (material plus placement) for White, midgame [0] and endgame [1].
constexpr int PSQ_SLOTS = 208;
struct TPsqSource {
    int Material[7][2];  // [piece type][mg, eg] as the "material" lines give them
    int Entry[PSQ_SLOTS][2];
};

// Slot of a white piece of the type on the square (-1 for a pawn on the first or last rank).
int PsqSlot(int type, int square);
// Reads psq_values.txt; returns "" or the reason it cannot.
std::string ReadPsqSource(const std::string& path, TPsqSource& source);
// The text of psq_values.txt for these values; header lines are written first as comments.
std::string PsqSourceText(const TPsqSource& source, const std::vector<std::string>& header);
// The entries of the built-in table, with the given material lines.
void BuiltInPsqEntries(TPsqSource& source);

// One position reduced to what the piece-square values change: White's score is
// damp * (MgWeight * (OffsetMg + sum c * mg) + EgWeight * (OffsetEg + sum c * eg) + Tempo)
// over its features (slot, net count c of white minus black pieces there).
struct TTunePosition {
    float OffsetMg, OffsetEg;  // every other term, and the passed-pawn shrink, at the current values
    float MgWeight, EgWeight;  // phase blend and scale factor, times the fifty-move damping
    float Tempo;               // the side to move's bonus from White's view, damped
    float Result;              // 0, 0.5, 1 from White's view
    float Score;               // the search score from White's view
    uint32_t FirstFeature;
    uint16_t FeatureCount;
};
struct TTuneFeature {
    uint8_t Slot;
    int8_t Count;
};

// Sets up the record's position and appends its model; false for a record that does not decode.
bool AddTunePosition(const TDataRecord& record, std::vector<TTunePosition>& positions,
                     std::vector<TTuneFeature>& features);
// The model's White-view score of a position for the values params[slot][0..1].
double ModelScore(const TTunePosition& p, const TTuneFeature* features, const double (*params)[2]);

// "torvex tune [options]": returns the process exit code. Options are listed by "torvex tune help".
int RunTune(int argc, char** argv);
