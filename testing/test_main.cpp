// main() of every test executable: gives the process isolated storage first.
#include "platform/base/background_work.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

// --corvane-test-locale=NAME: the process runs as if started with LANG and
// LC_ALL set to NAME (the second registration in cmake/CorvaneTesting.cmake
// passes pl_PL.UTF-8); the argument is taken out before GoogleTest reads the
// rest. LANGUAGE goes, so Qt's interface language follows the locale too.
void takeLocaleArgument(int& argc, char** argv) {
    static constexpr std::string_view flag = "--corvane-test-locale=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.substr(0, flag.size()) == flag) {
            const std::string name(argument.substr(flag.size()));
            ::setenv("LANG", name.c_str(), 1);
            ::setenv("LC_ALL", name.c_str(), 1);
            ::unsetenv("LANGUAGE");
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    takeLocaleArgument(argc, argv);
    // The C library follows the environment's locale from the start, as an
    // application object makes it do, also for cases that never create one.
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    try {
        corvane::testing::prepareTestProcessEnvironment();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot prepare isolated test storage: %s\n", error.what());
        return 2;
    }
    // Appended after the printer, so a case's storage is in place before its
    // set-up and a failure is named before its storage is.
    ::testing::UnitTest::GetInstance()->listeners().Append(new corvane::testing::FreshCaseStorage);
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
