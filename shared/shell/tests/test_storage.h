#pragma once
#include <string>

namespace corvane::shell_test {
// Points CORVANE_TEST_ROOT at a fresh temporary folder (once per process)
// before the storage context is first used; returns the root.
std::string useIsolatedStorage();
}  // namespace corvane::shell_test
