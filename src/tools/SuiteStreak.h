// The test suite's streak check, called by the search: the design has the search output report every
// iteration to it while a suite runs. This is all that the search sees of the tools.
#pragma once

// Called by the search output for every reported iteration while SuiteMode is set;
// sets StopSearch once a solution has stayed best for TESTSUITE_ITERATIONS iterations.
void CheckSolutionStreak();
