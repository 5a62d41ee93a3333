// The settings file reader and the banner, in process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "SavedSettings.h"
#include "frontend/UnitOutput.h"

namespace {

// Feeds one-line settings files to the reader and compares the global settings with expected
// values, then checks the rounding of hash sizes and the form of the banner. ReadIni writes the
// text to a temporary file named after the process id, reads it and deletes it. The settings
// belong to the whole process, so tests that call the reader hold a TSavedSettings, which puts the
// old values back.
void ReadIni(const std::string& text) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("torvex-ini-" + std::to_string(getpid()))).string();
    // The unnamed stream closes at the end of the statement, so the text is on file before it is
    // read.
    std::ofstream(path) << text;
    ReadSettingsFile(path);
    std::filesystem::remove(path);
}

}  // namespace

TEST(Settings, EveryKeyWithItsRange) {
    struct Case {
        const char* line;
        int32_t* setting;
        int32_t expected;  // the value after reading, starting from the defaults
    };
    // A value out of range keeps the default, while one that is no number counts as 0 and then
    // meets the range check. So "256 # ms" sets MOVE_OVERHEAD to 0, but "256 # big" leaves
    // HASH_SIZE at 128, as 0 is below its minimum of 16.
    const Case cases[] = {
        {"HASH_SIZE=100", &HASH_SIZE, 64},
        {"HASH_SIZE=8192", &HASH_SIZE, 8192},
        {"HASH_SIZE=16", &HASH_SIZE, 16},
        {"HASH_SIZE=8193", &HASH_SIZE, 128},
        {"HASH_SIZE=15", &HASH_SIZE, 128},
        {"HASH_SIZE=256 # big", &HASH_SIZE, 128},
        {"  # HASH_SIZE=256", &HASH_SIZE, 128},
        {"MOVE_OVERHEAD=256 # ms", &MOVE_OVERHEAD, 0},
        {"MOVE_OVERHEAD=1000", &MOVE_OVERHEAD, 1000},
        {"MOVE_OVERHEAD=99999999999", &MOVE_OVERHEAD, 1},  // out of range, not a non-number
        {"MOVE_OVERHEAD=-99999999999", &MOVE_OVERHEAD, 1},
        {"MOVE_OVERHEAD=12abc", &MOVE_OVERHEAD, 0},
        {"DEFAULT_MOVE_TIME=3600", &DEFAULT_MOVE_TIME, 3600},
        {"DEFAULT_MOVE_TIME=3601", &DEFAULT_MOVE_TIME, 5},
        {"default_move_time = 0", &DEFAULT_MOVE_TIME, 0},
        {"MIN_TIME_TO_SHOW_STATS=3600000", &MIN_TIME_TO_SHOW_STATS, 3600000},
        {"MIN_TIME_TO_SHOW_STATS=-1", &MIN_TIME_TO_SHOW_STATS, 500},
        {"MIN_TIME_TO_SHOW_MOVE_STATS=0", &MIN_TIME_TO_SHOW_MOVE_STATS, 0},
        {"MIN_TIME_TO_SHOW_MOVE_STATS=3600001", &MIN_TIME_TO_SHOW_MOVE_STATS, 5000},
        {"TESTSUITE_ITERATIONS=0", &TESTSUITE_ITERATIONS, 3},
        {"TESTSUITE_ITERATIONS=10", &TESTSUITE_ITERATIONS, 10},
        {"TESTSUITE_ITERATIONS=11", &TESTSUITE_ITERATIONS, 3},
        {"testsuite_iterations=+7", &TESTSUITE_ITERATIONS, 7},
        {"MOVE_OVERHEAD=+-5", &MOVE_OVERHEAD, 0},  // no number: 0, not -5 (which is out of range)
    };
    for (const Case& c : cases) {
        TSavedSettings saved;
        // The defaults are set by hand, so a refused line shows as an unchanged known value
        // whatever was in force before.
        HASH_SIZE = 128;
        MOVE_OVERHEAD = 1;
        DEFAULT_MOVE_TIME = 5;
        MIN_TIME_TO_SHOW_STATS = 500;
        MIN_TIME_TO_SHOW_MOVE_STATS = 5000;
        TESTSUITE_ITERATIONS = 3;
        ReadIni(std::string(c.line) + "\n");
        EXPECT_EQ(*c.setting, c.expected) << c.line;
    }
}

TEST(Settings, MissingFileKeepsEverything) {
    TSavedSettings saved;
    const int32_t hash = HASH_SIZE, overhead = MOVE_OVERHEAD;
    ReadSettingsFile("/nonexistent/Torvex.ini");
    EXPECT_EQ(HASH_SIZE, hash);
    EXPECT_EQ(MOVE_OVERHEAD, overhead);
}

TEST(Settings, HashSizeIsTheLargestPowerOfTwoNotAbove) {
    // Pairs of size asked for and size given: 31 falls to 16, while 32 stays.
    const int32_t cases[][2] = {{16, 16},    {17, 16},     {31, 16},     {32, 32},    {100, 64},
                                {1000, 512}, {4097, 4096}, {8191, 4096}, {8192, 8192}};
    for (const auto& c : cases) EXPECT_EQ(HashSizeFor(c[0]), c[1]) << c[0];
}

TEST(Startup, BannerHasTheBuildTimeWithTwoDigitFields) {
    const std::string banner = BannerText();
    // regex_match needs the whole banner to fit, so a month written 7 instead of 07 fails, as does
    // any text after the seconds.
    EXPECT_TRUE(std::regex_match(
        banner, std::regex("Torvex dev_20251228a compiled at 20[0-9]{2}(0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01]) "
                           "([01][0-9]|2[0-3])[0-5][0-9][0-5][0-9]")))
        << banner;
}
