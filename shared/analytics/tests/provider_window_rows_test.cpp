// The popover's window rows: live windows, labels, texts, ranking when rows
// are cut, and burn rates from a real hourly usage store for the rows kept.
#include "shared/analytics/ProviderWindowRowsPresentation.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "shared/history/HourlyUsageStore.h"
#include "shared/model/Provider.h"

namespace corvane {
namespace {

using std::chrono::milliseconds;
using Rows = ProviderWindowRowsPresentation;

// A Monday; the clock times and weekdays expected below are counted from this moment.
const Date rowsNow = *parseIsoDate("2026-01-05T14:00:00Z");
// Rounds to whole milliseconds, so half a second stays distinct from now; negative values lie in
// the past.
Date in(double s) { return rowsNow + milliseconds(std::llround(s * 1000)); }

// The reading is dated rowsNow, because WindowBurnRate::ofReading works as of lastReadAt: the
// expected rates are those of that very moment.
UsageState state(double percent, std::optional<Date> resetAt, std::optional<std::int64_t> length = std::nullopt,
                 std::optional<std::string> key = std::nullopt) {
    UsageState s;
    s.directPercent = percent;
    s.resetAt = resetAt;
    s.lastReadAt = rowsNow;
    s.limitWindowSeconds = length;
    s.windowKey = key;
    return s;
}

// The map sorts its windows by raw label, so the order in which a test lists them has no effect.
Provider claude(std::map<std::string, UsageState> windows) {
    return Provider(ProviderInit{.kind = ProviderKind::subscription, .displayName = "Claude Subscription",
                                 .slug = "claude-subscription", .windowStates = std::move(windows)});
}

// Raw labels in display order, so one comparison checks both which rows were kept and how they are
// sorted.
std::vector<std::string> labels(const Rows& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows.visible) out.push_back(row.rawLabel);
    return out;
}

// Reset texts print short times in the current locale and zone.
class ProviderWindowRowsTest : public ::testing::Test {
protected:
    // Runs once, before the suite's first test. TZ has to be set before tzset() reads it, and both
    // settings hold for the whole process; the British locale gives 24-hour times such as "16:00".
    static void SetUpTestSuite() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    // GoogleTest builds a new fixture object for each test, so samples recorded by one test do not
    // change the burn rates of another.
    HourlyUsageStore history{std::nullopt, HourlyUsageStore::defaultMaxSamples};
};

TEST_F(ProviderWindowRowsTest, ALimitKeepsTheMostUsedWindowsAndCountsTheRest) {
    const auto provider = claude({
        {"Current session (5h)", state(0.3, in(7200), 18000)},
        {"Weekly · All models", state(0.8, in(3 * 86400), 604800)},
    });

    // With one place, 0.8 used beats 0.3, although the session comes first in label order.
    const auto one = Rows::make(provider, rowsNow, 1, false, history);
    EXPECT_EQ(labels(one), (std::vector<std::string>{"Weekly · All models"}));
    EXPECT_EQ(one.moreCount, 1);
    ASSERT_TRUE(one.visible[0].burnRate);

    // The flag lifts the limit of 1, and the rows return to label order instead of being ranked by
    // use.
    const auto all = Rows::make(provider, rowsNow, 1, true, history);
    EXPECT_EQ(labels(all), (std::vector<std::string>{"Current session (5h)", "Weekly · All models"}));
    EXPECT_EQ(all.moreCount, 0);
    // A limit above the number of windows cuts nothing, so the result equals the full list, order
    // included.
    EXPECT_EQ(Rows::make(provider, rowsNow, 5, false, history), all);
    // Zero and negative limits show no row, yet both windows are still counted as hidden.
    for (int limit : {0, -1}) {
        const auto none = Rows::make(provider, rowsNow, limit, false, history);
        EXPECT_TRUE(none.visible.empty());
        EXPECT_EQ(none.moreCount, 2);
    }

    const auto& session = all.visible[0];
    EXPECT_EQ(session.id(), "Current session (5h)");
    EXPECT_EQ(session.providerSlug, "claude-subscription");
    EXPECT_EQ(session.providerName, "Claude Subscription");
    EXPECT_EQ(session.fullLabel, "Claude 5h");
    EXPECT_EQ(session.percentText, "30%");
    EXPECT_EQ(session.resetText, "reset in 2h \u00b7 16:00");
    EXPECT_EQ(session.windowLength, 18000.0);
    // The reset is 2 of 5 hours away, so 3 hours have passed: 10800 / 18000.
    EXPECT_EQ(session.elapsedFraction, 0.6);
    // 0.3 used minus 0.6 elapsed, well outside the 0.1 band.
    EXPECT_EQ(session.pace, WindowPace::Result::behind(-0.3));
    // No samples: the average since the window began, 0.3 over 3 hours.
    ASSERT_TRUE(session.burnRate && session.burnRate->burnRatePercentPerHour);
    EXPECT_NEAR(*session.burnRate->burnRatePercentPerHour, 10, 1e-9);
    // Three days ahead is within six days, so the weekday stands without a date.
    EXPECT_EQ(all.visible[1].resetText, "reset in 3d \u00b7 Thu 14:00");
}

TEST_F(ProviderWindowRowsTest, WindowsAroundTheirResetAndWithoutOne) {
    // A window 30 s past its reset keeps its row and one 61 s past loses it; where between the two
    // the change falls is not pinned here.
    const auto provider = claude({
        {"A gone", state(0.9, in(-61), 18000)},
        {"B just reset", state(0.2, in(-30), 18000)},
        {"C in half a second", state(0.2, in(0.5))},
        {"D in 1.2 seconds", state(0.2, in(1.2))},
        {"E mystery", state(0.2, std::nullopt)},
    });
    const auto rows = Rows::make(provider, rowsNow, 0, true, history);
    EXPECT_EQ(labels(rows),
              (std::vector<std::string>{"B just reset", "C in half a second", "D in 1.2 seconds", "E mystery"}));
    EXPECT_EQ(rows.visible[0].resetText, "Reset now");
    // The time remaining is negative, and the elapsed share is held at 1 instead of growing past
    // it.
    EXPECT_EQ(rows.visible[0].elapsedFraction, 1.0);
    EXPECT_EQ(rows.visible[1].resetText, "Reset now");
    // From 1.2 s on the wait is rounded up to a full minute, whereas half a second already reads
    // as reset.
    EXPECT_EQ(rows.visible[2].resetText, "reset in 1m \u00b7 14:00");
    EXPECT_EQ(rows.visible[3].resetText, "Reset unavailable");
    // No length and no length in the label: still a row, without pace.
    EXPECT_EQ(rows.visible[3].windowLength, std::nullopt);
    EXPECT_EQ(rows.visible[3].elapsedFraction, std::nullopt);
    EXPECT_EQ(rows.visible[3].pace, WindowPace::Result::unavailable());
    EXPECT_EQ(Rows::make(provider, rowsNow, 0, false, history).moreCount, 4);  // the gone window is not counted

    // No windows and only expired windows both give the default Rows, with nothing shown and
    // nothing counted as hidden.
    EXPECT_EQ(Rows::make(claude({}), rowsNow, 1, false, history), Rows{});
    EXPECT_EQ(Rows::make(claude({{"Old", state(0.5, in(-3600))}}), rowsNow, 1, false, history), Rows{});
}

TEST_F(ProviderWindowRowsTest, RankingOfACutList) {
    // Equal percent: a reset ranks before none, the earlier reset first, then
    // the full label regardless of case.
    const auto provider = claude({
        {"alpha", state(0.5, std::nullopt)},
        {"Beta", state(0.5, in(7200))},
        {"gamma", state(0.5, in(3600))},
        {"Delta", state(0.5, in(3600))},
        {"top", state(0.9, std::nullopt)},
    });
    // "top" leads by percent alone, without a reset. Delta and gamma tie on percent and reset and
    // fall back to the label, Beta resets an hour later, and alpha, having no reset, is the one
    // cut despite its first place in the alphabet.
    EXPECT_EQ(labels(Rows::make(provider, rowsNow, 4, false, history)),
              (std::vector<std::string>{"top", "Delta", "gamma", "Beta"}));
}

TEST_F(ProviderWindowRowsTest, LabelsPercentsAndTexts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 1.7 and NaN check that percentages are brought into 0…1: they come out as 1 and 0.
    const auto provider = claude({
        {"Weekly · All models", state(1.7, in(3600), 604800)},
        {"Weekly A", state(nan, in(3600), 604800)},
        {"Current session (5h)", state(0.125, in(3600), 18000)},
        {"claude", state(0.375, in(3600))},
    });
    const auto rows = Rows::make(provider, rowsNow, 0, true, history);
    ASSERT_EQ(rows.visible.size(), 4u);
    // Window order is plain text order of the raw labels; the two weekly
    // windows read alike and take their descriptive labels.
    EXPECT_EQ(rows.visible[0].fullLabel, "Claude 5h");
    // 12.5 gives 12 here and 37.5 gives 38 in the last row: halves go to the even neighbour.
    EXPECT_EQ(rows.visible[0].percentText, "12%");
    EXPECT_EQ(rows.visible[1].fullLabel, "Claude Weekly usage limit");
    EXPECT_EQ(rows.visible[1].percent, 0);
    EXPECT_EQ(rows.visible[1].percentText, "0%");
    EXPECT_EQ(rows.visible[2].fullLabel, "Claude Weekly all-model limit");
    EXPECT_EQ(rows.visible[2].percent, 1);
    EXPECT_EQ(rows.visible[2].percentText, "100%");
    EXPECT_EQ(rows.visible[3].fullLabel, "Claude");  // the same as the provider label apart from case
    EXPECT_EQ(rows.visible[3].percentText, "38%");
}

TEST_F(ProviderWindowRowsTest, BurnRatesReadTheStoreForTheReturnedRowsOnly) {
    SpendSnapshot::SnapshotWindow window({.label = "Current session (5h)", .percent = 0.45, .limitWindowSeconds = 18000});
    // The sample counts from the time passed to record(), ten minutes before now, not from
    // writtenAt; the 30 %/h expected at the end depends on that gap.
    history.record(SpendSnapshot({.writtenAt = rowsNow,
                                  .providers = {SpendSnapshot::SnapshotProvider({.slug = "claude-subscription",
                                                                                 .displayName = "Claude",
                                                                                 .kind = "subscription",
                                                                                 .windows = {window}})}}),
                   in(-600));
    const auto provider = claude({
        {"Current session (5h)", state(0.5, in(3 * 3600), 18000)},
        {"Weekly · All models", state(0.1, in(3 * 86400), 604800)},
    });
    // Taken after recording and right before make(), so the difference counts only the series that
    // make() builds.
    const auto builds = history.seriesBuildCount();
    const auto rows = Rows::make(provider, rowsNow, 1, false, history);
    ASSERT_EQ(labels(rows), (std::vector<std::string>{"Current session (5h)"}));
    // One series for the one row kept; the weekly window that was cut causes no store lookup of
    // its own.
    EXPECT_EQ(history.seriesBuildCount(), builds + 1);
    // 5 points in 600 s are 30 an hour. The remaining 50 points last 6000 s, until 15:40, which is
    // 1h 20m before the reset at 17:00.
    EXPECT_EQ(rows.visible[0].burnRate->displayText(rowsNow), "30%/h \u00b7 ~1h 40m left \u00b7 out 15:40 (1h 20m early)");
}

}  // namespace
}  // namespace corvane
