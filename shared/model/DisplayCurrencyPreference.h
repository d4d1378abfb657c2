#pragma once
// Reads the stored display-currency preference from the standard defaults suite.

#include <optional>
#include <string>

namespace corvane {
std::optional<std::string> readDisplayCurrencyPreference();
}  // namespace corvane
