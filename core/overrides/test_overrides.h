#pragma once

#include <optional>
#include <string>

namespace corvane_core {

// Settings that only the test suite may change (provider base addresses, an
// extra trusted CA). The library the programs load is linked with a variant
// that always answers nothing; the test variant reads the environment.
std::optional<std::string> test_override(const char* name);

}  // namespace corvane_core
