#pragma once
// The usage history cut for the statistics charts: hourly window points split
// at resets and thinned to a point budget, and recorded days grouped into at
// most a fixed number of equal buckets.

#include <optional>
#include <string>
#include <vector>

#include <QTimeZone>

#include "shared/history/HourlyUsageStore.h"
#include "shared/history/UsageHistoryStore.h"

namespace corvane {

struct CorvaneStatsHourlySegment {
    using Point = HourlyUsageStore::Point;

    std::string windowKey;
    std::string label;
    int segmentIndex = 0;
    std::vector<Point> points;  // ascending, never empty

    std::string id() const { return windowKey + "#" + std::to_string(segmentIndex); }
    bool operator==(const CorvaneStatsHourlySegment&) const = default;

    // Runs of points cut wherever the percent falls by at least the threshold.
    static std::vector<std::vector<Point>> splitAtDrops(std::vector<Point> points, double dropThreshold);
    static std::vector<CorvaneStatsHourlySegment> makeSegments(const std::vector<HourlyUsageStore::WindowSeries>& series,
                                                               int maxPoints, double dropThreshold);
};

struct CorvaneStatsDailyBucket {
    Date startDate{};
    Date endDate{};
    double peakPercent = 0;
    std::optional<double> spendUSD;
    std::string label;

    std::string id() const;
    bool operator==(const CorvaneStatsDailyBucket&) const = default;

    // The start of the day "yyyy-MM-dd" in `zone`; none for other shapes.
    static std::optional<Date> dayDate(const std::string& day, const QTimeZone& zone);
    static std::vector<CorvaneStatsDailyBucket> makeBuckets(const std::vector<UsageHistoryStore::ProviderDayPoint>& days,
                                                            const QTimeZone& zone, int maxBucketCount);
    // "MM.dd", or "MM.dd-MM.dd" when the two differ.
    static std::string makeLabel(Date from, Date to, const QTimeZone& zone);
};

}  // namespace corvane
