#include "frontend/Settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Global_Functions.h"
#include "frontend/Text.h"
#include "platform/Console.h"

int32_t HASH_SIZE = 128;
// MOVE_OVERHEAD (default 1) is defined with the time allotment that reserves it.
int32_t DEFAULT_MOVE_TIME = 5;
int32_t MIN_TIME_TO_SHOW_STATS = 500;
int32_t MIN_TIME_TO_SHOW_MOVE_STATS = 5000;
int32_t TESTSUITE_ITERATIONS = 3;

namespace {

// The most of the settings file that is read; a real one has a few dozen bytes.
constexpr size_t MAX_SETTINGS_BYTES = 64 * 1024;

bool InRange(int32_t n, int32_t low, int32_t high) { return n >= low && n <= high; }

void ApplySetting(const std::string& key, int32_t n) {
    if (key == "HASH_SIZE") {
        if (InRange(n, 16, 8192)) HASH_SIZE = HashSizeFor(n);
    } else if (key == "MOVE_OVERHEAD") {
        if (InRange(n, 0, 1000)) MOVE_OVERHEAD = n;
    } else if (key == "DEFAULT_MOVE_TIME") {
        if (InRange(n, 0, 3600)) DEFAULT_MOVE_TIME = n;
    } else if (key == "MIN_TIME_TO_SHOW_STATS") {
        if (InRange(n, 0, 3600000)) MIN_TIME_TO_SHOW_STATS = n;
    } else if (key == "MIN_TIME_TO_SHOW_MOVE_STATS") {
        if (InRange(n, 0, 3600000)) MIN_TIME_TO_SHOW_MOVE_STATS = n;
    } else if (key == "TESTSUITE_ITERATIONS") {
        if (InRange(n, 1, 10)) TESTSUITE_ITERATIONS = n;
    }
}

}  // namespace

int32_t HashSizeFor(int32_t n) {
    int32_t size = 16;
    while (size <= n && size <= 8192) size *= 2;
    return size / 2;
}

int32_t IntegerValue(const std::string& text) {
    int32_t value = 0;
    return ParseInteger(text, value) ? value : 0;
}

void ReadSettingsFile(const std::string& path) {
    // Only a regular file is read, and only its start: a FIFO would block start-up, a device never end.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return;
    if (!std::filesystem::is_regular_file(status)) {
        WriteLine(Printable("info string " + path + " is not a regular file and is not read"));
        return;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) return;
    std::string text(MAX_SETTINGS_BYTES, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() == MAX_SETTINGS_BYTES && file.peek() != std::char_traits<char>::eof())
        WriteLine(Printable("info string only the first " + std::to_string(MAX_SETTINGS_BYTES) + " bytes of " + path +
                            " are read"));
    ReadSettingsText(text);
}

void ReadSettingsText(std::string text) {
    // An editor's byte-order mark is no part of the first key.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    std::istringstream lines(text);
    std::string raw;
    while (std::getline(lines, raw)) {
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        std::string key = UpperAscii(Trim(NextToken(line, '=')));
        std::string value = LowerAscii(Trim(line));
        if (value.empty()) WriteLine(Printable("Illegal ini null value for setting " + key));
        // A number beyond 32 bits is out of range (ignored), not a non-number (0).
        int32_t n = 0;
        if (!ParseSaturated(value, n)) n = 0;
        ApplySetting(key, n);
    }
}

void ReadSettings() { ReadSettingsFile("Torvex.ini"); }
