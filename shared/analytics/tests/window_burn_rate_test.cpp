// Window burn rate: trend and average, verdicts, the one-line text, and the
// window's samples looked up in a real hourly usage store.
#include "shared/analytics/WindowBurnRate.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "shared/history/HourlyUsageStore.h"
#include "shared/kit/WidgetTexts.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using WindowBurnRate::Result;
using WindowBurnRate::Sample;
using WindowBurnRate::Verdict;

const Date burnNow = *parseIsoDate("2026-01-05T14:00:00Z");
Date ago(double s) { return burnNow - milliseconds(std::llround(s * 1000)); }
Date ahead(double s) { return burnNow + milliseconds(std::llround(s * 1000)); }

// Texts print short times in the current locale and zone.
class WindowBurnRateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
};

TEST_F(WindowBurnRateTest, TheTrendUsesTheNewestSampleBeforeNow) {
    const struct {
        std::vector<Sample> samples;
        double current;
        std::optional<double> trend;
    } cases[] = {
        {{}, 0.5, std::nullopt},
        {{{ago(600), 0.4}, {ahead(0.5), 0.9}}, 0.5, 60},    // a sample after now is ignored
        {{{ago(600), 0.4}, {ago(0.5), 0.45}}, 0.5, 60},     // one under a second old stands for now
        {{{ago(600), 0.4}, {ago(1), 0.45}}, 0.5, std::nullopt},  // one a second old stays: 1 s gap
        {{{ago(299), 0.4}}, 0.5, std::nullopt},
        {{{ago(21600), 0.4}}, 0.5, 0.1 / 21600 * 3600 * 100},
        {{{ago(21601), 0.4}}, 0.5, std::nullopt},
        {{{ago(600), 0.5006}}, 0.5, std::nullopt},  // a drop: the window was reset
        {{{ago(600), 0.5004}}, 0.5, 0.0},
        {{{ago(600), 0.4996}}, 0.5, 0.0},
        {{{ago(900), 0.25}}, 0.75, 200},           // exactly the largest accepted rate
        {{{ago(899), 0.25}}, 0.75, std::nullopt},  // above it
        {{{ago(600), std::numeric_limits<double>::quiet_NaN()}, {ago(1200), 1.4}}, 1, 0.0},  // 1.4 as 1: flat
    };
    for (const auto& c : cases) {
        const auto trend = WindowBurnRate::recentTrendRate(c.samples, c.current, burnNow);
        ASSERT_EQ(trend.has_value(), c.trend.has_value()) << c.samples.size() << " " << c.current;
        if (trend) {
            EXPECT_NEAR(*trend, *c.trend, 1e-9);
        }
    }
}

TEST_F(WindowBurnRateTest, EvaluationFallsBackToTheAverageAndJudgesTheRunway) {
    // No rate at all.
    EXPECT_EQ(WindowBurnRate::evaluate(0.5, std::nullopt, 18000, {}, burnNow), Result{});
    EXPECT_EQ(WindowBurnRate::evaluate(std::nullopt, ahead(60), 18000, {}, burnNow), Result{.resetAt = ahead(60)});

    // The average since the window began: 0.5 over 3 of 5 hours.
    auto average = WindowBurnRate::evaluate(0.5, ahead(7200), 18000, {}, burnNow);
    ASSERT_TRUE(average.burnRatePercentPerHour);
    EXPECT_NEAR(*average.burnRatePercentPerHour, 50.0 / 3, 1e-9);
    EXPECT_NEAR(*average.runway, 10800, 1e-6);
    EXPECT_EQ(average.projectedExhaustionAt, ahead(10800));
    EXPECT_EQ(average.verdict, Verdict::comfortable);
    // A reset already past counts the whole window as elapsed.
    auto past = WindowBurnRate::evaluate(0.5, ago(60), 18000, {}, burnNow);
    EXPECT_NEAR(*past.burnRatePercentPerHour, 10, 1e-9);
    EXPECT_EQ(past.verdict, Verdict::comfortable);
    // Under five minutes into the window: no average.
    EXPECT_FALSE(WindowBurnRate::evaluate(0.5, ahead(17800), 18000, {}, burnNow).burnRatePercentPerHour);

    // Full: 1.3 counts as 1.
    auto full = WindowBurnRate::evaluate(1.3, ahead(600), 18000, {{ago(600), 0.9}}, burnNow);
    EXPECT_EQ(full.runway, 0.0);
    EXPECT_EQ(full.projectedExhaustionAt, burnNow);
    EXPECT_EQ(full.verdict, Verdict::willExhaustEarly);
    EXPECT_EQ(full.displayText(burnNow), "limit reached");
    EXPECT_EQ(WindowBurnRate::evaluate(1.3, std::nullopt, std::nullopt, {{ago(600), 0.9}}, burnNow).verdict, std::nullopt);
    EXPECT_EQ(WindowBurnRate::evaluate(1.3, ahead(600), std::nullopt, {{ago(600), 1}}, burnNow).displayText(burnNow),
              "idle - no meaningful burn");
    EXPECT_EQ(WindowBurnRate::evaluate(1.3, ahead(600), std::nullopt, {}, burnNow).displayText(burnNow),
              "Burn rate unavailable");

    // The idle threshold: 0.1 %/h is idle, 0.11 %/h has a runway.
    auto atThreshold = WindowBurnRate::evaluate(0.5, ahead(0), 1800000, {}, burnNow);  // 0.5 over 500 h
    EXPECT_EQ(atThreshold.burnRatePercentPerHour, 0.0);
    EXPECT_EQ(atThreshold.verdict, Verdict::idle);
    EXPECT_FALSE(atThreshold.runway);
    auto above = WindowBurnRate::evaluate(0.55, ahead(0), 1800000, {}, burnNow);  // 0.11 %/h
    EXPECT_TRUE(above.runway);
    EXPECT_TRUE(above.hasMeaningfulRate());
}

