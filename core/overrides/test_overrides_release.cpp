#include "core/overrides/test_overrides.h"

namespace corvane_core {

std::optional<std::string> test_override(const char*) { return std::nullopt; }

}  // namespace corvane_core
