#pragma once
// The daily summary's arithmetic: when the next one is due (working days at
// the chosen hour) and what it says (the month's average spend per day so
// far and the month-end forecast).

#include "shared/model/JsonCoding.h"

#include <QList>
#include <QLocale>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

struct SummaryCalendar {
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    QList<Qt::DayOfWeek> workingDays{Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday};
    // The system time zone and the system locale's working days.
    static SummaryCalendar current();
};

// The month's spend split as the overview splits it, in `currency` (the
// display currency).
struct MonthSpend {
    double fixed = 0;     // subscription prices
    double variable = 0;  // metered spend so far (API, extra usage)
    std::string currency = "USD";
    double total() const { return fixed + variable; }
};

namespace DailySummary {

inline constexpr const char* title = "Corvane daily";

// The next working-day moment at `hour` (clamped to 0-23) strictly after
// `after`; none when the calendar cannot build one.
std::optional<Date> nextFireDate(int hour, Date after, const SummaryCalendar& calendar = SummaryCalendar::current());

struct Figures {
    double rate = 0;            // the forecast's share of one day of the month
    std::int64_t forecast = 0;  // month-end total, truncated
    std::string currency = "USD";
    bool operator==(const Figures&) const = default;
};
// One model for both figures: fixed prices count once in the month, the
// metered part is extrapolated from the days elapsed; the rate is that
// month-end total spread over the month's days.
Figures figures(const MonthSpend& spend, Date now, const SummaryCalendar& calendar = SummaryCalendar::current());

// "Yesterday spent: <rate>. Forecast end-of-month: <forecast>.", the amounts
// as the money kit writes them in the figures' currency.
std::string body(const Figures& figures, const QLocale& locale = QLocale());

}  // namespace DailySummary

}  // namespace corvane
