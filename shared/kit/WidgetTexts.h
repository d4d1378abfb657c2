#pragma once
// Short texts for reset times, usage shares, data age, hidden counts, device
// names and one-line labels, used by the widget, the popover, the provider
// rows and the dashboards. All pure except the process-wide clock-label cache,
// which is guarded by one lock and safe across threads.

#include <cstddef>
#include <optional>

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include "shared/model/JsonCoding.h"

namespace corvane {

// Every percentage a person reads (windows, budgets, caps): the share × 100
// as a whole number, halves to the even neighbour as printf does (0.825
// gives "82%"), not capped (1.03 gives "103%"); not finite gives "0%".
long long shownPercent(double fraction);
QString shownPercentText(double fraction);

enum class ResetCountdownStyle { countdownOnly, withClock, withWeekday };

// "↺ 2h 5m", "↺ 3d 4h · Mon 14:05", "↺ now", "↺ —".
QString resetCountdownText(std::optional<Date> resetAt, Date now, ResetCountdownStyle style,
                           const QLocale& locale = QLocale(), const QTimeZone& timeZone = QTimeZone::systemTimeZone());
// The same in words, as a screen reader reads it: "resets in 2 h 5 min at
// 14:05", "resets in 3 d 4 h, Mon 14:05", "resets now", "no reset time".
QString spokenResetText(std::optional<Date> resetAt, Date now, const QLocale& locale = QLocale(),
                        const QTimeZone& timeZone = QTimeZone::systemTimeZone());

enum class ResetClockKind { time, weekdayTime, weekday, weekdayDateTime };

// The reset's clock text in the locale and time zone, formatted once per
// (kind, minute, locale, hour cycle, calendar, zone) and then served from a
// cache of at most 512 entries that is emptied whole when full.
QString resetClockLabel(ResetClockKind kind, Date resetAt, const QLocale& locale, const QTimeZone& timeZone);
inline constexpr std::size_t resetClockLabelCacheLimit = 512;
// When a reset (or another moment) falls, as every surface writes it, in the
// locale and time zone and without seconds: the clock time alone on the
// same day as `now` ("14:05"), the weekday with it up to six days away
// ("Tue 14:05"), and the date too a week or more away ("Tue 13 Jan 14:05").
QString resetMomentText(Date at, Date now, const QLocale& locale = QLocale(),
                        const QTimeZone& timeZone = QTimeZone::systemTimeZone());
// The clock time alone, hours and minutes in the locale's form, never
// seconds (the C locale's short form carries them): "07:00", "7:00 AM".
QString clockTimeText(Date at, const QLocale& locale = QLocale(),
                      const QTimeZone& timeZone = QTimeZone::systemTimeZone());
std::size_t resetClockLabelCacheCount();  // for tests
void clearResetClockLabelCache();         // for tests

// How one window's figure is shown.
struct WidgetWindowUsagePresentation {
    enum class Kind { live, awaitingRefresh, unavailable };
    Kind kind = Kind::unavailable;
    double fraction = 0;  // live only, 0…1

    static WidgetWindowUsagePresentation live(double fraction) { return {Kind::live, fraction}; }
    static WidgetWindowUsagePresentation awaitingRefresh() { return {Kind::awaitingRefresh, 0}; }
    static WidgetWindowUsagePresentation unavailable() { return {Kind::unavailable, 0}; }
    // Whether a window with that reset waits for a new reading at `moment`:
    // its reset lies more than 60 s before, so its figure is of a cycle that ended.
    static bool awaitsRefresh(std::optional<Date> resetAt, Date moment);
    // Awaiting refresh as above; else unavailable without a fraction; else
    // live, clamped, NaN as 0.
    static WidgetWindowUsagePresentation resolve(std::optional<double> fraction, std::optional<Date> resetAt,
                                                 Date moment);
    // The moment after which `resolve` answers awaiting refresh: 60 s past the reset.
    static std::optional<Date> resetDeadline(std::optional<Date> resetAt) {
        if (!resetAt) return std::nullopt;
        return *resetAt + std::chrono::seconds(60);
    }
    std::optional<double> progress() const {
        return kind == Kind::live ? std::optional<double>(fraction) : std::nullopt;
    }

    // "42%", "Awaiting refresh" or "—".
    QString percentText() const;
    bool operator==(const WidgetWindowUsagePresentation&) const = default;
};

// "just now", "5m ago", "3h ago", "2d ago".
QString widgetFreshnessText(Date writtenAt, Date now);
QString lastUpdateFooterText(const QString& freshness);
QString desktopTooOldFooterText(const QString& freshness);
// None for 0 or less, "+1 more window", "+3 more windows".
std::optional<QString> hiddenWindowsText(long long count);
// Trimmed; 15 characters or more become 13 and "…". None when hidden or blank.
std::optional<QString> sourceDeviceLabel(const std::optional<QString>& name, bool hidden);
// One line; longer than maxLength is cut and ends in "..." (no mark below 4).
QString truncatedWidgetLabel(const QString& label, int maxLength);

}  // namespace corvane
