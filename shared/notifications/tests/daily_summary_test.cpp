#include "shared/notifications/DailySummary.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace corvane {
namespace {

SummaryCalendar warsaw() {
    SummaryCalendar calendar;
    calendar.timeZone = QTimeZone("Europe/Warsaw");
    return calendar;
}

Date at(int y, int m, int d, int h, int min = 0) {
    const QDateTime local(QDate(y, m, d), QTime(h, min), QTimeZone("Europe/Warsaw"));
    return Date(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

TEST(DailySummaryPlan, NextSummaryIsTheNextWorkingDayAtTheHour) {
    const auto calendar = warsaw();
    struct Case {
        int hour;
        Date after;
        Date expected;
    };
    const Case cases[] = {
        {9, at(2026, 1, 9, 8, 59), at(2026, 1, 9, 9)},  // Friday, before
        {9, at(2026, 1, 9, 9), at(2026, 1, 12, 9)},     // Friday at the hour: Monday
        {9, at(2026, 1, 10, 7), at(2026, 1, 12, 9)},    // Saturday
        {23, at(2026, 1, 12, 22), at(2026, 1, 12, 23)},
        {30, at(2026, 1, 12, 22), at(2026, 1, 12, 23)},  // out of range: clamped
        {-4, at(2026, 1, 12, 22), at(2026, 1, 13, 0)},
        {9, at(2026, 3, 27, 10), at(2026, 3, 30, 9)},  // across the spring clock change
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DailySummary::nextFireDate(c.hour, c.after, calendar), c.expected)
            << isoDateString(c.after) << " hour " << c.hour;
    }
    auto idle = calendar;
    idle.workingDays.clear();
    EXPECT_FALSE(DailySummary::nextFireDate(9, at(2026, 1, 9, 8), idle));
}

TEST(DailySummaryPlan, ForecastCountsFixedPricesOnceAndExtrapolatesTheRest) {
    const auto calendar = warsaw();
    struct Case {
        MonthSpend spend;
        Date now;
        DailySummary::Figures expected;
    };
    const Case cases[] = {
        {{0, 300}, at(2026, 4, 15, 9), {20, 600}},
        {{0, 10.5}, at(2026, 3, 1, 9), {10.5, 325}},
        {{20, 0.5}, at(2026, 3, 1, 9), {20.5, 35}},  // 20 + 0.5 × 31
        {{0, 100}, at(2026, 6, 3, 9), {100.0 / 3, 1000}},
    };
    for (const auto& c : cases) {
        const auto figures = DailySummary::figures(c.spend, c.now, calendar);
        EXPECT_DOUBLE_EQ(figures.rate, c.expected.rate) << isoDateString(c.now);
        EXPECT_EQ(figures.forecast, c.expected.forecast) << isoDateString(c.now);
    }
}

TEST(DailySummaryPlan, BodyWritesTheRateWithAtMostTwoDecimals) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(DailySummary::body({20, 600}, english), "Yesterday spent: $20. Forecast end-of-month: $600.");
    EXPECT_EQ(DailySummary::body({100.0 / 3, 1000}, english), "Yesterday spent: $33.33. Forecast end-of-month: $1000.");
    EXPECT_EQ(DailySummary::body({1234.5, 40000}, english), "Yesterday spent: $1234.5. Forecast end-of-month: $40000.");
}

}  // namespace
}  // namespace corvane
