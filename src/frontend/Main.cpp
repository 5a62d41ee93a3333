// Program entry: tables, console, settings, then the command loop until "quit" or the end of input.
// "torvex bench [depth]" runs the signature benchmark instead and exits ("torvex bench nnue [depth]" the
// network's); "torvex --version" prints the version and build information and exits; "torvex datagen ..."
// generates self-play training data; "torvex evalnet FENS [NETWORK]" prints the network's score of each
// position; "torvex label ..." adds positions scored by the hand-made evaluation; "torvex export ..."
// writes training records as text; "torvex rescore ..." searches them again with another evaluation;
// "torvex pgn2data ..." reads the scored games of match runners into training records; training and tuning
// are torvex-train's. Any other arguments are commands of the command loop, carried out in order before it
// reads standard input (torvex "genfens 8 seed 1 book None" quit).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/GameRecord.h"
#include "frontend/Poll.h"
#include "frontend/Settings.h"
#include "frontend/Startup.h"
#include "frontend/UciReport.h"
#include "frontend/UnitOutput.h"
#include "platform/Console.h"
#include "search/SearchReport.h"
#include "tools/Bench.h"
#include "tools/DataExport.h"
#include "tools/DataGen.h"
#include "tools/EvalNet.h"
#include "tools/Label.h"
#include "tools/PgnData.h"
#include "tools/Rescore.h"

#ifndef TORVEX_VERSION
#define TORVEX_VERSION "unknown"
#define TORVEX_COMPILER "unknown"
#define TORVEX_SYSTEM "unknown"
#define TORVEX_BUILD_TYPE "unknown"
#endif

namespace {

// The instruction-set extensions this binary was compiled for.
const char* CpuFeatures() {
#if defined(__AVX2__)
    return "x86-64 with popcnt, bmi2, avx2";
#elif defined(__BMI2__)
    return "x86-64 with popcnt, bmi2";
#elif defined(__POPCNT__)
    return "x86-64 with popcnt";
#else
    return "portable";
#endif
}

void PrintVersion() {
    std::printf("Torvex %s\n", TORVEX_VERSION);
    std::printf("%s, %s build for %s, %s, compiled with %s\n", BannerText().c_str(), TORVEX_BUILD_TYPE, TORVEX_SYSTEM,
                CpuFeatures(), TORVEX_COMPILER);
}

// The command-line tool that argv names, run; -1 when it names none.
int RunCommandLineTool(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "bench") == 0) {
        // "bench nnue [depth]": the same positions with the network on, the second signature.
        const bool nnue = argc > 2 && std::strcmp(argv[2], "nnue") == 0;
        const int depthArg = nnue ? 3 : 2;
        const int depth = argc > depthArg ? std::atoi(argv[depthArg]) : BENCH_SIGNATURE_DEPTH;
        return RunBenchSignature(depth > 0 ? depth : BENCH_SIGNATURE_DEPTH, nnue);
    }
    if (argc > 1 && std::strcmp(argv[1], "datagen") == 0) return RunDataGen(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "export") == 0) return RunExport(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "rescore") == 0) return RunRescore(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "pgn2data") == 0) return RunPgnToData(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "label") == 0) return RunLabel(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "evalnet") == 0) return RunEvalNet(argv[2], argc > 3 ? argv[3] : "");
    if (argc > 1 && (std::strcmp(argv[1], "train") == 0 || std::strcmp(argv[1], "tune") == 0)) {
        std::fprintf(stderr, "torvex: %s is a command of torvex-train (torvex-train %s ...)\n", argv[1], argv[1]);
        return 1;
    }
    return -1;
}

// A tool's exit status with its standard output checked: a write that failed (a full disk, a closed
// pipe) is an error with a message, never a success.
int ToolExit(const char* tool, int status) {
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) || OutputFailed();
    if (!failed) return status;
    std::fprintf(stderr, "torvex %s: the output could not be written\n", tool);
    return status != 0 ? status : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-v") == 0)) {
        PrintVersion();
        return ToolExit(argv[1], 0);
    }
    InitEngineTables();
    const int status = RunCommandLineTool(argc, argv);
    if (status >= 0) return ToolExit(argv[1], status);
    InitConsole();
    SetInputHook(ReadSearchInput);
    // The command loop's searches speak UCI.
    Game().Reporter = &UciReporter();
    ReadSettings();
    MainLoop(std::vector<std::string>(argv + 1, argv + argc));
    return 0;
}
