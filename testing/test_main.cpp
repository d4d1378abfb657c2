// main() of every test executable: gives the process isolated storage first.
#include "platform/base/background_work.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    // Background work the tests started ends before their storage goes, and
    // none of it runs on while static objects are destroyed.
    const auto finish = corvane::platform::finishProcessBackgroundWork(std::chrono::steady_clock::now() +
                                                                       std::chrono::seconds(10));
    if (!finish.clean()) {
        for (const auto& work : finish.abandoned) std::fprintf(stderr, "background work outlived the tests: %s\n", work.c_str());
        std::fflush(nullptr);
        std::_Exit(result == 0 ? 1 : result);
    }
    corvane::testing::finishTestProcess(result == 0);
    return result;
}
