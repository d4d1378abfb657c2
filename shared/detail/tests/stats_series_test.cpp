/*
 * Checks how usage history is cut for the charts. Hourly points are sorted, split into runs where
 * the percent falls, and thinned to a shared point budget; recorded days are dated in a zone and
 * grouped into equal buckets. The small helpers build hourly points from bare percents and turn a
 * run back into percents, so the expectations can be written as plain lists.
 */
#include <gtest/gtest.h>

#include "shared/detail/StatsSeries.h"
#include "shared/detail/tests/detail_test_support.h"

using namespace corvane;
using namespace corvane::detail_test;
using namespace std::chrono_literals;
using Point = HourlyUsageStore::Point;

namespace {
const QTimeZone kSeriesWarsaw("Europe/Warsaw");
std::vector<Point> pointsOf(std::initializer_list<double> percents, Date start = at(2026, 3, 1)) {
    std::vector<Point> out;
    int i = 0;
    for (double p : percents) out.push_back({start + std::chrono::hours(i++), p});
    return out;
}
std::vector<double> percents(const std::vector<Point>& points) {
    std::vector<double> out;
    for (const auto& p : points) out.push_back(p.percent);
    return out;
}
}  // namespace

TEST(StatsSeriesTest, SplitsAtFallsOfAtLeastTheThreshold) {
    // Only 0.30 to 0.05 is a fall, and its 0.25 exceeds the threshold. The point after the fall
    // opens the new run.
    auto runs = CorvaneStatsHourlySegment::splitAtDrops(pointsOf({0.10, 0.20, 0.30, 0.05, 0.15}), 0.05);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(percents(runs[0]), (std::vector<double>{0.10, 0.20, 0.30}));
    EXPECT_EQ(percents(runs[1]), (std::vector<double>{0.05, 0.15}));
    // These fractions are exact in binary, so the fall is exactly 0.25 and shows that the
    // threshold itself cuts. In the next case the fall is 0.125 and the run stays whole.
    EXPECT_EQ(CorvaneStatsHourlySegment::splitAtDrops(pointsOf({0.75, 0.5}), 0.25).size(), 2u);
    EXPECT_EQ(CorvaneStatsHourlySegment::splitAtDrops(pointsOf({0.75, 0.625, 0.625}), 0.25).size(), 1u);
    // Out of order input is sorted first.
    auto shuffled = pointsOf({0.1, 0.2, 0.3});
    // Left in this order, 0.3, 0.2, 0.1 would fall twice by more than 0.05 and give three runs.
    std::swap(shuffled[0], shuffled[2]);
    EXPECT_EQ(CorvaneStatsHourlySegment::splitAtDrops(shuffled, 0.05).size(), 1u);
    EXPECT_TRUE(CorvaneStatsHourlySegment::splitAtDrops({}, 0.05).empty());
}

TEST(StatsSeriesTest, ThinsEachRunToItsShareOfTheBudget) {
    std::vector<Point> many;
    // The percent drops by about 0.06 every seventh point, well under the threshold of 0.5 below,
    // so this stays one run. 200 points over a budget of 72 need groups of 3: 66 full ones and a
    // last one of 2, which makes 67.
    for (int i = 0; i < 200; ++i) many.push_back({at(2026, 3, 1) + std::chrono::minutes(i), (i % 7) / 100.0 + i / 1000.0});
    auto one = CorvaneStatsHourlySegment::makeSegments({{"five_hour", "5h", many}}, 72, 0.5);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0].points.size(), 67u);
    EXPECT_EQ(one[0].points[0].timestamp, many[2].timestamp);
    EXPECT_DOUBLE_EQ(one[0].points[0].percent, std::max({many[0].percent, many[1].percent, many[2].percent}));
    EXPECT_EQ(one[0].points.back().timestamp, many[199].timestamp);
    EXPECT_EQ(one[0].id(), "five_hour#0");

    // 100 rising points, a reset, 10 more: 36 each, so 34 + 10.
    std::vector<Point> two;
    for (int i = 0; i < 100; ++i) two.push_back({at(2026, 3, 1) + std::chrono::minutes(i), 0.5 + i / 1000.0});
    for (int i = 0; i < 10; ++i) two.push_back({at(2026, 3, 2) + std::chrono::minutes(i), 0.01 + i / 1000.0});
    // A share of 36 puts the 100 points into groups of 3, giving 34, while the 10 fit as they are.
    // The series without points adds no segment.
    auto segs = CorvaneStatsHourlySegment::makeSegments({{"w", "W", two}, {"empty", "E", {}}}, 72, 0.05);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].points.size(), 34u);
    EXPECT_EQ(segs[1].points.size(), 10u);
    EXPECT_EQ(segs[1].segmentIndex, 1);
}

