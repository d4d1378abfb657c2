#pragma once
// RFC 3339 date-time texts of the core's JSON documents, on Howard Hinnant's
// date library. Instants are UTC with nanosecond resolution; no offset is kept.
//
// Two written forms:
//   format_rfc3339   usage-truth / mobile-snapshot records and canonical views:
//                    2026-04-01T08:00:00Z, .250Z, .000001Z, .000000001Z
//                    (no fraction when zero, else the fewest of 3, 6 or 9 digits).
//   format_wire_date desktop-state records (the wire date text): whole seconds,
//                    the sub-second part truncated, never rounded.
// Two readers:
//   parse_wire_date      RFC 3339 as written in the standard: date, 'T' (or 't' or
//                        a space), hh:mm:ss, optional fraction, 'Z'/'z' or +hh:mm.
//   parse_rfc3339_lenient the record readers' form: all of the above, plus a
//                        numeric offset without its colon (+0200).
// Both convert to UTC and fail with JsonErrorKind::DateFailure.

#include <chrono>
#include <string>
#include <string_view>

#include "core/models/json/json_error.h"

namespace corvane_json {

using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

std::string format_rfc3339(Instant instant);
std::string format_wire_date(Instant instant);

Result<Instant> parse_wire_date(std::string_view text);
Result<Instant> parse_rfc3339_lenient(std::string_view text);

}  // namespace corvane_json
