#include "core/overrides/test_overrides.h"

#include <cstdlib>

namespace corvane_core {

std::optional<std::string> test_override(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace corvane_core