TEST_F(WindowBurnRateTest, VerdictsAroundTheReset) {
    const struct {
        double runway;
        std::optional<Date> resetAt;
        std::optional<Verdict> verdict;
    } cases[] = {
        {100, std::nullopt, std::nullopt},        {100, ago(1), Verdict::comfortable},
        {9999, ahead(10000), Verdict::willExhaustEarly}, {10000, ahead(10000), Verdict::tight},
        {11000, ahead(10000), Verdict::tight},    {11100, ahead(10000), Verdict::comfortable},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowBurnRate::verdict(c.runway, c.resetAt, burnNow), c.verdict) << c.runway;
}

TEST_F(WindowBurnRateTest, DisplayTexts) {
    const struct {
        Result result;
        std::string text;
    } cases[] = {
        {{}, "Burn rate unavailable"},
        {{.burnRatePercentPerHour = 0.1}, "idle - no meaningful burn"},
        {{.burnRatePercentPerHour = 5, .runway = 0}, "limit reached"},
        {{.burnRatePercentPerHour = 12, .runway = 12000, .verdict = Verdict::comfortable},
         "12%/h \u00b7 ~3h 20m left \u00b7 comfortable"},
        {{.burnRatePercentPerHour = 1.5, .runway = 14400, .verdict = Verdict::tight},
         "1.5%/h \u00b7 ~4h left \u00b7 tight - near reset"},
        {{.burnRatePercentPerHour = 9.96, .runway = 29}, "10%/h \u00b7 ~1m left"},
        {{.burnRatePercentPerHour = 10.4, .runway = 89}, "10%/h \u00b7 ~1m left"},
        {{.burnRatePercentPerHour = 2.5, .runway = 90}, "2.5%/h \u00b7 ~2m left"},
        {{.burnRatePercentPerHour = 3, .runway = 3600, .verdict = Verdict::idle}, "3%/h \u00b7 ~1h left \u00b7 idle"},
        {{.burnRatePercentPerHour = 40, .runway = 600, .verdict = Verdict::willExhaustEarly},
         "40%/h \u00b7 ~10m left"},
        // A projection that reaches past the reset: the window lasts until it,
        // not "~4h 52m" for a window resetting in 2 h, nor "~495h 8m" for a
        // weekly one resetting in 4 days.
        {{.burnRatePercentPerHour = 12,
          .runway = 17520,
          .projectedExhaustionAt = ahead(17520),
          .verdict = Verdict::comfortable,
          .resetAt = ahead(7200)},
         "12%/h \u00b7 lasts until the reset \u00b7 comfortable"},
        {{.burnRatePercentPerHour = 0.2,
          .runway = 495 * 3600 + 480,
          .projectedExhaustionAt = ahead(495 * 3600 + 480),
          .verdict = Verdict::comfortable,
          .resetAt = ahead(4 * 86400)},
         "0.2%/h \u00b7 lasts until the reset \u00b7 comfortable"},
        {{.burnRatePercentPerHour = 5,
          .runway = 7200,
          .projectedExhaustionAt = ahead(7200),
          .verdict = Verdict::tight,
          .resetAt = ahead(7200)},
         "5%/h \u00b7 lasts until the reset \u00b7 tight - near reset"},
        {{.burnRatePercentPerHour = 5,
          .runway = 7199,
          .projectedExhaustionAt = ahead(7199),
          .verdict = Verdict::willExhaustEarly,
          .resetAt = ahead(7200)},
         "5%/h \u00b7 ~2h left \u00b7 out " + resetMomentText(ahead(7199), burnNow).toStdString() + " (1m early)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result.displayText(burnNow), c.text);

    // At 14:00 with half the window used, 30 %/h and the reset three hours away.
    const auto early = WindowBurnRate::evaluate(0.5, ahead(3 * 3600), 18000, {{ago(600), 0.45}}, burnNow);
    EXPECT_EQ(early.verdict, Verdict::willExhaustEarly);
    EXPECT_EQ(early.displayText(burnNow), "30%/h \u00b7 ~1h 40m left \u00b7 out 15:40 (1h 20m early)");
}

// ---------------------------------------------------------------- on a real store

SpendSnapshot snapshotOf(std::vector<SpendSnapshot::SnapshotWindow> windows) {
    SpendSnapshot::SnapshotProvider provider({.slug = "claude-subscription", .displayName = "Claude",
                                              .kind = "subscription", .windows = std::move(windows)});
    return SpendSnapshot({.writtenAt = burnNow, .providers = {provider}});
}

SpendSnapshot::SnapshotWindow session(double percent) {
    return SpendSnapshot::SnapshotWindow({.label = "Current session (5h)", .percent = percent, .limitWindowSeconds = 18000});
}

TEST_F(WindowBurnRateTest, SamplesComeFromTheStoreByKeyOrFoldedLabel) {
    HourlyUsageStore store(std::nullopt, HourlyUsageStore::defaultMaxSamples);
    store.record(snapshotOf({session(0.3)}), ago(7 * 3600));  // older than six hours
    store.record(snapshotOf({session(0.4), SpendSnapshot::SnapshotWindow({.label = "Sesión Semanal", .percent = 0.2,
                                                                          .windowKey = " Seven_Day "})}),
                 ago(299));

    // Keyed by slug and kind; 299 s before now is too close for a trend, so
    // the average since the window began counts.
    auto samples = WindowBurnRate::samples(store, "claude-subscription", "Current session (5h)", std::nullopt, 18000, burnNow);
    EXPECT_EQ(samples, (std::vector<Sample>{{ago(299), 0.4}}));
    auto rate = WindowBurnRate::evaluate(0.5, ahead(7200), 18000, samples, burnNow);
    EXPECT_NEAR(*rate.burnRatePercentPerHour, 50.0 / 3, 1e-9);
    // Its own key, trimmed and lower-cased.
    EXPECT_EQ(WindowBurnRate::samples(store, "claude-subscription", "x", "seven_day", std::nullopt, burnNow).size(), 1u);
    // A key not in the store, but a label that folds to the same text.
    EXPECT_EQ(WindowBurnRate::samples(store, "claude-subscription", " sesion SEMANAL", "nope", std::nullopt, burnNow),
              (std::vector<Sample>{{ago(299), 0.2}}));
    EXPECT_TRUE(WindowBurnRate::samples(store, "claude-subscription", "Other", "nope", std::nullopt, burnNow).empty());
    EXPECT_TRUE(WindowBurnRate::samples(store, "chatgpt-subscription", "Current session (5h)", std::nullopt, 18000, burnNow)
                    .empty());
}

// As every surface reads it: as of the window's reading, from the sample
// recorded before it, whatever the store recorded after it (a refresh whose
// read failed writes the old figure again) and however far the clock has
// moved on (only what is left counts down with it); a window without a
// length of its own takes the one its label suggests.
TEST_F(WindowBurnRateTest, AReadingsRateComesFromTheSampleBeforeItAndStaysAsTheClockMoves) {
    HourlyUsageStore store(std::nullopt, HourlyUsageStore::defaultMaxSamples);
    store.record(snapshotOf({session(0.45)}), ago(1800 + 600));
    store.record(snapshotOf({session(0.5)}), ago(1800) + seconds(1));  // this reading, written a second later
    store.record(snapshotOf({session(0.5)}), ago(900));                // again, by a failed read
    UsageState reading;
    reading.directPercent = 0.5;
    reading.resetAt = ahead(3 * 3600);
    reading.lastReadAt = ago(1800);
    const auto result = WindowBurnRate::ofReading(store, "claude-subscription", "Current session (5h)", reading, 0.5);
    ASSERT_TRUE(result.burnRatePercentPerHour);
    EXPECT_NEAR(*result.burnRatePercentPerHour, 30, 1e-9);
    EXPECT_EQ(result.projectedExhaustionAt, ago(1800) + seconds(6000));
    EXPECT_EQ(result.verdict, Verdict::willExhaustEarly);
    EXPECT_EQ(result, WindowBurnRate::ofReading(store, "claude-subscription", "Current session (5h)", reading, 0.5));
    // The rate stays; what is left counts down with the clock, to nothing.
    EXPECT_NE(result.displayText(burnNow).find("~1h 10m left"), std::string::npos) << result.displayText(burnNow);
    EXPECT_NE(result.displayText(ahead(600)).find("~1h left"), std::string::npos) << result.displayText(ahead(600));
    EXPECT_NE(result.displayText(ahead(4300)).find("~0m left"), std::string::npos) << result.displayText(ahead(4300));
    // No samples: the average since the window began, over the label's five hours.
    HourlyUsageStore empty(std::nullopt, HourlyUsageStore::defaultMaxSamples);
    const auto average = WindowBurnRate::ofReading(empty, "claude-subscription", "Current session (5h)", reading, 0.5);
    ASSERT_TRUE(average.burnRatePercentPerHour);
    EXPECT_NEAR(*average.burnRatePercentPerHour, 0.5 / (18000 - 3 * 3600 - 1800) * 3600 * 100, 1e-9);
}

}  // namespace
}  // namespace corvane
