#pragma once
// Time to a window's limit from two successive readings, whether that
// estimate is worth showing, and the two times printed beside a window: a
// compact duration ("2h 15m") and the reset's clock text.
//
// Usage values are fractions of the limit (0.42 = 42 % used); durations are
// seconds. Pure; callable from any thread.

#include <cstdint>
#include <optional>
#include <string>

#include <QLocale>
#include <QTimeZone>

#include <vector>

#include "shared/analytics/WindowBurnRate.h"
#include "shared/model/JsonCoding.h"

namespace corvane::WindowForecast {

inline constexpr double minimumSampleSeconds = 900;
inline constexpr double maximumSampleSeconds = 21600;
inline constexpr double minimumCurrentPercent = 0.5;
inline constexpr double minimumDelta = 0.005;
inline constexpr double maximumMeaningfulPercentPerHour = 120;
// Surfaces show no estimate further away than six hours.
inline constexpr double displayHorizonSeconds = 21600;

// Seconds until 100 % at the speed seen between the readings; none unless
// they lie 900…21600 s apart, at least half the limit is used, the window is
// not full, the rise is at least 0.5 points and at most 120 points an hour.
std::optional<std::int64_t> etaSeconds(double currentPercent, double previousPercent, double elapsedSeconds);

// The earlier reading an estimate is made from: the newest of the window's
// recorded readings that lies 900…21600 s before `now`. Whatever the refresh
// cadence, the readings in between only bring a newer one within reach.
std::optional<WindowBurnRate::Sample> spacedReading(const std::vector<WindowBurnRate::Sample>& samples, Date now);

// The estimate when it is at least 1 s, within the horizon, and the window
// would hit its limit strictly before its reset; else none.
std::optional<std::int64_t> visibleEtaSeconds(std::optional<std::int64_t> eta, std::optional<Date> resetAt, Date now,
                                              double horizonSeconds);

// resetMomentText: "14:05" today, "Tue 14:05" within six days, "Tue 13 Jan 14:05" further.
std::string resetClockText(Date resetAt, Date now, const QLocale& locale, const QTimeZone& timeZone);

// Minutes rounded up, at least 1: "59m", "2h 15m", "3d 4h" (no minutes past a day).
std::string compactDuration(std::int64_t seconds);

}  // namespace corvane::WindowForecast
