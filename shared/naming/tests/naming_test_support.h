#pragma once
// Small values shared by the naming tests.

#include <optional>

namespace corvane::naming_test {

inline constexpr std::nullopt_t none = std::nullopt;

}  // namespace corvane::naming_test
