/*
 * Checks risk ranking, month-end spending projection and the activity grid against fixed dates,
 * mostly in the Warsaw time zone. Two helpers turn calendar dates and clock times into Date
 * values, and each test runs tables of cases through the functions. The dates are chosen around
 * clock changes, a leap day and a month boundary, where counting by elapsed hours or by UTC days
 * would give other answers.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include <QDate>
#include <QDateTime>

#include "shared/kit/Bento.h"

using namespace corvane;
using namespace corvane::CorvaneBento;
using namespace std::chrono_literals;

namespace {

const QTimeZone kWarsaw("Europe/Warsaw");

// Reads the numbers as wall-clock time in the zone, so the same arguments give different instants
// in Warsaw and UTC.
Date localDate(int y, int m, int d, int h, int min, const QTimeZone& zone = kWarsaw) {
    const QDateTime dt(QDate(y, m, d), QTime(h, min), zone);
    return Date(std::chrono::milliseconds(dt.toMSecsSinceEpoch()));
}

Date utc(int y, int m, int d, int h = 12) { return localDate(y, m, d, h, 0, QTimeZone::utc()); }

}  // namespace

TEST(BentoTest, RiskWindowsClampAndTheMostPressingWins) {
    EXPECT_EQ(RiskWindow("s", "S", "l", 1.4).percent, 1);
    EXPECT_EQ(RiskWindow("s", "S", "l", -0.2).percent, 0);
    EXPECT_EQ(RiskWindow("claude", "Claude", "Weekly", 0.5).id(), "claude:Weekly");
    EXPECT_EQ(mostAtRisk({}), std::nullopt);

    const Date ten = utc(2026, 5, 1, 10), noon = utc(2026, 5, 1, 12);
    struct Case {
        std::vector<RiskWindow> windows;
        std::string expectedId;
        const char* what;
    };
    // In each pair the expected winner stands second, so returning the first window would fail
    // every case. Rows also set a weaker rule against the one tested: in the first, the loser has
    // the earlier reset, and in the fourth, the label "x" would win if labels came before slugs.
    const Case cases[] = {
        {{{"a", "A", "x", 0.5, ten}, {"b", "B", "y", 0.9, noon}}, "b:y", "higher percent first"},
        {{{"a", "A", "x", 0.9, noon}, {"b", "B", "y", 0.9, ten}}, "b:y", "earlier reset first"},
        {{{"a", "A", "x", 0.9}, {"b", "B", "y", 0.9, noon}}, "b:y", "a dated reset beats none"},
        {{{"b", "B", "x", 0.9, ten}, {"a", "A", "z", 0.9, ten}}, "a:z", "slug ascending"},
        {{{"a", "A", "z", 0.9}, {"a", "A", "y", 0.9}}, "a:y", "label ascending"},
    };
    for (const auto& c : cases) {
        auto top = mostAtRisk(c.windows);
        ASSERT_TRUE(top) << c.what;
        EXPECT_EQ(top->id(), c.expectedId) << c.what;
        // The ranking starts with the same window and puts the other after it.
        const auto ranked = byRisk(c.windows);
        // Stops the test here on a wrong size, since the lines below index two elements.
        ASSERT_EQ(ranked.size(), 2u) << c.what;
        EXPECT_EQ(ranked[0].id(), c.expectedId) << c.what;
        EXPECT_NE(ranked[1].id(), c.expectedId) << c.what;
    }
    EXPECT_TRUE(byRisk({}).empty());
}

TEST(BentoTest, MonthEndProjection) {
    const KitCalendar calendar{kWarsaw, Qt::Monday};
    struct Case {
        double fixed, variable;
        Date at;
        double expected;
    };
    // The variable part is divided by the day of the month and multiplied by the month's length,
    // then the fixed part is added: 30 / 10 * 30 + 20 = 110. A NaN variable part leaves only the
    // fixed 20, and a negative total is expected as 0.
    const Case cases[] = {
        {20, 30, localDate(2026, 4, 10, 12, 0), 110},
        {0, 5, localDate(2026, 3, 1, 12, 0), 155},
        {20, std::nan(""), localDate(2026, 4, 10, 12, 0), 20},
        {-5, 0, localDate(2026, 4, 10, 12, 0), 0},
        {0, 29, localDate(2028, 2, 29, 12, 0), 29},
        // 23:30 UTC on 31 March is already 1 April in Warsaw: day 1 of 30.
        {0, 2, utc(2026, 3, 31, 23) + 30min, 60},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(projectedMonthlySpend(c.fixed, c.variable, c.at, calendar), c.expected)
            << c.fixed << " " << c.variable;
}

TEST(BentoTest, ActivityGridAcrossSummerTimeChanges) {
    // The span holds both clock changes of Europe/Warsaw; the system zone is set too.
    setenv("TZ", "Europe/Warsaw", 1);
    // Makes the C library reread TZ, which the case built on systemTimeZone() depends on.
    tzset();
    struct Case {
        KitCalendar calendar;
        Date endingAt;
        const char* firstDay;
        const char* endDay;
        int endWeekday;
    };
    // Each grid has 53 weeks and starts on the calendar's first weekday, 52 weeks before the week
    // of the end day. 15 April 2026 is a Wednesday, so it has index 2 when weeks start on Monday
    // and 3 when they start on Sunday.
    const Case cases[] = {
        {{kWarsaw, Qt::Monday}, localDate(2026, 4, 15, 12, 0), "2025-04-14", "2026-04-15", 2},
        {{kWarsaw, Qt::Sunday}, localDate(2026, 4, 15, 12, 0), "2025-04-13", "2026-04-15", 3},
        // Late on the day the clocks go forward; still that Sunday locally.
        {{kWarsaw, Qt::Monday}, localDate(2026, 3, 29, 23, 30), "2025-03-24", "2026-03-29", 6},
        {{QTimeZone::systemTimeZone(), Qt::Monday}, localDate(2026, 10, 25, 23, 59), "2025-10-20", "2026-10-25", 6},
    };
    for (const auto& c : cases) {
        const auto cells = activityGrid({}, c.endingAt, c.calendar);
        ASSERT_EQ(cells.size(), 371u) << c.endDay;
        EXPECT_EQ(cells.front().day, c.firstDay);
        QDate expected = QDate::fromString(QString::fromStdString(cells.front().day), Qt::ISODate);
        int found = -1;
        for (int i = 0; i < 371; ++i) {
            // The expected date advances by calendar days, free of clock changes, so a day skipped
            // or repeated by a 23- or 25-hour day shows at its own cell.
            ASSERT_EQ(cells[i].day, expected.toString(Qt::ISODate).toStdString()) << "cell " << i;
            EXPECT_EQ(cells[i].weekIndex, i / 7);
            EXPECT_EQ(cells[i].weekdayIndex, i % 7);
            if (cells[i].day == c.endDay) found = i;
            expected = expected.addDays(1);
        }
        ASSERT_GE(found, 0) << c.endDay;
        // Cell 366 for the first case: 366 / 7 is week 52, remainder 2. The grid runs on to the
        // end of that week.
        EXPECT_EQ(cells[found].weekIndex, 52) << c.endDay;
        EXPECT_EQ(cells[found].weekdayIndex, c.endWeekday) << c.endDay;
    }
    unsetenv("TZ");
    tzset();
}

TEST(BentoTest, ActivityLevelsAndMatching) {
    const KitCalendar calendar{kWarsaw, Qt::Monday};
    // Holds a day given twice, an unpadded date, a date years earlier and a peak above 1, next to
    // ordinary entries.
    const std::vector<ActivityDay> days{
        {"2026-04-01", 0.25}, {"2026-04-02", 0.8}, {"2026-04-03", 0.79}, {"2026-04-04", 0},
        {"2026-04-05", 0.3},  {"2026-04-05", 0.6}, {"2026-4-6", 0.9},    {"2020-01-01", 0.9},
        {"2026-04-07", 1.7},
    };
    const auto cells = activityGrid(days, localDate(2026, 4, 15, 12, 0), calendar);
    std::map<std::string, ActivityCell> byDay;
    int withData = 0;
    for (const auto& c : cells) {
        byDay.emplace(c.day, c);
        if (c.peak) ++withData;
        // A cell has both peak and level or neither, so a day without data differs from a day with
        // peak 0.
        EXPECT_EQ(c.peak.has_value(), c.level.has_value());
    }
    struct Case {
        const char* day;
        double peak;
        int level;
    };
    // Peak 0 is level 1, and 0.79 against 0.8 pins the step from level 3 to 4. The repeated day
    // must show 0.6 rather than 0.3, and 1.7 is capped at 1.
    const Case cases[] = {{"2026-04-01", 0.25, 2}, {"2026-04-02", 0.8, 4}, {"2026-04-03", 0.79, 3},
                          {"2026-04-04", 0, 1},    {"2026-04-05", 0.6, 3}, {"2026-04-07", 1, 4}};
    for (const auto& c : cases) {
        const auto& cell = byDay.at(c.day);
        EXPECT_EQ(cell.peak, c.peak) << c.day;
        EXPECT_EQ(cell.level, c.level) << c.day;
    }
    EXPECT_FALSE(byDay.at("2026-04-06").peak);  // "2026-4-6" is not the day form
    // Nine entries less the repeat, the unpadded date and the old one leave six.
    EXPECT_EQ(withData, 6);                     // 2020 lies outside the span
}
