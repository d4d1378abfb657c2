#pragma once
// Wire date text of the desktop state: RFC 3339 in UTC at whole seconds with
// "Z" (2026-04-01T09:30:05Z). The same form the application writes.
#include <string>
#include <string_view>

#include "core/models/json/json_dates.h"
#include "core/models/json/json_error.h"

namespace corvane_hostsync::dates {

using Instant = corvane_json::Instant;

// Sub-second part truncated, never rounded. Cannot fail.
std::string to_wire_string(Instant instant);

// Strict RFC 3339 with seconds and an offset ("Z", "z" or +hh:mm; "T", "t" or a
// space between date and time); the result is the UTC instant, fraction kept.
corvane_json::Result<Instant> parse_wire_string(std::string_view text);

}  // namespace corvane_hostsync::dates
