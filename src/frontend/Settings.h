// The engine's settings: built-in defaults, overridden by Torvex.ini at start-up and by a few commands.
#pragma once

#include <cstdint>
#include <string>

extern int32_t MIN_TIME_TO_SHOW_STATS;       // milliseconds before info depth lines are shown
extern int32_t MIN_TIME_TO_SHOW_MOVE_STATS;  // milliseconds before currmove lines are shown
extern int32_t HASH_SIZE;                    // megabytes, 16..8192, a power of two
extern int32_t MOVE_OVERHEAD;                // milliseconds kept back per move, 0..1000
extern int32_t DEFAULT_MOVE_TIME;            // seconds of the console command "move"
extern int32_t TESTSUITE_ITERATIONS;         // iterations a suite solution must stay best, 1..10

// Reads Torvex.ini from the working directory, if there is one.
void ReadSettings();
// Same, from any file (tests use it with a temporary file).
void ReadSettingsFile(const std::string& path);
// The settings in a text as the file holds them.
void ReadSettingsText(std::string text);

// The largest power of two from 16 up that is not above n (n within 16..8192).
int32_t HashSizeFor(int32_t n);
// The decimal integer value of the whole text, or 0 when it is not one (or out of 32-bit range).
int32_t IntegerValue(const std::string& text);
