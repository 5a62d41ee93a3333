// What the search needs from the front end: the shared limits record and the input poll.
#pragma once

#include <cstdint>

struct TSearchLimits {
    int32_t TimeLimit;
    int32_t ExtendedTimeLimit;
    int32_t NormalTimeLimit;
    int32_t HashAge;
    int32_t PollInterval;
    int32_t PollCountdown;
    uint64_t NodeCount;
    uint64_t NodeLimit;
    int32_t DepthLimit;
    int32_t ClockTime;
    bool SuiteMode;
};

extern TSearchLimits SearchLimits;

void PrepareSearch();
void PollInput();
