#pragma once
// How many times slower this build runs than a plain one, for a test's own
// time limits: they grow as the build's test limits do (CMake gives a
// sanitizer build's tests twice the time, a thread-sanitizer build's four
// times). Header only.
#include <chrono>

namespace corvane::testing {

inline constexpr int kBuildSlowdown =
#if defined(__SANITIZE_THREAD__)
    4;
#elif defined(__SANITIZE_ADDRESS__)
    2;
#else
    1;
#endif

// `plain`, as long as this build needs for it.
template <class Rep, class Period>
constexpr std::chrono::milliseconds forThisBuild(std::chrono::duration<Rep, Period> plain) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(plain) * kBuildSlowdown;
}

}  // namespace corvane::testing
