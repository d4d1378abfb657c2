#include "shared/notifications/DailySummary.h"

#include "shared/kit/Bento.h"
#include "shared/model/CurrencyFX.h"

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
    auto at = [&](QDate d) { return QDateTime(d, QTime(clamped, 0), calendar.timeZone); };
    QDateTime moment = at(day);
    if (!moment.isValid()) return std::nullopt;
    if (fromQt(moment) <= after) {
        day = day.addDays(1);
        moment = at(day);
    }
    // A week without working days has no next summary.
    for (int guard = 0; guard < 7 && !calendar.workingDays.contains(Qt::DayOfWeek(day.dayOfWeek())); ++guard) {
        day = day.addDays(1);
        moment = at(day);
    }
    if (!moment.isValid() || !calendar.workingDays.contains(Qt::DayOfWeek(day.dayOfWeek()))) return std::nullopt;
    return fromQt(moment);
}

Figures figures(const MonthSpend& spend, Date now, const SummaryCalendar& calendar) {
    const QDate today = toQt(now, calendar.timeZone).date();
    const int elapsed = std::max(today.day(), 1);
    Figures out;
    out.rate = spend.total() / elapsed;
    KitCalendar kit;
    kit.timeZone = calendar.timeZone;
    const double forecast = std::trunc(CorvaneBento::projectedMonthlySpend(spend.fixed, spend.variable, now, kit));
    constexpr double limit = 9.2e18;  // inside the 64-bit range
    out.forecast = std::isfinite(forecast) ? static_cast<std::int64_t>(std::clamp(forecast, -limit, limit)) : 0;
    return out;
}

std::string body(const Figures& figures, const QLocale& locale) {
    return "Yesterday spent: $" + CurrencyFX::formatNumber(figures.rate, 2, locale) +
           ". Forecast end-of-month: $" + std::to_string(figures.forecast) + ".";
}

}  // namespace DailySummary

}  // namespace corvane
