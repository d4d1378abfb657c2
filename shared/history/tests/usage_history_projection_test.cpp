// The document projected into series: grouping, stale resets, segments and
// markers, forecasts, order, chart values, thinning and range cuts.
#include <gtest/gtest.h>

#include "shared/history/UsageHistoryProjection.h"
#include "shared/history/tests/usage_history_test_support.h"
#include "shared/naming/CanonicalWindowIdentity.h"

namespace corvane::usage_history_projection_test {
namespace {

using namespace history_testing;
namespace P = UsageHistoryProjection;
using Origin = UsageHistorySampleOrigin;

class UsageHistoryProjectionTest : public ZonedHistoryTest {};

// Times in these tests are offsets from this midnight: at(11, 50) is 11:50 UTC on the first day,
// and at(30) is 06:00 on the second.
const Date base = utc("2024-04-01T00:00:00Z");
Date at(int hour, int minute = 0) { return base + std::chrono::hours(hour) + std::chrono::minutes(minute); }

// Usage is in basis points, so 100 is 1 % and 10000 a full window. An imported sample gets an
// empty window key, as the older store's samples have in the document, and the defaults leave out
// the reset and the length.
UsageHistorySample sample(std::string id, Date observed, std::int64_t used, std::optional<Date> reset = std::nullopt,
                          std::int64_t segment = 0, std::optional<std::int64_t> length = std::nullopt,
                          Origin origin = Origin::carrier, std::string slug = "claude") {
    return {id, slug, origin == Origin::carrier ? "weekly" : "", length, "", observed, used, std::nullopt, reset,
            segment, origin};
}

UsageHistoryFile fileOf(std::vector<UsageHistorySample> samples) {
    UsageHistoryFile file;
    file.samples = std::move(samples);
    return file;
}

TEST_F(UsageHistoryProjectionTest, IdentifierFormsThatNameOneWindowJoinOneSeries) {
    // Dereferenced at once: the provider, key and length given here must yield an identifier, or
    // none of the cases below would mean anything.
    const auto stable = *CanonicalWindowIdentity::stableWindowID("claude-subscription", "weekly", 604800);
    struct Case {
        std::string a, b;
        bool joined;
    } cases[] = {
        {"claude-subscription|weekly|604800", stable, true},
        {"claude-subscription|weekly|+604800", stable, true},
        {"claude-subscription|weekly", *CanonicalWindowIdentity::stableWindowID("claude-subscription", "weekly", std::nullopt), true},
        {"claude-subscription|weekly|", "claude-subscription|weekly", false},
        {"claude-subscription|weekly|7d", stable, false},
        {"legacy:claude-subscription", "claude-subscription|weekly", false},
    };
    // Both samples share slug and window key and have no length field, so the identifier text
    // alone decides whether they join. A length written +604800 equals 604800, whereas "7d" and an
    // empty length after the last bar do not count as the same window.
    for (const auto& c : cases) {
        auto file = fileOf({sample(c.a, at(1), 100), sample(c.b, at(2), 200)});
        EXPECT_EQ(P::buildSeries(file, at(3), {}).size(), c.joined ? 1u : 2u) << c.a << " / " << c.b;
    }
    // The newest sample's identifier names the series.
    auto file = fileOf({sample("claude-subscription|weekly|604800", at(2), 100), sample(stable, at(1), 200)});
    EXPECT_EQ(P::buildSeries(file, at(3), {})[0].seriesID, "claude-subscription|weekly|604800");
}

TEST_F(UsageHistoryProjectionTest, ImportedOnlySeriesNeedAKnownProviderAndComeLast) {
    auto imported = [](std::string slug, Date when, std::int64_t used) {
        return sample("legacy:" + slug, when, used, std::nullopt, 0, std::nullopt, Origin::importedLocalHistory, slug);
    };
    // An imported series of an unknown provider is left out entirely. One carrier sample under the
    // same identifier is enough to keep it, as the next case shows.
    EXPECT_TRUE(P::buildSeries(fileOf({imported("nobody", at(1), 9000)}), at(2), {}).empty());
    auto withCarrier = fileOf({imported("nobody", at(1), 9000), sample("legacy:nobody", at(2), 100)});
    EXPECT_EQ(P::buildSeries(withCarrier, at(3), {}).size(), 1u);

    // The imported series has the highest use, 99 %, and still comes last. Among the others the
    // order is use downwards, then name, then identifier; b is stored before a, so a stable sort
    // without the last key would leave them the wrong way round.
    auto file = fileOf({imported("claude-max", at(1), 9900), sample("b", at(1), 100), sample("a", at(1), 100),
                        sample("c", at(1), 5000)});
    auto series = P::buildSeries(file, at(2), {{"a", "Same"}, {"b", "Same"}, {"c", "Z"}});
    ASSERT_EQ(series.size(), 4u);
    EXPECT_EQ(series[0].seriesID, "c");
    EXPECT_EQ(series[1].seriesID, "a");  // equal use and name: by identifier
    EXPECT_EQ(series[2].seriesID, "b");
    EXPECT_EQ(series[3].origin, Origin::importedLocalHistory);
}

TEST_F(UsageHistoryProjectionTest, ReadingsNamingAnOlderResetAreDropped) {
    // The resets named run 20, 20, 14, 14, 20. The two readings that name 14:00 lie between
    // readings that name 20:00, so they are dropped and three stay. Had they been kept, the reset
    // would seem to move back and forth and the line would be cut into several segments.
    auto file = fileOf({sample("s", at(1), 100, at(20)), sample("s", at(2), 200, at(20)),
                        sample("s", at(3), 300, at(14)), sample("s", at(4), 400, at(14)),
                        sample("s", at(5), 500, at(20))});
    auto series = P::buildSeries(file, at(6), {})[0];
    EXPECT_EQ(series.sampleCount, 3);
    EXPECT_EQ(series.segments.size(), 1u);

    // Here no later reading returns to 20:00, so the two that name 14:00 are not shown to be stale
    // and all three readings count.
    auto atEnd = fileOf({sample("s", at(1), 100, at(20)), sample("s", at(2), 200, at(14)),
                         sample("s", at(3), 300, at(14))});
    EXPECT_EQ(P::buildSeries(atEnd, at(6), {})[0].sampleCount, 3);
}

TEST_F(UsageHistoryProjectionTest, ResetsOpenSegmentsWithMarkersAtTheirTime) {
    // Each case has an earlier reading p, a later one c, and the time where the marker must stand.
    // When the old reset has passed, that is the reset, 12:00. After a drop from 60 % to 9 %
    // before the reset, it is the observation, 10:30. When the reset moves to 15:00 with a length
    // of 18000 seconds, it is the start of the new window, five hours earlier: 10:00.
    struct Case {
        const char* name;
        UsageHistorySample p, c;
        Date marker;
    } cases[] = {
        {"observed after the reset", sample("s", at(11, 50), 9000, at(12)), sample("s", at(12, 5), 200), at(12)},
        {"a large drop", sample("s", at(10), 6000, at(12)), sample("s", at(10, 30), 900), at(10, 30)},
        {"a moved reset", sample("s", at(10), 6000, at(12)), sample("s", at(10, 30), 1500, at(15), 0, 18000),
         at(10)},
    };
    for (const auto& c : cases) {
        auto series = P::buildSeries(fileOf({c.p, c.c}), at(13), {})[0];
        ASSERT_EQ(series.segments.size(), 2u) << c.name;
        ASSERT_EQ(series.resetMarkers.size(), 1u) << c.name;
        // The marker carries the numbers of the segments on either side of it, here 0 and 1.
        EXPECT_EQ(series.resetMarkers[0], (UsageHistoryResetMarker{c.marker, 0, 1})) << c.name;
        // One reading in the current segment: no change, and the burn rate is
        // the average since the window began, which needs its reset and length.
        EXPECT_EQ(series.forecast.has_value(), c.c.resetAt && c.c.durationSeconds) << c.name;
        EXPECT_FALSE(series.deltaBasisPoints) << c.name;
    }
    // Stored segments decide only without reset times.
    auto same = P::buildSeries(fileOf({sample("s", at(1), 100, at(20), 0), sample("s", at(2), 200, at(20), 1)}),
                               at(3), {})[0];
    EXPECT_EQ(same.segments.size(), 1u);
    auto split = P::buildSeries(fileOf({sample("s", at(1), 100, std::nullopt, 0), sample("s", at(2), 200, std::nullopt, 1)}),
                                at(3), {})[0];
    EXPECT_EQ(split.segments.size(), 2u);
    EXPECT_TRUE(split.resetMarkers.empty());  // no reset time to place it
}

TEST_F(UsageHistoryProjectionTest, ForecastOfTheCurrentSegment) {
    // A full window with a known reset: used up now.
    auto full = P::buildSeries(fileOf({sample("s", at(1), 9000, at(20)), sample("s", at(2), 10000, at(20))}), at(2),
                               {})[0];
    // A full window has nothing left, so the runway is zero and the exhaustion time is the moment
    // of asking, 02:00. The optional is asserted first because the checks below dereference it.
    ASSERT_TRUE(full.forecast);
    EXPECT_EQ(full.forecast->runway, 0.0);
    EXPECT_EQ(full.forecast->projectedExhaustionAt, at(2));
    EXPECT_EQ(full.forecast->verdict, WindowBurnRate::Verdict::willExhaustEarly);
    EXPECT_EQ(full.deltaBasisPoints, 1000);
    // Full, no reset time, readings too far apart for a rate: nothing.
    auto unknown = P::buildSeries(fileOf({sample("s", at(1), 9000), sample("s", at(9), 10000)}), at(9), {})[0];
    EXPECT_FALSE(unknown.forecast);
    // Flat: idle with a rate of 0.
    auto idle = P::buildSeries(fileOf({sample("s", at(1), 4000, at(20)), sample("s", at(2), 4000, at(20))}), at(2),
                               {})[0];
    // Flat use gives a forecast with a rate of 0 but no runway, since no time can be named at
    // which the window would fill.
    ASSERT_TRUE(idle.forecast);
    EXPECT_EQ(idle.forecast->burnRatePercentPerHour, 0.0);
    EXPECT_EQ(idle.forecast->verdict, WindowBurnRate::Verdict::idle);
    EXPECT_FALSE(idle.forecast->runway);
    // 10 points an hour from 40 %: six hours left.
    auto rising = P::buildSeries(fileOf({sample("s", at(1), 3000, at(20)), sample("s", at(2), 4000, at(20))}), at(2),
                                 {})[0];
    ASSERT_TRUE(rising.forecast);
    EXPECT_NEAR(*rising.forecast->runway, 6 * 3600, 1);
    EXPECT_EQ(rising.forecast->sampleCount, 2);
    // The same readings looked at half an hour later still rise 10 points an
    // hour: the rate compares the latest reading with the one before it, not
    // with itself ("0%/h").
    auto later = P::buildSeries(fileOf({sample("s", at(1), 3000, at(20)), sample("s", at(2), 4000, at(20))}),
                                at(2, 30), {})[0];
    ASSERT_TRUE(later.forecast);
    EXPECT_NEAR(*later.forecast->burnRatePercentPerHour, 10, 1e-9);
}

// The change of a range compares its latest reading with the one before the
// range began, in the same cycle; its rate is the window's burn rate: a
// window rising 2.4 points an hour, read hourly, seen over the last 24 hours
// half an hour after its latest reading.
TEST_F(UsageHistoryProjectionTest, ARangeIsMeasuredFromTheReadingBeforeIt) {
    std::vector<UsageHistorySample> readings;
    // There are 31 hourly readings, from 10 % at hour 0 to 82 % at hour 30. All name the same
    // distant reset, which keeps them in one cycle; a change of reset would open a segment and
    // shorten the change measured below.
    for (int hour = 0; hour <= 30; ++hour) readings.push_back(sample("s", at(hour), 1000 + 240 * hour, at(100)));
    // Half an hour after the last reading, the 24-hour range starts at 06:30. The first reading
    // inside it is the one at 07:00, so the one at 06:00 lies just outside and serves as the
    // start.
    const Date now = at(30, 30);
    const auto series = P::buildSeries(fileOf(readings), now, {})[0];
    const auto day = *P::windowed(series, now - std::chrono::hours(24), now);
    // From 34 % (the 06:00 reading, the last before the range) to 82 %.
    EXPECT_EQ(day.latestUsedBasisPoints, 8200);
    EXPECT_EQ(day.deltaBasisPoints, 8200 - (1000 + 240 * 6));
    ASSERT_TRUE(day.forecast);
    EXPECT_NEAR(*day.forecast->burnRatePercentPerHour, 2.4, 1e-9);
    // With 18 points left at 2.4 points an hour the runway is 7.5 hours, or 27000 seconds.
    EXPECT_NEAR(*day.forecast->runway, (1 - 0.82) / 2.4 * 100 * 3600, 1);
    // Without a reading before the range, its first reading is the start.
    const auto all = *P::windowed(series, at(0), now);
    EXPECT_EQ(all.deltaBasisPoints, 240 * 30);
    EXPECT_NEAR(*all.forecast->burnRatePercentPerHour, 2.4, 1e-9);
}

TEST_F(UsageHistoryProjectionTest, SummaryHeader) {
    auto file = fileOf({sample("s", at(1), 100), sample("s", at(2), 300)});
    file.migratedLocalHistory = true;
    auto summary = P::summarize(file, at(3), {});
    EXPECT_EQ(summary.schemaVersion, 1);
    EXPECT_EQ(summary.coverageWindowDays, 30);
    EXPECT_EQ(summary.capturedDays, 1);
    // The age runs from the latest reading, at 02:00, to the time passed in, 03:00.
    EXPECT_EQ(summary.dataAge, 3600.0);
    EXPECT_EQ(summary.sampleCount, 2);
    EXPECT_TRUE(summary.migratedLocalHistory);
    EXPECT_EQ(summary.seriesCount(), 1);
    // Without readings the age is absent, not 0, which would pass for data that has just arrived.
    auto empty = P::summarize({}, at(3), {});
    EXPECT_FALSE(empty.dataAge);
    EXPECT_EQ(empty.capturedDays, 0);

    // The memo must return what a direct call returns. Asking again 30 seconds later stays within
    // the same minute and does not build again, yet the age still moves on from 3600 to 3630
    // seconds. The names belong to the key, so the last call is the second build.
    P::SummaryMemo memo;
    EXPECT_EQ(memo.summarize(file, at(3), {}), summary);
    memo.summarize(file, at(3) + std::chrono::seconds(30), {});
    EXPECT_EQ(memo.builds(), 1);  // same minute
    EXPECT_EQ(memo.summarize(file, at(3) + std::chrono::seconds(30), {}).dataAge, 3630.0);
    memo.summarize(file, at(3), {{"s", "Named"}});
    EXPECT_EQ(memo.builds(), 2);
}

TEST_F(UsageHistoryProjectionTest, ChartValueIdentities) {
    const Date ten = Date(std::chrono::seconds(10));
    // The identifier joins the segment and the time in seconds, with at least one decimal. Large
    // times have to be written out in full: 1700000000500 milliseconds become 1700000000.5,
    // without an exponent. Markers begin with "boundary" and so cannot clash with a point at the
    // same time.
    EXPECT_EQ((UsageHistoryPoint{ten, 4250, 2}).id(), "2-10.0");
    EXPECT_EQ((UsageHistoryPoint{ten, 4250, 2}).usedPercentPoints(), 42.5);
    EXPECT_EQ((UsageHistoryResetMarker{ten, 0, 1}).id(), "boundary-10.0");
    EXPECT_EQ((UsageHistoryPoint{Date(std::chrono::milliseconds(1700000000500)), 0, 3}).id(), "3-1700000000.5");
    EXPECT_EQ((UsageHistoryResetMarker{Date(std::chrono::seconds(1700000000)), 0, 1}).id(),
              "boundary-1700000000.0");
    EXPECT_FALSE(usageHistoryUnavailableKind("FutureSchema"));
    EXPECT_EQ(usageHistoryUnavailableKind("unreadable"), UsageHistoryUnavailableKind::unreadable);
    EXPECT_NE(UsageHistoryScreenState::available({}),
              UsageHistoryScreenState::unavailable(UsageHistoryUnavailableKind::unreadable));
    // The two forecasts differ in one field only, so equality has to take estimated into account,
    // and its default cannot be false.
    UsageHistoryForecast a, b;
    b.estimated = false;
    EXPECT_NE(a, b);
}

// Values climb by 37 a step and wrap below 10000: index 270 gives 9990 and index 271 gives 27. A
// long run therefore has sharp peaks and falls for the thinning to deal with.
std::vector<UsageHistoryPoint> every(double step, int count, Date from = base, std::int64_t segment = 0) {
    std::vector<UsageHistoryPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back({plusSeconds(from, step * i), static_cast<std::int64_t>((i * 37) % 10000), segment});
    return points;
}

TEST_F(UsageHistoryProjectionTest, ThinningKeepsEndsAndPeaksWithinTheBudget) {
    auto points = every(300, 1000);
    auto thinned = P::downsample(points, 480);
    EXPECT_LE(thinned.size(), 480u);
    EXPECT_EQ(thinned.front(), points.front());
    EXPECT_EQ(thinned.back(), points.back());
    // Readings five minutes apart leave no pause long enough to cut the line, so the 1000 points
    // stay one run, and the run itself keeps to the budget.
    auto runs = P::chartRuns({{0, points}}, P::chartPointBudget);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_LE(runs[0].points.size(), 480u);
    // A list shorter than the budget comes back at its full length.
    EXPECT_EQ(P::downsample(every(300, 10), 480).size(), 10u);
    // A bucket of equal readings gives its first point only.
    std::vector<UsageHistoryPoint> flat(10, UsageHistoryPoint{base, 500, 0});
    // Three points are the two ends and a single one for everything between them. A lowest and a
    // highest taken separately from equal readings would only repeat the same value.
    EXPECT_EQ(P::downsample(flat, 4).size(), 3u);

    // The budget is shared out by size. Of 1000 points the first segment has 900 and may use 480 ×
    // 0.9 = 432, the second 480 × 0.1 = 48. The lower bounds make sure that most of each share is
    // used.
    auto shares = P::chartSegments({{0, every(300, 900)}, {1, every(300, 100, at(100), 1)}}, 480);
    EXPECT_LE(shares[0].points.size(), 432u);
    EXPECT_GT(shares[0].points.size(), 400u);
    EXPECT_LE(shares[1].points.size(), 48u);
    EXPECT_GT(shares[1].points.size(), 40u);
}

TEST_F(UsageHistoryProjectionTest, LongPausesCutTheLine) {
    // The pause that cuts the line grows with the usual spacing. At five-minute steps two hours
    // still join and four hours cut; at two-hour steps six hours join and nine cut. Two hours are
    // 24 steps of five minutes, so a plain multiple of the step would not explain the first case.
    struct Case {
        double step, pause;
        std::size_t runs;
    } cases[] = {{300, 2 * 3600, 1}, {300, 4 * 3600, 2}, {7200, 6 * 3600, 1}, {7200, 9 * 3600, 2}};
    for (const auto& c : cases) {
        auto points = every(c.step, 20);
        // The second batch has the same segment number as the first, so only the time between them
        // can divide the run. Runs are numbered from 0, which makes the last identifier one less
        // than their count.
        auto later = every(c.step, 20, plusSeconds(points.back().observedAt, c.pause));
        points.insert(points.end(), later.begin(), later.end());
        auto runs = P::chartRuns({{0, points}}, 480);
        EXPECT_EQ(runs.size(), c.runs) << c.step << " " << c.pause;
        EXPECT_EQ(runs.back().id, static_cast<std::int64_t>(c.runs - 1));
    }
    // A segment without points gives no run, while a lone point still gets one, with its own
    // segment number.
    auto single = P::chartRuns({{0, {}}, {1, {UsageHistoryPoint{base, 1, 1}}}}, 480);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].segment, 1);
}

