// The tools' one option reader: every value is what its option takes, or the command fails with exit code 1
// and a message that names the option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/DataExport.h"
#include "tools/DataGen.h"
#include "tools/Label.h"
#include "tools/PgnData.h"
#include "tools/Rescore.h"
#include "tools/ToolOptions.h"
#include "tools/Train.h"
#include "tools/Tuner.h"

namespace {

// The returned pointers point into the strings of args, so args must outlive the result and stay
// unchanged while it is in use; adding to it could move the strings. The reference is non-const
// because the pointers are to writable characters. No null pointer is added at the end, so callers
// pass the vector's size as the count.
std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return argv;
}

}  // namespace

TEST(ToolOptions, ValuesAreWhatTheOptionTakes) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
    };
    // In the accepted row "a" and "b" stand among the options, and since --quiet takes no value,
    // "b" after it must land in rest beside "a". Each refused row starts with the option at fault,
    // which the check of the message relies on.
    const Case cases[] = {
        {{"--count", "12", "--rate", "0.5", "--mode", "fast", "a", "--quiet", "b"}, true},
        {{"--count", "x"}, false},     // a word for a count
        {{"--count", "1.5"}, false},   // a fraction for a count
        {{"--count", "-3"}, false},    // a sign
        {{"--count", "101"}, false},   // beyond the range
        {{"--count", " 7"}, false},    // a space before the digits
        {{"--count", ""}, false},      // nothing
        {{"--rate", "2"}, false},      // a number out of range
        {{"--rate", "0.5x"}, false},   // something after the number
        {{"--rate", "nan"}, false},    // not a finite number
        {{"--mode", "slow"}, false},   // a choice not offered
        {{"--count"}, false},          // no value
        {{"--colour", "red"}, false},  // no such option
    };
    for (const Case& c : cases) {
        // count, rate and quiet start at values other than the 12, 0.5 and true expected below, so
        // a reader that accepted the line without storing them would fail.
        int count = 1;
        double rate = 0.1;
        std::string mode = "fast";
        bool quiet = false;
        std::vector<std::string> rest;
        std::vector<std::string> args = c.args;
        // The program and tool names take the first two places, as on a real command line, so the
        // case's own arguments start at index 2.
        args.insert(args.begin(), {"torvex", "tool"});
        std::vector<char*> argv = Argv(args);
        testing::internal::CaptureStderr();
        const bool read = TToolOptions("tool")
                              .Whole("--count", count, 0, 100)
                              .Real("--rate", rate, 0, 1)
                              .Choice("--mode", mode, {"fast", "exact"})
                              .Flag("--quiet", quiet)
                              .Rest(rest)
                              .Parse(static_cast<int>(argv.size()), argv.data());
        const std::string message = testing::internal::GetCapturedStderr();
        // The row with "--count" alone has no second argument to print, hence the size test.
        EXPECT_EQ(read, c.accepted) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
        if (c.accepted) {
            EXPECT_EQ(count, 12);
            EXPECT_EQ(rate, 0.5);
            EXPECT_TRUE(quiet);
            EXPECT_EQ(rest, (std::vector<std::string>{"a", "b"}));
        } else {
            EXPECT_NE(message.find(c.args[0]), std::string::npos) << message;  // the option is named
        }
    }
}

TEST(ToolOptions, EveryToolRefusesABadValueWithExitCodeOne) {
    struct Case {
        int (*tool)(int, char**);
        std::vector<std::string> args;
        // Kept apart because args starts with the tool's name here, not with the option at fault.
        const char* option;
    };
    const Case cases[] = {
        {RunLabel, {"label", "--out", "x.bin", "--plies", "x", "d.bin"}, "--plies"},
        {RunLabel, {"label", "--out", "x.bin", "--seed", "abc", "d.bin"}, "--seed"},
        {RunTrain, {"train", "--out", "x.bin", "--epochs", "1.5", "d.bin"}, "--epochs"},
        {RunTune, {"tune", "--data", "d.bin", "--out", "x.txt", "--epochs", "many"}, "--epochs"},
        {RunDataGen, {"datagen", "--workers", "2.5"}, "--workers"},
        {RunRescore, {"rescore", "--out", "dir", "--nodes", "1e4", "d.bin"}, "--nodes"},
        {RunExport, {"export", "--out", "x.txt", "--limit", "3", "d.bin"}, "--limit"},
        {RunPgnToData, {"pgn2data", "--out", "x.bin", "--eval", "both", "g.pgn"}, "--eval"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // Only the program name is added, giving for example "torvex label --out ...", since each
        // row already holds its tool's name.
        args.insert(args.begin(), "torvex");
        std::vector<char*> argv = Argv(args);
        testing::internal::CaptureStderr();
        const int status = c.tool(static_cast<int>(argv.size()), argv.data());
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1) << c.args[0] << " " << c.option;
        // Exit code 1 alone could come from another failure, such as an unreadable input file; the
        // option's name in the message ties it to the bad value.
        EXPECT_NE(message.find(c.option), std::string::npos) << message;
    }
}
