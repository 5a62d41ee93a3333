#include "tools/UnitTest.h"

TMove SuiteSolutions[SUITE_MAX_SOLUTIONS];
int32_t SuiteSolutionCount = 0;
int32_t SuiteStreak = 0;
int32_t SuiteStreakDepth = 0;

void RunBenchmark() {}
void RunTestSuite() {}
void RunPerftSuite() {}
void RunEvalSuite() {}
void CheckSolutionStreak() {}

std::string PromptFileName(const std::string&, const std::string&) { return ""; }
std::string PromptLine(const std::string&) { return ""; }
