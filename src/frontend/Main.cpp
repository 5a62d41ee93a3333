// Program entry: tables, console, settings, then the command loop until "quit" or the end of input.
// "torvex bench [depth]" runs the signature benchmark instead and exits.
#include <cstdlib>
#include <cstring>

#include "frontend/Settings.h"
#include "frontend/Startup.h"
#include "frontend/UnitOutput.h"
#include "tools/Bench.h"

int main(int argc, char** argv) {
    InitEngineTables();
    if (argc > 1 && std::strcmp(argv[1], "bench") == 0) {
        const int depth = argc > 2 ? std::atoi(argv[2]) : BENCH_SIGNATURE_DEPTH;
        return RunBenchSignature(depth > 0 ? depth : BENCH_SIGNATURE_DEPTH);
    }
    InitConsole();
    ReadSettings();
    MainLoop();
    return 0;
}
