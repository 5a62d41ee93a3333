// torvex-train: training the network ("torvex-train train ...") and tuning the piece-square values
// ("torvex-train tune ...") on the engine's data records, a program of its own beside the engine.
#include <cstdio>
#include <cstring>

#include "frontend/Startup.h"
#include "tools/Train.h"
#include "tools/Tuner.h"

int main(int argc, char** argv) {
    // Each command reads its own arguments from argv[2] on, as it did as a command of the engine.
    const char* command = argc > 1 ? argv[1] : "";
    if (std::strcmp(command, "train") == 0 || std::strcmp(command, "tune") == 0) {
        InitEngineTables();
        const int status = std::strcmp(command, "train") == 0 ? RunTrain(argc, argv) : RunTune(argc, argv);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "torvex-train %s: the output could not be written\n", command);
            return status != 0 ? status : 1;
        }
        return status;
    }
    std::fprintf(stderr,
                 "usage: torvex-train train --out NET.bin [options] DATA...\n"
                 "       torvex-train tune --data DATA --out FILE [options]\n");
    return 1;
}
