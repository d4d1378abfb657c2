// main() of every test executable: gives the process isolated storage first.
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    try {
        corvane::testing::prepareTestProcessEnvironment();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot prepare isolated test storage: %s\n", error.what());
        return 2;
    }
    const int result = RUN_ALL_TESTS();
    corvane::testing::finishTestProcess(result == 0);
    return result;
}
