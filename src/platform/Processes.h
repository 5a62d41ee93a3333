// Worker threads for the data tools; a child process that tries what might crash; the private folder
// and the quiet standard error a library needs.
#pragma once

#include <functional>
#include <string>

// Runs work(i) for i = 0..count-1, each on a thread of its own in this process, and returns the number that
// failed (non-zero result). While they run, monitor() (when given) is called every `seconds` seconds on
// the calling thread. The threads end with the process.
int RunWorkerThreads(int count, int (*work)(int index), void (*monitor)() = nullptr, int seconds = 30);

// Runs step(i) for i = first..count-1 in one child process whose standard streams are the null device.
// Returns count when every step returned, else the index of the step in which the child died or spent
// more than stepMs milliseconds (it is killed then). Where processes cannot be forked, nothing runs and
// count comes back.
int RunStepsInChild(int first, int count, const std::function<void(int)>& step, int stepMs);

// Runs f with standard error sent to the null device, so that a library's own messages stay off it.
void WithoutStandardError(const std::function<void()>& f);

// A new empty folder of this process's own in the temporary folder; "" when none could be made.
std::string MakePrivateFolder(const std::string& prefix);
