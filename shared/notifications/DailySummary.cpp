/*
 * Finds the next due moment of the daily summary and builds its text. Scheduling turns a moment
 * into a calendar day in the calendar's time zone, steps by whole days and converts back. The text
 * takes two steps: figures() reduces the month's spend to numbers, which body() then formats.
 */
#include "shared/notifications/DailySummary.h"

#include "shared/kit/Bento.h"
#include "shared/kit/Money.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

SummaryCalendar SummaryCalendar::current() {
    SummaryCalendar calendar;
    const auto working = QLocale().weekdays();
    if (!working.isEmpty()) calendar.workingDays = working;
    return calendar;
}

namespace DailySummary {

namespace {

QDateTime toQt(Date date, const QTimeZone& zone) {
    return QDateTime::fromMSecsSinceEpoch(date.time_since_epoch().count(), zone);
}

Date fromQt(const QDateTime& moment) { return Date(std::chrono::milliseconds(moment.toMSecsSinceEpoch())); }

}  // namespace

std::optional<Date> nextFireDate(int hour, Date after, const SummaryCalendar& calendar) {
    const int clamped = std::clamp(hour, 0, 23);
    QDate day = toQt(after, calendar.timeZone).date();
    // Rebuilt from day and hour for each candidate instead of adding 24 hours, so the local hour
    // holds across a clock change.
    auto at = [&](QDate d) { return QDateTime(d, QTime(clamped, 0), calendar.timeZone); };
    QDateTime moment = at(day);
    if (!moment.isValid()) return std::nullopt;
    if (fromQt(moment) <= after) {
        // A moment equal to `after` counts as past, so asking again from a fire date moves on.
        day = day.addDays(1);
        moment = at(day);
    }
    // A week without working days has no next summary.
    for (int guard = 0; guard < 7 && !calendar.workingDays.contains(Qt::DayOfWeek(day.dayOfWeek())); ++guard) {
        day = day.addDays(1);
        moment = at(day);
    }
    // With Monday to Friday and hour 9, Friday 10:00 goes to Saturday, then the loop walks to
    // Monday 9:00.
    if (!moment.isValid() || !calendar.workingDays.contains(Qt::DayOfWeek(day.dayOfWeek()))) return std::nullopt;
    return fromQt(moment);
}

Figures figures(const MonthSpend& spend, Date now, const SummaryCalendar& calendar) {
    const QDate today = toQt(now, calendar.timeZone).date();
    const int monthDays = today.isValid() ? today.daysInMonth() : 30;
    KitCalendar kit;
    kit.timeZone = calendar.timeZone;
    const double projected = CorvaneBento::projectedMonthlySpend(spend.fixed, spend.variable, now, kit);
    Figures out;
    out.currency = spend.currency;
    // Taken before truncation: 93.90 projected over 30 days gives a rate of 3.13 and a forecast of
    // 93.
    out.rate = std::isfinite(projected) ? projected / monthDays : 0;
    const double forecast = std::trunc(projected);
    constexpr double limit = 9.2e18;  // inside the 64-bit range
    // Clamped before the cast, since converting a double outside the 64-bit range is undefined;
    // NaN and infinity become 0.
    out.forecast = std::isfinite(forecast) ? static_cast<std::int64_t>(std::clamp(forecast, -limit, limit)) : 0;
    return out;
}

std::string body(const Figures& figures, const QLocale& locale) {
    const auto money = [&](double value, int precision) {
        return CorvaneVariantA::money(value, figures.currency, precision, locale).toStdString();
    };
    return "Yesterday spent: " + money(figures.rate, 2) + ". Forecast end-of-month: " +
           money(double(figures.forecast), 0) + ".";
}

}  // namespace DailySummary

}  // namespace corvane
