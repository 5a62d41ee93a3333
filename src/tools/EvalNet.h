// "torvex evalnet FENS [NETWORK]": the network's score of each position of a file, one a line, for
// comparing the engine with the trainer.
#pragma once

#include <string>

// Returns the process exit code: 1 when a file cannot be read or a network is refused.
int RunEvalNet(const std::string& fenFile, const std::string& networkFile);
