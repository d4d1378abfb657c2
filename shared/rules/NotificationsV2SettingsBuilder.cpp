/*
 * Builds the core's settings record by starting from the shipped defaults and overwriting the
 * parts the preferences decide. The event lists, quiet hours and cap are emptied first, so a
 * default value there cannot survive a user's choice of none. The offset helpers reduce a time
 * zone to the clamped minutes that settings() stores as given.
 */
#include "shared/rules/NotificationsV2SettingsBuilder.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

#include "shared/bindings/NotificationsFunctions.h"

namespace corvane::NotificationsV2SettingsBuilder {

NotificationsV2Settings settings(const NotificationsV2Preferences& preferences,
                                 const std::vector<NotificationsV2CatalogEntry>& catalog,
                                 std::int32_t utcOffset) {
    NotificationsV2Settings out = notificationsV2DefaultSettings();
    out.disabledEvents.clear();
    out.enabledEvents.clear();
    for (const auto& entry : catalog) {
        const auto found = preferences.eventOverrides.find(entry.id);
        // An override equal to the default goes into neither list. Otherwise, an event that is on
        // by default lands in disabledEvents, and one that is off by default in enabledEvents.
        if (found == preferences.eventOverrides.end() || found->second == entry.defaultEnabled) continue;
        (found->second ? out.enabledEvents : out.disabledEvents).push_back(entry.event);
    }

    out.quietHours.reset();
    if (preferences.quietHoursEnabled) {
        const auto start = std::clamp<std::int64_t>(preferences.quietHoursStartHour, 0, 23);
        const auto end = std::clamp<std::int64_t>(preferences.quietHoursEndHour, 0, 23);
        // Compared after clamping: 23 and 30 both become 23 and mean no quiet hours. A start later
        // than the end, such as 22 to 7, is passed on unchanged.
        if (start != end)
            out.quietHours = NotificationsV2QuietHours{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)};
    }

    // The core's field is 32-bit: a larger stored cap means the largest it takes.
    out.dailyCap.reset();
    if (preferences.dailyCap && *preferences.dailyCap >= 1)
        out.dailyCap = static_cast<std::uint32_t>(
            std::min<std::int64_t>(*preferences.dailyCap, std::numeric_limits<std::uint32_t>::max()));

    // The field still holds the core's default at this point and serves as the fallback for an
    // unset or out-of-range base.
    out.usageBaseThresholdBasisPoints = static_cast<std::uint16_t>(
        preferences.effectiveUsageBaseThresholdBasisPoints(out.usageBaseThresholdBasisPoints));
    out.utcOffsetMinutes = utcOffset;
    return out;
}

// Division drops the odd seconds towards zero before the clamp: 19800 gives 330, -5430 gives -90,
// and 72000 gives 1200, which becomes 1080.
std::int32_t clampedOffsetMinutes(std::int64_t offsetSeconds) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(offsetSeconds / 60, -maximumUtcOffsetMinutes, maximumUtcOffsetMinutes));
}

std::int32_t utcOffsetMinutes(Date at, const QTimeZone& timeZone) {
    // The zone is asked about this very moment, so daylight saving counts as it applies at `at`,
    // not as it applies now.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(at.time_since_epoch().count(), Qt::UTC);
    return clampedOffsetMinutes(timeZone.offsetFromUtc(moment));
}

std::int32_t currentUtcOffsetMinutes(Date at) { return utcOffsetMinutes(at, QTimeZone::systemTimeZone()); }

}  // namespace corvane::NotificationsV2SettingsBuilder
