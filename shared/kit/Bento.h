#pragma once
// Card metrics shared by the dashboards, the popover, the provider screens and
// the widget views; the window most at risk; the month-end spend projection;
// the year of daily peaks laid out as 53 week columns of 7 weekdays. Pure.

#include <optional>
#include <string>
#include <vector>

#include <QTimeZone>

#include "shared/kit/VisualKit.h"
#include "shared/model/JsonCoding.h"

namespace corvane {

// The calendar the bento arithmetic runs in: Gregorian days in a time zone,
// weeks starting on a given weekday.
struct KitCalendar {
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    Qt::DayOfWeek firstDayOfWeek = Qt::Monday;
    // The system time zone and the system locale's first weekday.
    static KitCalendar current();
};

namespace CorvaneBento {

inline constexpr int cardRadius = 15;
inline constexpr int gap = 11;
inline constexpr int padding = 13;
inline constexpr int hairlineWidth = 1;
inline constexpr KitTint hairlineColor{KitColor::primary, 0.08};

struct RiskWindow {
    std::string providerSlug;
    std::string providerName;
    std::string label;
    double percent = 0;  // 0…1
    std::optional<Date> resetAt;
    std::optional<double> windowLength;  // seconds

    // Limits `percent` to 0…1 (NaN counts as 0).
    RiskWindow(std::string providerSlug, std::string providerName, std::string label, double percent,
               std::optional<Date> resetAt = std::nullopt, std::optional<double> windowLength = std::nullopt);
    std::string id() const { return providerSlug + ":" + label; }
    bool operator==(const RiskWindow&) const = default;
};

// Highest percent, then earliest reset (none counts as last), then slug, then label.
std::optional<RiskWindow> mostAtRisk(const std::vector<RiskWindow>& windows);
// The windows in the order mostAtRisk() ranks them: the one it picks first,
// then each that it would pick were the ones before it gone.
std::vector<RiskWindow> byRisk(std::vector<RiskWindow> windows);

// Fixed costs plus metered spend so far extrapolated to the whole month.
double projectedMonthlySpend(double fixed, double variableMonthToDate, Date at,
                             const KitCalendar& calendar = KitCalendar::current());

inline constexpr int activityWeeks = 53;
inline constexpr int activityCellCount = activityWeeks * 7;

struct ActivityDay {
    std::string day;  // "%04d-%02d-%02d"
    double peak = 0;  // 0…1
    ActivityDay(std::string day, double peak);
    bool operator==(const ActivityDay&) const = default;
};

struct ActivityCell {
    std::string day;
    int weekIndex = 0;     // 0 oldest … 52 the week of the end date
    int weekdayIndex = 0;  // 0 … 6 from the calendar's first weekday
    std::optional<double> peak;
    std::optional<int> level;  // 1…4 when there is a peak
    bool operator==(const ActivityCell&) const = default;
};

// 1 below 0.25, 2 below 0.5, 3 below 0.8, else 4.
int activityLevel(double peak);

// 371 cells, oldest first; the last column holds the week of `endingAt`.
std::vector<ActivityCell> activityGrid(const std::vector<ActivityDay>& days, Date endingAt,
                                       const KitCalendar& calendar = KitCalendar::current());

}  // namespace CorvaneBento

}  // namespace corvane
