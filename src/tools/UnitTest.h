// The engine's own test tools: the benchmark, the EPD test suite, the perft suite and the evaluation suite.
#pragma once

#include <cstdint>
#include <string>

#include "core/UTypes.h"

// Solutions of the current test-suite position and the streak of iterations that reported one of them.
constexpr int SUITE_MAX_SOLUTIONS = 10;
extern TMove SuiteSolutions[SUITE_MAX_SOLUTIONS];
extern int32_t SuiteSolutionCount;
extern int32_t SuiteStreak;
extern int32_t SuiteStreakDepth;

// Console commands "bench", "testsuite", "perftsuite" and "valsuite".
void RunBenchmark();
void RunTestSuite();
void RunPerftSuite();
void RunEvalSuite();

// Called by the search output for every reported iteration while SuiteMode is set;
// sets StopSearch once a solution has stayed best for TESTSUITE_ITERATIONS iterations.
void CheckSolutionStreak();

// Prompts answered from standard input through the same buffer as the main loop.
// PromptFileName returns an existing file name, or "" when the person gives up (or input has ended).
std::string PromptFileName(const std::string& message, const std::string& extension);
// Returns the answer line, or "" at the end of input.
std::string PromptLine(const std::string& message);