TEST(StatsSeriesTest, DatesDaysInTheCalendarZone) {
    // The day of the spring change in Warsaw starts at 23:00 UTC the day before.
    EXPECT_EQ(CorvaneStatsDailyBucket::dayDate("2026-03-29", kSeriesWarsaw), at(2026, 3, 28, 23));
    // Midnight here still falls in summer time, two hours ahead of UTC, because the clocks go back
    // only later that night.
    EXPECT_EQ(CorvaneStatsDailyBucket::dayDate("2026-10-25", kSeriesWarsaw), at(2026, 10, 24, 22));
    EXPECT_FALSE(CorvaneStatsDailyBucket::dayDate("2026-03", kSeriesWarsaw));
    EXPECT_FALSE(CorvaneStatsDailyBucket::dayDate("2026-03-01-02", kSeriesWarsaw));
    // Parts that are empty or not a number are skipped, leaving 2026, 3 and 5. What counts is that
    // exactly three numbers remain, so the two and four above are refused.
    EXPECT_EQ(CorvaneStatsDailyBucket::dayDate("2026--03-x-05", kSeriesWarsaw), at(2026, 3, 4, 23));
}

TEST(StatsSeriesTest, BucketsSpendPeakAndLabels) {
    using Day = UsageHistoryStore::ProviderDayPoint;
    // The days are out of order, and two of them drop out: one has no percent, the other no full
    // date. Their spends of 9.0 and 1.0 must therefore not appear in a bucket.
    std::vector<Day> days{{"2025-12-30", 0.2, 5.0}, {"2025-12-31", 0.7, std::nullopt}, {"2026-01-01", 0.1, 3.0},
                          {"2026-01-07", 0.3, std::nullopt}, {"2026-01-02", std::nullopt, 9.0}, {"2026-01", 0.9, 1.0}};
    auto one = CorvaneStatsDailyBucket::makeBuckets(days, kSeriesWarsaw, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].label, "12.30-01.07");
    EXPECT_DOUBLE_EQ(one[0].peakPercent, 0.7);
    EXPECT_EQ(one[0].spendUSD, 3.0);  // the latest day with a spend; a day without a percent is out

    // Four usable days over two buckets make two days each. The first holds spends of 5.0 and
    // none, so 5.0 stands.
    auto pairs = CorvaneStatsDailyBucket::makeBuckets(days, kSeriesWarsaw, 2);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].spendUSD, 5.0);
    EXPECT_EQ(pairs[0].label, "12.30-12.31");
    EXPECT_FALSE(CorvaneStatsDailyBucket::makeBuckets({{"2026-01-07", 0.3, std::nullopt}}, kSeriesWarsaw, 45)[0].spendUSD);
    EXPECT_EQ(CorvaneStatsDailyBucket::makeBuckets({{"2026-01-07", 0.3, 1.0}}, kSeriesWarsaw, 45)[0].label, "01.07");

    std::vector<Day> year;
    QDate d(2025, 1, 1);
    for (int i = 0; i < 365; ++i) year.push_back({d.addDays(i).toString("yyyy-MM-dd").toStdString(), 0.1, std::nullopt});
    auto buckets = CorvaneStatsDailyBucket::makeBuckets(year, kSeriesWarsaw, 45);
    // 365 / 45 is a little over 8, rounded up to 9 days a bucket: 40 full ones and one of 5 days.
    // Rounding up keeps the count within the limit. For 90 days the division is even, and the 45
    // are used in full.
    EXPECT_EQ(buckets.size(), 41u);
    year.resize(90);
    EXPECT_EQ(CorvaneStatsDailyBucket::makeBuckets(year, kSeriesWarsaw, 45).size(), 45u);
}

TEST(StatsSeriesTest, BucketIdIsSecondsSinceTheReferenceDate) {
    CorvaneStatsDailyBucket b;
    // This is the reference moment itself, so the id starts at 0.0. The end lies one day later,
    // 86400 seconds, and both are written with one decimal.
    b.startDate = at(2001, 1, 1, 0);
    b.endDate = at(2001, 1, 2, 0);
    EXPECT_EQ(b.id(), "0.0-86400.0");
}
