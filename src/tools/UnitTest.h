// The engine's own test tools: the benchmark, the EPD test suite, the perft suite and the evaluation suite.
#pragma once

#include <cstdint>
#include <string>

#include "core/UTypes.h"
#include "tools/ToolCommands.h"  // the console commands "bench", "testsuite", "perftsuite", "valsuite"

// Called for every line a suite's search shows (its reporter); sets StopSearch once a solution has stayed
// best for TESTSUITE_ITERATIONS iterations.
void CheckSolutionStreak();

// Solutions of the current test-suite position and the streak of iterations that reported one of them.
// Every move a "bm" list names is kept: a position has fewer legal moves than a move list holds.
constexpr int SUITE_MAX_SOLUTIONS = MAX_MOVES;
extern TMove SuiteSolutions[SUITE_MAX_SOLUTIONS];
extern int32_t SuiteSolutionCount;
extern int32_t SuiteStreak;
extern int32_t SuiteStreakDepth;

// Prompts answered from standard input through the same buffer as the main loop.
// PromptFileName returns an existing file name, or "" when the person gives up (or input has ended).
std::string PromptFileName(const std::string& message, const std::string& extension);
// Returns the answer line, or "" at the end of input.
std::string PromptLine(const std::string& message);
