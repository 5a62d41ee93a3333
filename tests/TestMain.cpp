/*
 * Runs the registered tests after filling the engine's tables once.
 */
#include <gtest/gtest.h>

#include "TestSetup.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    InitEngineForTests();
    return RUN_ALL_TESTS();
}
