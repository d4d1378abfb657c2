#pragma once
// How fast one usage window's limit is being used up, how long it lasts at
// that speed, when it runs out, and whether that happens before the reset.
// Inputs are the window's current fraction, reset time, length and its
// recent samples from the hourly usage store.
//
// Usage values are fractions of the limit (0.42 = 42 % used); rates are
// percentage points of the limit per hour; durations are seconds. Pure
// apart from samples(), which reads the store; callable from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/model/JsonCoding.h"
#include "shared/model/UsageTypes.h"

namespace corvane {

class HourlyUsageStore;

namespace WindowBurnRate {

struct Sample {
    Date timestamp{};
    double percent = 0;
    bool operator==(const Sample&) const = default;
};

enum class Verdict { comfortable, tight, willExhaustEarly, idle };

inline constexpr double recentTrendMaximumAge = 21600;
inline constexpr double minimumTrendSeconds = 300;
inline constexpr double minimumAverageSeconds = 300;
inline constexpr double minimumMeaningfulDelta = 0.0005;
inline constexpr double maximumMeaningfulRatePercentPerHour = 200;
inline constexpr double idleRateThresholdPercentPerHour = 0.1;
inline constexpr double tightWindowFraction = 0.1;

struct Result {
    std::optional<double> burnRatePercentPerHour;
    std::optional<double> runway;  // seconds until 100 %
    std::optional<Date> projectedExhaustionAt;
    std::optional<Verdict> verdict;
    std::optional<Date> resetAt;  // the input's

    bool hasMeaningfulRate() const {
        return burnRatePercentPerHour && *burnRatePercentPerHour > idleRateThresholdPercentPerHour;
    }
    // One English line: "12%/h · ~3h 20m left · out 15:40 (1h 20m early)",
    // "12%/h · lasts until the reset · comfortable" (the projection reaches
    // past the reset), "limit reached", "idle - no meaningful burn", "Burn
    // rate unavailable". The fields decide it; `now` only counts down what
    // is left until the projected moment (a rate of the last reading still
    // runs out at the same time) and chooses how that moment is written
    // (resetMomentText).
    std::string displayText(Date now) const;

    bool operator==(const Result&) const = default;
};

// The recent trend when there is one, else the average since the window
// began; runway, exhaustion time and verdict from it.
Result evaluate(std::optional<double> currentPercent, std::optional<Date> resetAt,
                std::optional<double> limitWindowSeconds, const std::vector<Sample>& samples, Date now);

// A window's burn rate as every surface shows it: as of the window's latest
// reading (`state.lastReadAt`), from the samples recorded before it, so that
// it stays as it is while the clock moves on and changes only with the next
// reading. The length is the one the provider states, else the one the label
// suggests; `currentPercent` is the window's figure (none: no rate).
Result ofReading(HourlyUsageStore& store, const std::string& providerSlug, const std::string& label,
                 const UsageState& state, std::optional<double> currentPercent);

// Rate from one sample to a later one; none for a gap under 300 s, a drop
// (a reset in between) or a rate above 200 %/h; 0 for a change too small to count.
std::optional<double> riseRate(const Sample& from, const Sample& to);

// Rate between the newest stored sample and (now, current); none for a gap
// outside 300…21600 s, a drop (a reset in between) or a rate above 200 %/h.
std::optional<double> recentTrendRate(const std::vector<Sample>& samples, double currentPercent, Date now);

// None without a reset; comfortable once the reset has passed; will exhaust
// early when the runway ends before the reset; tight within 10 % of the time
// to reset beyond it.
std::optional<Verdict> verdict(double runwaySeconds, std::optional<Date> resetAt, Date now);

// The window's last six hours from the store: the series recorded under the
// window's key (its own key, else slug|kind), else the first whose label
// folds to the same text regardless of case and accents; empty otherwise.
std::vector<Sample> samples(HourlyUsageStore& store, const std::string& providerSlug, const std::string& windowLabel,
                            const std::optional<std::string>& windowKey,
                            std::optional<std::int64_t> limitWindowSeconds, Date now);

}  // namespace WindowBurnRate
}  // namespace corvane
