// UTC calendar days for the connectors.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include <date/date.h>

namespace corvane_connectors {

inline date::year_month_day utc_today() {
    return date::year_month_day{date::floor<date::days>(std::chrono::system_clock::now())};
}

// The day before; the day itself when there is none.
inline date::year_month_day day_before(date::year_month_day day) {
    const date::sys_days d{day};
    if (d == date::sys_days{date::year::min() / date::January / 1}) return day;
    return date::year_month_day{d - date::days{1}};
}

// The UTC day of a UNIX time, rounding towards minus infinity; none when the
// day cannot be represented as a calendar date.
inline std::optional<date::year_month_day> utc_day_of_unix_seconds(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    if (seconds % 86400 != 0 && seconds < 0) --days;
    const auto lowest = date::sys_days{date::year::min() / date::January / 1}.time_since_epoch().count();
    const auto highest = date::sys_days{date::year::max() / date::December / 31}.time_since_epoch().count();
    if (days < lowest || days > highest) return std::nullopt;
    return date::year_month_day{date::sys_days{date::days{static_cast<int>(days)}}};
}

}  // namespace corvane_connectors
