// Start-up for the test programs: the engine's tables and the start position.
#pragma once

#include "board/UnitMoves.h"
#include "frontend/Startup.h"

inline void InitEngineForTests() {
    InitEngineTables();
    SetFen(StartFen, false);
}
