// One libFuzzer target per reader: TORVEX_FUZZ_ENTRY names the entry ("fen", "moves", ...). Built only with
// clang and -DTORVEX_FUZZ=ON; run for example as build-fuzz/fuzz_fen tests/fuzz/corpus/fen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../FuzzEntries.h"
#include "board/UnitMoves.h"
#include "frontend/GameRecord.h"
#include "frontend/Startup.h"

namespace {
TFuzzEntry Entry = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InitEngineTables();
    SetupPosition(StartFen, false);
    Entry = FuzzEntryNamed(TORVEX_FUZZ_ENTRY);
    if (Entry == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Entry(data, size);
    return 0;
}
