/*
 * Condenses usage history in two independent ways: hourly series become segments with thinned
 * points, and daily records become labelled buckets. Hourly points are sorted, cut where usage
 * falls sharply and then grouped so that each group keeps its peak. Daily records are parsed into
 * day starts in the given zone, sorted and grouped by count, each group keeping its peak and its
 * latest spend figure. Sorting is done on copies, so the caller's data keeps its order.
 */
#include "shared/detail/StatsSeries.h"

#include <algorithm>
#include <cmath>
#include <charconv>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace corvane {

namespace {
using Point = HourlyUsageStore::Point;

// Stable, so points with equal timestamps keep their input order, which matters when neighbours
// are compared for a drop.
void sortByTime(std::vector<Point>& points) {
    std::stable_sort(points.begin(), points.end(),
                     [](const Point& a, const Point& b) { return a.timestamp < b.timestamp; });
}

Date fromQt(const QDateTime& dt) { return Date(std::chrono::milliseconds(dt.toMSecsSinceEpoch())); }
// Takes the raw count of a Date as milliseconds, matching fromQt.
QDateTime toQt(Date d, const QTimeZone& zone) {
    return QDateTime::fromMSecsSinceEpoch(d.time_since_epoch().count(), zone);
}
}  // namespace

std::vector<std::vector<Point>> CorvaneStatsHourlySegment::splitAtDrops(std::vector<Point> points,
                                                                        double dropThreshold) {
    sortByTime(points);
    std::vector<std::vector<Point>> runs;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Compares direct neighbours, not the peak so far. With a threshold of 20, 80 then 55
        // starts a new run, while 80, 70, 60 stays in one. A fall equal to the threshold splits.
        // The first point opens a run, so back() below has one to use.
        if (i == 0 || points[i - 1].percent - points[i].percent >= dropThreshold) runs.emplace_back();
        runs.back().push_back(points[i]);
    }
    return runs;
}

std::vector<CorvaneStatsHourlySegment> CorvaneStatsHourlySegment::makeSegments(
    const std::vector<HourlyUsageStore::WindowSeries>& series, int maxPoints, double dropThreshold) {
    std::vector<CorvaneStatsHourlySegment> out;
    for (const auto& each : series) {
        auto runs = splitAtDrops(each.points, dropThreshold);
        if (runs.empty()) continue;
        // Runs share maxPoints evenly whatever their length, rounded up and with at least 2 each,
        // so the total can pass maxPoints: 100 over 3 runs gives 34 each, up to 102.
        double share = static_cast<double>(std::max(maxPoints, 1)) / static_cast<double>(std::max<std::size_t>(runs.size(), 1));
        std::size_t budget = std::max<std::size_t>(static_cast<std::size_t>(std::ceil(share)), 2);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            auto run = runs[i];
            sortByTime(run);
            std::vector<Point> points;
            if (run.size() <= budget) {
                points = run;
            } else {
                // Rounding the stride up keeps the groups within the budget: 100 points with a
                // budget of 34 give a stride of 3 and 34 groups, the last holding one point.
                auto stride = std::max<std::size_t>(
                    static_cast<std::size_t>(std::ceil(static_cast<double>(run.size()) / static_cast<double>(budget))), 1);
                for (std::size_t start = 0; start < run.size(); start += stride) {
                    std::size_t end = std::min(start + stride, run.size());
                    // Each group becomes its last timestamp with its highest percent. Peaks
                    // survive the thinning and the run keeps its end time, but a peak may appear
                    // slightly later than it was recorded.
                    Point p{run[end - 1].timestamp, run[start].percent};
                    for (std::size_t k = start; k < end; ++k) p.percent = std::max(p.percent, run[k].percent);
                    points.push_back(p);
                }
            }
            out.push_back({each.windowKey, each.label, static_cast<int>(i), std::move(points)});
        }
    }
    return out;
}

