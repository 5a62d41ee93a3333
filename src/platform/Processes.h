// Worker processes for the data tools: parallel work without sharing the engine's global state.
#pragma once

// Runs work(i) for i = 0..count-1, each in its own child process whose standard input and output are the
// null device (so a search inside reads no commands and prints nothing); standard error stays shared.
// Waits for all of them and returns the number that failed (non-zero exit or killed). Where processes
// cannot be forked, the work runs in this process, one index after another.
// While they run, monitor() (when given) is called every `seconds` seconds in this process. A child
// ends when this process does.
int RunWorkerProcesses(int count, int (*work)(int index), void (*monitor)() = nullptr, int seconds = 30);
