// "torvex export --out FILE DATA...": training records as text lines that other trainers read,
// "FEN | score | result": the score in centipawns as the engine reports them and the result (1.0, 0.5,
// 0.0), both from White's point of view.
#pragma once

#include <string>

#include "tools/DataGen.h"

// The record's text line (no line end); sets the game's position to the record's.
std::string RecordToTextLine(const TDataRecord& record);

// Returns the process exit code.
int RunExport(int argc, char** argv);
