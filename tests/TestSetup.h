// Start-up for the test programs: the engine's tables and the start position; Chess960 rules for a test.
#pragma once

#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "frontend/Startup.h"

inline void InitEngineForTests() {
    InitEngineTables();
    SetupPosition(StartFen, false);
}

// Chess960 rules for the life of the object, so that a failed assertion leaves standard rules behind.
struct TChess960Rules {
    TChess960Rules() { Chess960 = true; }
    ~TChess960Rules() { Chess960 = false; }
};
