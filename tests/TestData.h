// The tests' data files, kept in tests/data inside the project.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

inline std::string TestDataPath(const std::string& name) { return std::string(TORVEX_DATA_DIR) + "/" + name; }

// Opens a data file; one that cannot be opened fails the calling test with its path.
inline std::ifstream OpenTestData(const std::string& name) {
    const std::string path = TestDataPath(name);
    std::ifstream in(path);
    if (!in) ADD_FAILURE() << "cannot open test data file " << path;
    return in;
}
