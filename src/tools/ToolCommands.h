// The console commands that the tools carry out for the front end's command interpreter (the design
// has the tools above the front end, whose prompts and settings they use). This is all that the
// interpreter sees of the tools.
#pragma once

#include <string>

// The perft test position that the console command "kiwipete" sets up.
constexpr const char* KiwipeteFen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";

// "bench", "testsuite", "perftsuite" and "valsuite".
void RunBenchmark();
void RunTestSuite();
void RunPerftSuite();
void RunEvalSuite();
// "perft" and "divide": validate the depth, frame the table, run it.
void PerftCommand(int depth);
void DivideCommand(int depth);
// "genfens N seed S book <None|file> [extra]": N openings made as the data generator makes them, one
// "info string genfens <FEN>" line each, the same for the same seed (for testing frameworks).
void GenFensCommand(const std::string& args);
