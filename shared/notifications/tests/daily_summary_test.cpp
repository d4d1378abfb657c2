/*
 * Checks the daily summary from planning to text: when the next one falls due, which rate and
 * month-end forecast the spend gives, and how those figures are written. Calendar and moment are
 * passed in, so the dates are fixed to Warsaw time whatever the machine's zone.
 */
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
    // The result lies strictly after the given moment, which is why Friday at nine moves on to
    // Monday. -4 is clamped to 0, and midnight of the 12th has passed by 22:00, so the 13th is
    // due.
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
    // With no working days the search has to end without a date.
    auto idle = calendar;
    idle.workingDays.clear();
    EXPECT_FALSE(DailySummary::nextFireDate(9, at(2026, 1, 9, 8), idle));
}

TEST(DailySummaryPlan, RateAndForecastFollowOneModel) {
    const auto calendar = warsaw();
    struct Case {
        MonthSpend spend;
        Date now;
        double rate;
        std::int64_t forecast;
        int monthDays;
    };
    // The subscription is spread over the days of the month, the other spend over the days so far.
    // 300 by the 15th is 20 a day, times 30 is 600; 10.5 times 31 is 325.5, and the forecast drops
    // the fraction.
    const Case cases[] = {
        {{0, 300}, at(2026, 4, 15, 9), 20, 600, 30},
        {{0, 10.5}, at(2026, 3, 1, 9), 10.5, 325, 31},
        // The $20 subscription counts once in the month, in the rate as in the forecast.
        {{20, 0.5}, at(2026, 3, 1, 9), 35.5 / 31, 35, 31},  // 20 + 0.5 × 31
        {{20, 0}, at(2026, 2, 27, 9), 20.0 / 28, 20, 28},
        {{0, 100}, at(2026, 6, 3, 9), 100.0 / 3, 1000, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(isoDateString(c.now));
        const auto figures = DailySummary::figures(c.spend, c.now, calendar);
        EXPECT_DOUBLE_EQ(figures.rate, c.rate);
        EXPECT_EQ(figures.forecast, c.forecast);
        // The cast truncates, so the small addition keeps a product such as 100.0 / 3 × 30 from
        // ending just below 1000 and giving 999.
        EXPECT_EQ(static_cast<std::int64_t>(figures.rate * c.monthDays + 1e-9), figures.forecast);
    }
}

TEST(DailySummaryPlan, BodyWritesTheAmountsInTheDisplayCurrency) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    struct Case {
        DailySummary::Figures figures;
        const QLocale& locale;
        const char* expected;
    };
    // Whole amounts lose their decimals and others get two. The locale sets the separators and the
    // form of the currency, not the language of the sentence; the currency code is accepted in
    // lower case.
    const Case cases[] = {
        {{20, 600, "USD"}, english, "Yesterday spent: $20. Forecast end-of-month: $600."},
        {{100.0 / 3, 1000, "USD"}, english, "Yesterday spent: $33.33. Forecast end-of-month: $1,000."},
        {{1234.5, 40000, "USD"}, english, "Yesterday spent: $1,234.50. Forecast end-of-month: $40,000."},
        {{3.5, 100, "eur"}, english, "Yesterday spent: €3.50. Forecast end-of-month: €100."},
        {{12.5, 380, "PLN"}, polish, "Yesterday spent: 12,50\u00a0zł. Forecast end-of-month: 380\u00a0zł."},
        {{12.5, 380, "PLN"}, english, "Yesterday spent: PLN\u00a012.50. Forecast end-of-month: PLN\u00a0380."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DailySummary::body(c.figures, c.locale), c.expected) << c.figures.currency;
}

}  // namespace
}  // namespace corvane
