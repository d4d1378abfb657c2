#pragma once
// What the first-generation checks share: time arithmetic on dates, percent
// and text helpers, the locale and zone their texts follow, and the paired
// readings the two consumption forecasts work on.

#include "shared/model/Provider.h"
#include "shared/notifications/NotificationDispatcher.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane::NotificationDispatcher::detail {

inline double secondsSince1970(Date date) { return std::chrono::duration<double>(date.time_since_epoch()).count(); }
inline double secondsBetween(Date later, Date earlier) { return secondsSince1970(later) - secondsSince1970(earlier); }
inline Date addSeconds(Date date, double seconds) {
    return date + std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(seconds * 1000)));
}

inline std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

inline std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

inline long long wholePercent(double fraction) { return std::llround(fraction * 100); }
inline double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

inline QLocale currentLocale() { return QLocale(); }
inline QTimeZone currentZone() { return QTimeZone::systemTimeZone(); }

// ---- the consumption forecasts' readings ----

struct Reading {
    const Provider* provider;
    const std::string* window;
    const UsageState* state;
    double current;
    double previous;
    double interval;  // seconds between the two
};

inline constexpr double minimumRise = 0.005;
inline constexpr double minimumInterval = 900;
inline constexpr double maximumInterval = 21600;
inline constexpr double maximumPointsPerHour = 120;

inline bool intervalInBounds(const std::optional<double>& interval) {
    return interval && *interval >= minimumInterval && *interval <= maximumInterval;
}

// Windows of enabled subscriptions with two readings far enough apart,
// clamped: the spaced reading when there is one, else the previous percent
// over the time since the previous refresh.
inline std::vector<Reading> readings(const std::vector<Provider>& providers,
                                     const std::map<std::string, double>& previous, const SpacedReadings& spaced,
                                     std::optional<double> sincePreviousRefresh, Date now) {
    std::vector<Reading> out;
    for (const auto& provider : providers) {
        if (!provider.enabled || provider.kind != ProviderKind::subscription) continue;
        for (const auto& [window, state] : provider.windowStates) {
            if (!state.directPercent) continue;
            const auto key = previousPercentKey(provider.slug, window);
            std::optional<double> earlier, interval;
            if (const auto reading = spaced.find(key); reading != spaced.end()) {
                earlier = reading->second.percent;
                interval = secondsBetween(now, reading->second.timestamp);
            } else if (const auto before = previous.find(key); before != previous.end()) {
                earlier = before->second;
                interval = sincePreviousRefresh;
            }
            if (!earlier || !intervalInBounds(interval)) continue;
            out.push_back({&provider, &window, &state, clamp01(*state.directPercent), clamp01(*earlier), *interval});
        }
    }
    return out;
}

inline bool isPlausibleRate(double rate) { return rate * 3600 * 100 <= maximumPointsPerHour; }

}  // namespace corvane::NotificationDispatcher::detail
