/*
 * Ranks usage windows by risk, projects a month's spend and lays daily peaks out as a week grid.
 * Both rankings share one comparison, so they cannot disagree. The projection and the grid turn
 * instants into calendar days through the same helper, in the zone of the calendar passed in.
 */
#include "shared/kit/Bento.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <QDateTime>
#include <QLocale>

namespace corvane {

namespace {

QDate calendarDay(Date at, const QTimeZone& zone) {
    const auto ms = at.time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(ms, zone).date();
}

// The grid looks peaks up by this text, so an ActivityDay must use the same zero-padded form to be
// found.
std::string dayText(const QDate& date) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    return buf;
}

// NaN needs its own test, since std::clamp would hand it back unchanged.
double clampUnit(double value) {
    if (std::isnan(value)) return 0;
    return std::clamp(value, 0.0, 1.0);
}

}  // namespace

KitCalendar KitCalendar::current() { return {QTimeZone::systemTimeZone(), QLocale::system().firstDayOfWeek()}; }

namespace CorvaneBento {

RiskWindow::RiskWindow(std::string providerSlug, std::string providerName, std::string label, double percent,
                       std::optional<Date> resetAt, std::optional<double> windowLength)
    : providerSlug(std::move(providerSlug)),
      providerName(std::move(providerName)),
      label(std::move(label)),
      percent(clampUnit(percent)),
      resetAt(resetAt),
      windowLength(windowLength) {}

namespace {
// Needs percents free of NaN to be a consistent order; the RiskWindow constructor sees to that.
bool moreAtRisk(const RiskWindow& a, const RiskWindow& b) {
    if (a.percent != b.percent) return a.percent > b.percent;
    if (a.resetAt != b.resetAt) {
        if (!a.resetAt) return false;  // no reset counts as the distant future
        if (!b.resetAt) return true;
        return *a.resetAt < *b.resetAt;
    }
    if (a.providerSlug != b.providerSlug) return a.providerSlug < b.providerSlug;
    return a.label < b.label;
}
}  // namespace

std::optional<RiskWindow> mostAtRisk(const std::vector<RiskWindow>& windows) {
    if (windows.empty()) return std::nullopt;
    // The comparison puts the riskier window first, so the minimum is the one most at risk.
    return *std::min_element(windows.begin(), windows.end(), moreAtRisk);
}

std::vector<RiskWindow> byRisk(std::vector<RiskWindow> windows) {
    std::stable_sort(windows.begin(), windows.end(), moreAtRisk);
    return windows;
}

double projectedMonthlySpend(double fixed, double variableMonthToDate, Date at, const KitCalendar& calendar) {
    const double fixedPart = std::isfinite(fixed) && fixed > 0 ? fixed : 0;
    double variable = variableMonthToDate;
    // Spend that is zero, negative or not finite adds nothing, leaving the fixed part alone.
    if (!(std::isfinite(variable) && variable > 0)) {
        if (fixedPart > 0)
            variable = 0;
        else
            return 0;
    }
    const QDate date = calendarDay(at, calendar.timeZone);
    const int day = date.isValid() ? std::max(1, date.day()) : 1;
    const int daysInMonth = date.isValid() ? date.daysInMonth() : 30;
    // With 20 fixed and 30 spent by 10 April, this gives 20 + 30 / 10 * 30 = 110.
    return fixedPart + variable / day * daysInMonth;
}

ActivityDay::ActivityDay(std::string day, double peak) : day(std::move(day)), peak(clampUnit(peak)) {}

int activityLevel(double peak) {
    // A recorded peak of 0 still gets level 1; only a day without a record has no level.
    if (peak < 0.25) return 1;
    if (peak < 0.5) return 2;
    if (peak < 0.8) return 3;
    return 4;
}

std::vector<ActivityCell> activityGrid(const std::vector<ActivityDay>& days, Date endingAt,
                                       const KitCalendar& calendar) {
    // Whole calendar days, so a summer-time change inside the span moves nothing.
    const QDate end = calendarDay(endingAt, calendar.timeZone);
    if (!end.isValid()) return {};
    // Days since the week began; adding 7 keeps it from going negative. With weeks starting on
    // Sunday (7), a Monday (1) gives (1 - 7 + 7) % 7 = 1.
    const int offset = (end.dayOfWeek() - int(calendar.firstDayOfWeek) + 7) % 7;
    const QDate weekStart = end.addDays(-offset);
    const QDate gridStart = weekStart.addDays(-7 * (activityWeeks - 1));

    std::map<std::string, double> peaks;
    for (const auto& d : days) {
        auto [it, inserted] = peaks.emplace(d.day, d.peak);
        // A day listed twice keeps its higher peak, whatever the order of the entries.
        if (!inserted) it->second = std::max(it->second, d.peak);
    }

    std::vector<ActivityCell> cells;
    cells.reserve(activityCellCount);
    // Runs to the end of the last week, so days after the end date get cells too.
    for (int i = 0; i < activityCellCount; ++i) {
        const QDate date = gridStart.addDays(i);
        if (!date.isValid()) continue;
        ActivityCell cell{dayText(date), i / 7, i % 7, std::nullopt, std::nullopt};
        if (auto it = peaks.find(cell.day); it != peaks.end()) {
            cell.peak = it->second;
            cell.level = activityLevel(it->second);
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

}  // namespace CorvaneBento

}  // namespace corvane
