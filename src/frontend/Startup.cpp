/*
 * Runs the table builders of the board, evaluation and search units one after another in a fixed
 * order.
 */
#include "frontend/Startup.h"

#include "board/HashKeys.h"
#include "core/Global_Functions.h"
#include "eval/Nnue.h"
#include "eval/PsqTables.h"
#include "search/UnitHistory.h"
#include "search/UnitSearch.h"

void InitEngineTables() {
    InitAttackTables();
    LoadPsqTables();
    InitNnue();
    InitOrderingTables();
    LoadHashKeys();
    InitSearchTables();
}
