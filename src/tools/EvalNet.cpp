/*
 * Optionally loads the named network, then walks through the FEN file, sets each line up on the
 * main game board and prints its evaluation. Scores go to standard output and file or network
 * failures to standard error, so the scores can be piped on their own.
 */
#include "tools/EvalNet.h"

#include <cstdio>
#include <fstream>

#include "board/UnitMoves.h"
#include "eval/Nnue.h"
#include "frontend/GameRecord.h"

int RunEvalNet(const std::string& fenFile, const std::string& networkFile) {
    if (!networkFile.empty()) {
        const std::string message = LoadNetworkFile(networkFile);
        if (!message.empty()) {
            std::fprintf(stderr, "%s: %s\n", networkFile.c_str(), message.c_str());
            return 1;
        }
    }
    const std::string problem = NotRegularFile(fenFile);
    std::ifstream in;
    if (problem.empty()) in.open(fenFile);
    if (!problem.empty() || !in) {
        std::fprintf(stderr, "%s: %s\n", fenFile.c_str(), problem.empty() ? "cannot open the file" : problem.c_str());
        return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
        // A blank line, or one holding just a carriage return, prints nothing at all.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // An unreadable FEN prints a message in place of a score, so the lines stay paired.
        const std::string message = Game().ParseFen(line);
        if (message.empty()) std::printf("%d\n", Game().NnueEvaluateFresh());
        else std::printf("error %s\n", message.c_str());
    }
    return 0;
}
