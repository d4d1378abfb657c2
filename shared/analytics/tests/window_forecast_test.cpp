// Window forecast: time to limit, its visibility, compact durations, reset clocks;
// and the unknown-gauge rule.
#include "shared/analytics/WindowForecast.h"
#include "shared/analytics/WindowGaugeUnknownPolicy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace corvane {
namespace {

using std::chrono::seconds;

TEST(WindowForecast, TimeToLimitWithinItsBounds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double current, previous, elapsed;
        std::optional<std::int64_t> eta;
    } cases[] = {
        {0.5, 0.4, 900, 4500},             // 40 %/h
        {0.5, 0.4, 899, std::nullopt},     {0.5, 0.4, 21601, std::nullopt},
        {0.6, 0.5, 21600, 86400},          {0.49, 0.4, 900, std::nullopt},
        {1.0, 0.9, 900, std::nullopt},     {0.6, -0.2, 900, std::nullopt},  // rise 0.6: 240 %/h
        {0.504, 0.5, 900, std::nullopt},   {0.505, 0.5, 900, 89100},          // rises of 0.004 and 0.005
        {0.75, 0.25, 1500, 750},           // exactly 120 %/h
        {0.75, 0.25, 1499, std::nullopt},  {0.8, 0.85, 900, std::nullopt},
        {nan, 0.4, 900, std::nullopt},     {0.6, nan, 900, std::nullopt},
        {0.6, 0.5, nan, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowForecast::etaSeconds(c.current, c.previous, c.elapsed), c.eta)
            << c.current << " " << c.previous << " " << c.elapsed;
}

// The reading an estimate starts from is the newest 900…21600 s old, in
// whatever order the history holds them.
TEST(WindowForecast, TheSpacedReadingIsTheNewestFarEnoughBack) {
    const Date now = dateFromSecondsSince1970(1'800'000'000);
    const auto at = [&](int ago, double percent) { return WindowBurnRate::Sample{now - seconds(ago), percent}; };
    const struct {
        std::vector<WindowBurnRate::Sample> samples;
        std::optional<WindowBurnRate::Sample> spaced;
    } cases[] = {
        {{}, std::nullopt},
        {{at(300, 0.5), at(600, 0.4), at(899, 0.3)}, std::nullopt},
        {{at(21601, 0.1), at(1200, 0.3), at(900, 0.4), at(600, 0.5), at(300, 0.6)}, at(900, 0.4)},
        {{at(900, 0.4), at(21600, 0.1)}, at(900, 0.4)},
        {{at(21600, 0.1), at(-60, 0.9)}, at(21600, 0.1)},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowForecast::spacedReading(c.samples, now), c.spaced);
}

TEST(WindowForecast, AnEstimateShowsOnlyBeforeTheResetAndWithinTheHorizon) {
    const Date now = dateFromSecondsSince1970(1'800'000'000);
    const double horizon = WindowForecast::displayHorizonSeconds;
    EXPECT_EQ(WindowForecast::visibleEtaSeconds(3600, now + seconds(3600), now, horizon), std::nullopt);
    EXPECT_EQ(WindowForecast::visibleEtaSeconds(3600, now + seconds(3601), now, horizon), 3600);
    EXPECT_EQ(WindowForecast::visibleEtaSeconds(21601, now + seconds(90000), now, horizon), std::nullopt);
    EXPECT_EQ(WindowForecast::visibleEtaSeconds(21600, now + seconds(90000), now, horizon), 21600);
    EXPECT_EQ(WindowForecast::visibleEtaSeconds(3600, std::nullopt, now, horizon), std::nullopt);
    EXPECT_EQ(WindowForecast::visibleEtaSeconds(0, now + seconds(3601), now, horizon), std::nullopt);
    EXPECT_EQ(WindowForecast::visibleEtaSeconds(std::nullopt, now + seconds(3601), now, horizon), std::nullopt);
}

TEST(WindowForecast, CompactDurations) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "1m"},         {-30, "1m"},        {59, "1m"},     {61, "2m"},     {3540, "59m"},
        {3600, "1h"},      {3660, "1h 1m"},    {86340, "23h 59m"}, {86400, "1d"}, {90000, "1d 1h"},
        {90060, "1d 1h"},  {273600, "3d 4h"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(WindowForecast::compactDuration(seconds), text) << seconds;
}

TEST(WindowForecast, ResetClockTextNamesTheWeekdayFromTheNextDay) {
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const QTimeZone utc("UTC");
    const Date now = *parseIsoDate("2026-01-05T14:05:00Z");  // a Monday
    EXPECT_EQ(WindowForecast::resetClockText(now + seconds(86400), now, british, utc), "Tue 14:05");
    // Under a day away but past midnight: tomorrow, not a time today.
    EXPECT_EQ(WindowForecast::resetClockText(now + seconds(86399), now, british, utc), "Tue 14:04");
    EXPECT_EQ(WindowForecast::resetClockText(now + seconds(35640), now, british, utc), "23:59");
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    const auto twelveHour = WindowForecast::resetClockText(now + seconds(3600), now, american, QTimeZone("America/New_York"));
    EXPECT_EQ(twelveHour.rfind("10:05", 0), 0u) << twelveHour;
    EXPECT_NE(twelveHour.find("AM"), std::string::npos) << twelveHour;
}

TEST(WindowGaugeUnknownPolicy, TheSixCases) {
    using Result = WindowGaugeUnknownPolicy::Result;
    const struct {
        bool issue, usable, expired;
        Result result;
    } cases[] = {
        {false, true, false, {false, false}}, {false, false, false, {false, false}},
        {true, true, false, {false, true}},   {true, false, false, {true, true}},
        {false, true, true, {true, true}},    {true, false, true, {true, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowGaugeUnknownPolicy::evaluate(c.issue, c.usable, c.expired), c.result)
            << c.issue << c.usable << c.expired;
}

}  // namespace
}  // namespace corvane
