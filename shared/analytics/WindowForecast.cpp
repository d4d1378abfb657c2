/*
 * Estimates when a window hits its limit from two readings, decides whether the estimate may be
 * shown, and words the two times beside it. spacedReading applies the same 900…21600 s bounds that
 * etaSeconds tests, so a reading it picks passes the gap test when the elapsed time is measured to
 * the same `now`. visibleEtaSeconds then drops estimates too far off or not before the reset. No
 * state is kept between calls.
 */
#include "shared/analytics/WindowForecast.h"

#include <chrono>
#include <cmath>

#include "shared/kit/WidgetTexts.h"

namespace corvane::WindowForecast {

std::optional<std::int64_t> etaSeconds(double currentPercent, double previousPercent, double elapsedSeconds) {
    const double c = currentPercent;
    // Written so that NaN fails every test.
    if (!(elapsedSeconds >= minimumSampleSeconds && elapsedSeconds <= maximumSampleSeconds)) return std::nullopt;
    if (!(c >= minimumCurrentPercent && c < 1)) return std::nullopt;
    // Clamped to 0…1; a NaN fails both comparisons and becomes 0.
    const double previous = previousPercent > 1 ? 1 : (previousPercent > 0 ? previousPercent : 0);
    const double rise = c - previous;
    if (!(rise >= minimumDelta)) return std::nullopt;
    const double speed = rise / elapsedSeconds;
    if (!(speed > 0 && speed * 3600 * 100 <= maximumMeaningfulPercentPerHour)) return std::nullopt;
    // From 0.5 to 0.6 in 1800 s is 20 points an hour, and the remaining 0.4 lasts 7200 s.
    const double estimate = (1 - c) / speed;
    if (!(estimate > 0) || !std::isfinite(estimate)) return std::nullopt;
    return std::llround(estimate);
}

std::optional<WindowBurnRate::Sample> spacedReading(const std::vector<WindowBurnRate::Sample>& samples, Date now) {
    std::optional<WindowBurnRate::Sample> newest;
    for (const auto& sample : samples) {
        const double age = std::chrono::duration<double>(now - sample.timestamp).count();
        if (!(age >= minimumSampleSeconds && age <= maximumSampleSeconds)) continue;
        // The samples may come in any order; of two with equal times the first stays.
        if (!newest || sample.timestamp > newest->timestamp) newest = sample;
    }
    return newest;
}

std::optional<std::int64_t> visibleEtaSeconds(std::optional<std::int64_t> eta, std::optional<Date> resetAt, Date now,
                                              double horizonSeconds) {
    if (!eta || *eta < 1 || !(static_cast<double>(*eta) <= horizonSeconds) || !resetAt) return std::nullopt;
    const double untilReset = std::chrono::duration<double>(*resetAt - now).count();
    if (!(untilReset > static_cast<double>(*eta))) return std::nullopt;
    return eta;
}

std::string resetClockText(Date resetAt, Date now, const QLocale& locale, const QTimeZone& timeZone) {
    return resetMomentText(resetAt, now, locale, timeZone).toStdString();
}

std::string compactDuration(std::int64_t seconds) {
    // Rounding up by remainder: 8101 s become 136 minutes, "2h 16m", and 3599 s become "1h", not
    // "60m".
    std::int64_t minutes = seconds / 60 + (seconds % 60 > 0 ? 1 : 0);
    if (minutes < 1) minutes = 1;
    if (minutes <= 59) return std::to_string(minutes) + "m";
    if (minutes < 1440) {
        const std::int64_t hours = minutes / 60, rest = minutes % 60;
        return rest == 0 ? std::to_string(hours) + "h" : std::to_string(hours) + "h " + std::to_string(rest) + "m";
    }
    // Leftover minutes are cut here, not rounded: 1441 minutes read "1d".
    const std::int64_t days = minutes / 1440, hours = (minutes / 60) % 24;
    return hours == 0 ? std::to_string(days) + "d" : std::to_string(days) + "d " + std::to_string(hours) + "h";
}

}  // namespace corvane::WindowForecast
