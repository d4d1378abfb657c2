#pragma once
// How much longer a test's waits are in this build: ctest tells every test
// (CORVANE_TEST_TIME_SCALE, see cmake/CorvaneTesting.cmake); run by hand, an
// instrumented build still knows it is slower. A limit written for the plain
// build goes through scaled(). Header only.

#include <chrono>
#include <cstdlib>

namespace corvane::testing {

inline int timeScale() {
    static const int scale = [] {
        if (const char* text = std::getenv("CORVANE_TEST_TIME_SCALE")) {
            const int given = std::atoi(text);
            if (given >= 1) return given;
        }
#if defined(__SANITIZE_THREAD__)
        return 4;
#elif defined(__SANITIZE_ADDRESS__)
        return 2;
#else
        return 1;
#endif
    }();
    return scale;
}

template <class Rep, class Period>
std::chrono::milliseconds scaled(std::chrono::duration<Rep, Period> limit) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(limit) * timeScale();
}

}  // namespace corvane::testing
