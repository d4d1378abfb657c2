/*
 * Converts between instants, local calendar days and day-key texts through QDate, keeping no
 * state.
 */
#include "shared/history/UsageHistoryCalendar.h"

#include <QDateTime>

#include <cstdio>

namespace corvane::usage_history_calendar {

QDate localDate(Date date) {
    // The count is passed on as milliseconds since 1970, so this relies on Date ticking in
    // milliseconds.
    return QDateTime::fromMSecsSinceEpoch(date.time_since_epoch().count(), Qt::LocalTime).date();
}

std::optional<Date> startOfDay(QDate day) {
    if (!day.isValid()) return std::nullopt;
    // Where a clock change skips midnight, Qt gives the first time that exists, such as 01:00.
    const QDateTime start = day.startOfDay(Qt::LocalTime);
    if (!start.isValid()) return std::nullopt;
    return Date(std::chrono::milliseconds(start.toMSecsSinceEpoch()));
}

std::string dayKey(QDate day) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", day.year(), day.month(), day.day());
    return buffer;
}

std::optional<QDate> parseDayKey(const std::string& text) {
    int parts[3] = {0, 0, 0};
    const std::size_t maxDigits[3] = {4, 2, 2};
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != '-') return std::nullopt;
            ++pos;
        }
        const std::size_t start = pos;
        // The digit limit makes "2024-001-05" fail: the month stops after "00" and the next
        // character is no hyphen. "2024-1-5" passes, though dayKey would write "2024-01-05".
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < maxDigits[i])
            parts[i] = parts[i] * 10 + (text[pos++] - '0');
        if (pos == start) return std::nullopt;
    }
    if (pos != text.size()) return std::nullopt;
    QDate day(parts[0], parts[1], parts[2]);
    if (!day.isValid()) return std::nullopt;
    return day;
}

}  // namespace corvane::usage_history_calendar
