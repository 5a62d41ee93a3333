// "torvex train [options] DATA...": trains the network evaluation on the self-play generator's
// records (tools/DataGen.h) and writes it in the engine's file format (eval/Nnue.h).
#pragma once

// Returns the process exit code. Options are listed by "torvex train help".
int RunTrain(int argc, char** argv);
