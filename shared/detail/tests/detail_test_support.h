/*
 * Builds moments, window readings and providers from a few arguments, so that a test names only
 * the values it depends on. A window goes into the map given to provider().
 */
#pragma once
// Small builders shared by the detail tests.

#include <chrono>

#include <QDateTime>
#include <QTimeZone>

#include "shared/model/Provider.h"

namespace corvane::detail_test {

inline Date at(int y, int mo, int d, int h = 12, int mi = 0, const QTimeZone& zone = QTimeZone::utc()) {
    return Date(std::chrono::milliseconds(QDateTime(QDate(y, mo, d), QTime(h, mi), zone).toMSecsSinceEpoch()));
}

// The default reading time is fixed at noon UTC on 10 March 2026, not the current time, so tests
// about age must pass their own.
inline UsageState window(std::optional<double> percent, std::optional<Date> resetAt = std::nullopt,
                         Date readAt = at(2026, 3, 10), std::int64_t current = 0) {
    UsageState s(current, readAt, Confidence::official, std::nullopt, resetAt, percent);
    return s;
}

inline Provider provider(std::map<std::string, UsageState> windows, ProviderKind kind = ProviderKind::subscription,
                         const std::string& slug = "claude-subscription") {
    ProviderInit init;
    init.kind = kind;
    init.displayName = "Claude";
    init.slug = slug;
    init.windowStates = std::move(windows);
    return Provider(std::move(init));
}

}  // namespace corvane::detail_test
