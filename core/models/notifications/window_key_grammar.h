#pragma once
// The mobile snapshot's window-key grammar and its lenient parser, as the
// event-key rules need them. Kept here until the mobile-snapshot model's own
// key type exists in the core; it then replaces this header.

#include <optional>
#include <string>
#include <string_view>

namespace corvane_notifications::detail {

// 1-40 bytes of a-z, 0-9 and "_", no empty part between underscores, and one
// of the exact keys or a "five_hour_", "seven_day_", "daily_", "monthly_",
// "weekly_" prefixed key.
bool is_mobile_window_key(std::string_view text);

// The lenient producer-side parse: three aliases, then every "-" becomes "_",
// then the grammar. The normalised key, or nothing.
std::optional<std::string> parse_mobile_window_key(std::string_view text);

}  // namespace corvane_notifications::detail
