/*
 * Both directions forward to the corvane_json wire date routines; no date rule is kept here.
 */
#include "core/hostsync/dates.h"

namespace corvane_hostsync::dates {

std::string to_wire_string(Instant instant) { return corvane_json::format_wire_date(instant); }

corvane_json::Result<Instant> parse_wire_string(std::string_view text) { return corvane_json::parse_wire_date(text); }

}  // namespace corvane_hostsync::dates