TEST_F(UsageHistoryProjectionTest, ARangeCutRecomputesTheFigures) {
    // Built by hand, so the cuts are tested without the grouping: 80 % at 01:00, then 10 % and 30
    // % at 02:00 and 03:00, then 10 % at 04:00, with resets at 01:30 and 03:30.
    UsageHistorySeries s;
    s.seriesID = "s";
    s.segments = {{0, {{at(1), 8000, 0}}}, {1, {{at(2), 1000, 1}, {at(3), 3000, 1}}}, {2, {{at(4), 1000, 2}}}};
    s.resetMarkers = {{at(1, 30), 0, 1}, {at(3, 30), 1, 2}};
    s.latestObservedAt = at(4);
    s.forecast = UsageHistoryForecast{};
    // A range without a reading gives no series at all, whether it lies after the last one or
    // before the first.
    EXPECT_FALSE(P::windowed(s, at(5), at(6)));
    EXPECT_FALSE(P::windowed(s, at(0), at(0, 59)));

    // The change stays within the latest reading's cycle: never across a
    // reset (80 % before one and 10 % after read as -70 points before).
    auto all = *P::windowed(s, at(1), at(4));  // both ends inclusive
    EXPECT_EQ(all.sampleCount, 4);
    EXPECT_FALSE(all.deltaBasisPoints);  // the latest cycle holds one reading
    // This range includes the latest reading of the whole series, so the forecast stays. The range
    // ending at 02:30 further down does not reach it and loses the forecast.
    EXPECT_TRUE(all.forecast);
    auto second = *P::windowed(s, at(1), at(3, 10));
    EXPECT_EQ(second.deltaBasisPoints, 3000 - 1000);  // since the reset at 01:30
    EXPECT_TRUE(second.deltaSinceReset);
    // Only the 03:00 reading is inside the range. The change starts from the one at 02:00, after
    // the reset, so it is measured from that reading and not marked as counted since the reset.
    auto within = *P::windowed(s, at(3), at(3, 10));
    EXPECT_EQ(within.deltaBasisPoints, 3000 - 1000);  // from the reading before the range, in the cycle
    EXPECT_FALSE(within.deltaSinceReset);

    auto later = *P::windowed(s, at(2), at(4));
    // Markers are cut by their own time: the reset at 01:30 lies before the range and goes, the
    // one at 03:30 stays.
    EXPECT_EQ(later.resetMarkers, (std::vector<UsageHistoryResetMarker>{{at(3, 30), 1, 2}}));
    EXPECT_TRUE(P::windowed(s, at(4), at(4))->resetMarkers.empty());

    auto early = *P::windowed(s, at(2), at(2, 30));
    EXPECT_FALSE(early.forecast);
    EXPECT_EQ(early.latestUsedBasisPoints, 1000);
    // The only reading in range is the 10 % at 02:00, so lowest, highest and latest agree; the 80
    // % from before must not leak into the maximum.
    EXPECT_EQ(early.minUsedBasisPoints, 1000);
    EXPECT_EQ(early.maxUsedBasisPoints, 1000);
    EXPECT_FALSE(early.deltaBasisPoints);  // the reading before the range is of the cycle before
    EXPECT_EQ(early.sampleCount, 1);

    UsageHistorySummary summary;
    summary.series = {s};
    EXPECT_EQ(summary.seriesForProvider(s.providerSlug).size(), 1u);
    EXPECT_TRUE(summary.seriesForProvider("Claude").empty());
}

}  // namespace
}  // namespace corvane::usage_history_projection_test
