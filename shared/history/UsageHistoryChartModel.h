#pragma once
// What the history screen draws and describes: the document's samples turned
// into series of one provider window each, cut into segments at window
// resets, with the markers between them, the figures of the current segment
// and a run-out forecast. Plain values; shares are basis points (10,000 =
// 100 %), durations seconds.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shared/analytics/WindowBurnRate.h"
#include "shared/history/UsageHistoryDocument.h"

namespace corvane {

// Seconds since 1970 as the shortest decimal that reads back to the same
// double, in plain notation, a whole number keeping ".0" (10 s → "10.0").
std::string usageHistoryTimeText(Date date);

struct UsageHistoryPoint {
    Date observedAt{};
    std::int64_t usedBasisPoints = 0;
    std::int64_t segment = 0;

    // "2-10.0": segment, hyphen, time text.
    std::string id() const;
    double usedPercentPoints() const { return static_cast<double>(usedBasisPoints) / 100.0; }
    bool operator==(const UsageHistoryPoint&) const = default;
};

struct UsageHistorySegment {
    std::int64_t segment = 0;
    std::vector<UsageHistoryPoint> points;
    bool operator==(const UsageHistorySegment&) const = default;
};

// One continuous line of a chart; a segment splits at long gaps.
struct UsageHistoryChartRun {
    std::int64_t id = 0;  // position among the chart's runs, from 0
    std::int64_t segment = 0;
    std::vector<UsageHistoryPoint> points;
    bool operator==(const UsageHistoryChartRun&) const = default;
};

struct UsageHistoryResetMarker {
    Date at{};
    std::int64_t fromSegment = 0;
    std::int64_t toSegment = 0;

    // "boundary-10.0".
    std::string id() const;
    bool operator==(const UsageHistoryResetMarker&) const = default;
};

struct UsageHistoryForecast {
    bool estimated = true;
    std::optional<WindowBurnRate::Verdict> verdict;
    std::int64_t sampleCount = 0;
    std::optional<double> burnRatePercentPerHour;
    std::optional<double> runway;  // seconds
    std::optional<Date> projectedExhaustionAt;
    std::optional<Date> windowResetAt;  // when the window resets, from its latest reading
    // The same as the burn rate every other surface shows for the window.
    WindowBurnRate::Result burnRate() const {
        return {burnRatePercentPerHour, runway, projectedExhaustionAt, verdict, windowResetAt};
    }
    bool operator==(const UsageHistoryForecast&) const = default;
};

struct UsageHistorySeries {
    std::string seriesID;
    std::string displayName;
    std::string providerSlug;
    std::string windowKey;
    std::optional<std::int64_t> durationSeconds;
    UsageHistorySampleOrigin origin = UsageHistorySampleOrigin::carrier;
    std::vector<UsageHistorySegment> segments;
    std::vector<UsageHistoryResetMarker> resetMarkers;
    std::optional<std::int64_t> latestUsedBasisPoints;
    std::optional<std::int64_t> deltaBasisPoints;
    std::optional<std::int64_t> minUsedBasisPoints;
    std::optional<std::int64_t> maxUsedBasisPoints;
    std::optional<Date> latestObservedAt;
    std::int64_t sampleCount = 0;
    std::optional<UsageHistoryForecast> forecast;
    // The change counts from the first reading after a reset in the range
    // (it never spans a reset).
    bool deltaSinceReset = false;

    // Every segment's points, segment after segment.
    std::vector<UsageHistoryPoint> points() const;
    bool operator==(const UsageHistorySeries&) const = default;
};

struct UsageHistorySummary {
    std::int64_t schemaVersion = 1;
    std::int64_t capturedDays = 0;
    std::int64_t coverageWindowDays = 30;
    std::optional<double> dataAge;  // seconds since the newest sample
    std::int64_t sampleCount = 0;
    bool migratedLocalHistory = false;
    std::vector<UsageHistorySeries> series;

    std::int64_t seriesCount() const { return static_cast<std::int64_t>(series.size()); }
    // Exact slug match, in order.
    std::vector<UsageHistorySeries> seriesForProvider(const std::string& slug) const;
    bool operator==(const UsageHistorySummary&) const = default;
};

enum class UsageHistoryUnavailableKind { futureSchema, unreadable };
const char* rawValue(UsageHistoryUnavailableKind kind);
std::optional<UsageHistoryUnavailableKind> usageHistoryUnavailableKind(std::string_view raw);

// What the history screen can show: a summary, or why there is none.
class UsageHistoryScreenState {
public:
    static UsageHistoryScreenState available(UsageHistorySummary summary) { return {std::move(summary)}; }
    static UsageHistoryScreenState unavailable(UsageHistoryUnavailableKind kind) { return {kind}; }

    bool isAvailable() const { return std::holds_alternative<UsageHistorySummary>(value_); }
    const UsageHistorySummary& summary() const { return std::get<UsageHistorySummary>(value_); }
    UsageHistorySummary& summary() { return std::get<UsageHistorySummary>(value_); }
    UsageHistoryUnavailableKind kind() const { return std::get<UsageHistoryUnavailableKind>(value_); }

    bool operator==(const UsageHistoryScreenState&) const = default;

private:
    UsageHistoryScreenState(std::variant<UsageHistorySummary, UsageHistoryUnavailableKind> value)
        : value_(std::move(value)) {}
    std::variant<UsageHistorySummary, UsageHistoryUnavailableKind> value_;
};

}  // namespace corvane