std::string CorvaneStatsDailyBucket::id() const {
    // Seconds since 2001-01-01 UTC, shortest round-trip text with a fraction.
    auto text = [](Date d) {
        double s = std::chrono::duration<double>(d.time_since_epoch()).count() - 978307200.0;
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, s, std::chars_format::fixed);
        std::string out(buf, res.ptr);
        // The fixed form writes whole numbers without a point, so 86400 becomes "86400.0".
        if (out.find('.') == std::string::npos) out += ".0";
        return out;
    };
    return text(startDate) + "-" + text(endDate);
}

// Pieces that are not integers are skipped, and exactly three numbers must remain, read as year,
// month and day. "2026-1-13" and "2026-01-13" give the same day; "2026-01" gives none.
std::optional<Date> CorvaneStatsDailyBucket::dayDate(const std::string& day, const QTimeZone& zone) {
    std::vector<int> numbers;
    for (const auto& piece : QString::fromStdString(day).split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        bool ok = false;
        int value = piece.toInt(&ok, 10);
        if (ok) numbers.push_back(value);
    }
    if (numbers.size() != 3) return std::nullopt;
    QDate date(numbers[0], numbers[1], numbers[2]);
    if (!date.isValid()) return std::nullopt;
    // The first moment of the date in the zone, which is later than midnight where a clock change
    // skips midnight.
    QDateTime start = date.startOfDay(zone);
    if (!start.isValid()) return std::nullopt;
    return fromQt(start);
}

// One day gives "01.13", a span "01.13-01.19".
std::string CorvaneStatsDailyBucket::makeLabel(Date from, Date to, const QTimeZone& zone) {
    auto a = toQt(from, zone).toString(QStringLiteral("MM.dd")).toStdString();
    auto b = toQt(to, zone).toString(QStringLiteral("MM.dd")).toStdString();
    return a == b ? a : a + "-" + b;
}

std::vector<CorvaneStatsDailyBucket> CorvaneStatsDailyBucket::makeBuckets(
    const std::vector<UsageHistoryStore::ProviderDayPoint>& days, const QTimeZone& zone, int maxBucketCount) {
    std::vector<std::pair<Date, const UsageHistoryStore::ProviderDayPoint*>> pairs;
    for (const auto& day : days) {
        // Days without a peak are dropped before grouping, so a bucket spans recorded days and
        // calendar gaps are not filled. The dereferences of maxPercent below depend on this check.
        if (!day.maxPercent) continue;
        auto date = dayDate(day.day, zone);
        if (!date) continue;
        pairs.emplace_back(*date, &day);
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CorvaneStatsDailyBucket> out;
    std::size_t n = pairs.size();
    if (n == 0) return out;
    // Rounded up so the bucket count stays within the maximum: 31 days with a maximum of 14 give a
    // size of 3 and 11 buckets, the last with a single day.
    auto size = std::max<std::size_t>(
        static_cast<std::size_t>(std::ceil(static_cast<double>(n) / static_cast<double>(std::max(maxBucketCount, 1)))), 1);
    for (std::size_t start = 0; start < n; start += size) {
        std::size_t end = std::min(start + size, n);
        CorvaneStatsDailyBucket bucket;
        bucket.startDate = pairs[start].first;
        bucket.endDate = pairs[end - 1].first;
        bucket.peakPercent = *pairs[start].second->maxPercent;
        for (std::size_t k = start; k < end; ++k) {
            bucket.peakPercent = std::max(bucket.peakPercent, *pairs[k].second->maxPercent);
            // Spend is not summed: the latest day in the bucket with a figure wins, and a day
            // without one leaves the earlier figure in place.
            if (pairs[k].second->spendUSD) bucket.spendUSD = pairs[k].second->spendUSD;
        }
        bucket.label = makeLabel(bucket.startDate, bucket.endDate, zone);
        out.push_back(std::move(bucket));
    }
    return out;
}

}  // namespace corvane
