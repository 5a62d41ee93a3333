// The settings a test changes, put back when it ends.
#pragma once

#include "frontend/Settings.h"

// Copies six settings when constructed and writes them back by index when destroyed, so both lists
// must keep one order; hold it as a named local.
struct TSavedSettings {
    int32_t values[6] = {
        HASH_SIZE,           MOVE_OVERHEAD, DEFAULT_MOVE_TIME, MIN_TIME_TO_SHOW_STATS, MIN_TIME_TO_SHOW_MOVE_STATS,
        TESTSUITE_ITERATIONS};
    ~TSavedSettings() {
        HASH_SIZE = values[0];
        MOVE_OVERHEAD = values[1];
        DEFAULT_MOVE_TIME = values[2];
        MIN_TIME_TO_SHOW_STATS = values[3];
        MIN_TIME_TO_SHOW_MOVE_STATS = values[4];
        TESTSUITE_ITERATIONS = values[5];
    }
};
