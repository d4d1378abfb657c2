/*
 * Checks the notification settings and answers questions about them: whether an event is on, which
 * usage rungs apply, and whether an instant falls in quiet hours and when those end. The time
 * methods turn UTC into local seconds, work with floored hours and days, and shift back where they
 * return an instant. They do not check their fields themselves, so validate should pass first.
 */
#include "core/models/notifications/delivery_settings.h"

#include <algorithm>
#include <chrono>

#include "core/models/notifications/engine_digest.h"

namespace corvane_notifications {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int32_t kMaxOffsetMinutes = 1080;

// Rungs must be present, within 1-10000 and strictly ascending, so {5000, 8000, 8000} fails on the
// repeat.
bool valid_rungs(const std::vector<std::uint16_t>& rungs) {
    if (rungs.empty()) return false;
    for (std::size_t i = 0; i < rungs.size(); ++i) {
        if (rungs[i] < 1 || rungs[i] > 10000) return false;
        if (i > 0 && rungs[i] <= rungs[i - 1]) return false;
    }
    return true;
}

bool contains(const std::vector<NotificationEventV2>& list, NotificationEventV2 event) {
    return std::find(list.begin(), list.end(), event) != list.end();
}

// Whole local seconds since 1970: the UTC instant (floored to the second)
// shifted by the offset. Kept in seconds so no instant can overflow here.
std::int64_t local_seconds(Instant now, std::int32_t offsetMinutes) {
    return std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count() +
           static_cast<std::int64_t>(offsetMinutes) * 60;
}

// C++ division truncates towards zero, which would misplace times before 1970. For -1 and 3600 it
// gives 0 with a remainder, and the correction makes it -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

NotificationsV2Result<void> NotificationSettingsV2::validate() const {
    constexpr auto invalid = NotificationsV2Error::InvalidSettings;
    if (usageBaseThresholdBasisPoints < 1 || usageBaseThresholdBasisPoints > 10000) return invalid;
    if (!valid_rungs(budgetThresholdBasisPoints)) return invalid;
    if (!valid_rungs(forecastRiskBasisPoints)) return invalid;
    if (forecastRearmBasisPoints > 10000) return invalid;
    if (quietHours) {
        // Equal hours would make a window that isInQuietHours never matches.
        if (quietHours->startHour == quietHours->endHour) return invalid;
        if (quietHours->startHour > 23 || quietHours->endHour > 23) return invalid;
    }
    if (digestHour > 23 || weeklyDigestWeekday > 6) return invalid;
    // The offset may reach 18 hours either way, both ends included.
    if (utcOffsetMinutes < -kMaxOffsetMinutes || utcOffsetMinutes > kMaxOffsetMinutes) return invalid;
    if (staleAfterSeconds <= 0) return invalid;
    if (resetExpiringWithinSeconds < 0 || promoEndingWithinSeconds < 0 || creditLowMinor < 0) return invalid;
    if (dailyCap && *dailyCap == 0) return invalid;
    // isEnabled would settle such a clash in favour of disabled, but here an event in both lists
    // makes the settings invalid.
    for (NotificationEventV2 event : disabledEvents)
        if (contains(enabledEvents, event)) return invalid;
    // An event value cast from outside the catalogue is no setting at all.
    for (NotificationEventV2 event : disabledEvents)
        if (ordinal(event) >= kEventCount) return invalid;
    for (NotificationEventV2 event : enabledEvents)
        if (ordinal(event) >= kEventCount) return invalid;
    return {};
}

bool NotificationSettingsV2::isEnabled(NotificationEventV2 event) const {
    if (contains(disabledEvents, event)) return false;
    if (contains(enabledEvents, event)) return true;
    // The ordinal test comes first, so default_enabled is not asked about a value outside the
    // catalogue.
    return ordinal(event) < kEventCount && default_enabled(event);
}

std::vector<std::uint16_t> NotificationSettingsV2::usageThresholdLadder() const {
    return usageThresholdLadderFromBase(usageBaseThresholdBasisPoints);
}

// A base of 9000 gives 9000, 9500, 10000; a base of 8000 meets its fixed twin and unique drops
// one. A base of 0 is left out itself but keeps the three fixed rungs, while one above 10000 gives
// an empty ladder.
std::vector<std::uint16_t> NotificationSettingsV2::usageThresholdLadderFromBase(std::uint16_t base) {
    std::vector<std::uint16_t> ladder;
    for (std::uint16_t rung : {base, std::uint16_t{8000}, std::uint16_t{9500}, std::uint16_t{10000}}) {
        if (rung >= 1 && rung <= 10000 && rung >= base) ladder.push_back(rung);
    }
    std::sort(ladder.begin(), ladder.end());
    ladder.erase(std::unique(ladder.begin(), ladder.end()), ladder.end());
    return ladder;
}

bool NotificationSettingsV2::isInQuietHours(Instant now) const {
    if (!quietHours) return false;
    const std::int64_t local = local_seconds(now, utcOffsetMinutes);
    // Whole hours since 1970 minus those of the full days leave 0-23. One second before 1970 gives
    // -1 + 24 = 23.
    const std::int64_t hour = floor_div(local, 3600) - floor_div(local, kSecondsPerDay) * 24;
    const std::int64_t start = quietHours->startHour;
    const std::int64_t end = quietHours->endHour;
    if (start <= hour && hour < end) return true;
    // This covers a window across midnight: with 22 -> 7, hour 23 passes the first test and hour 3
    // the second. The end hour itself is outside.
    return end < start && (hour >= start || hour < end);
}

// Gives the next end after now, whether or not now is inside the window. With an end at 7, local
// 03:00 gives 07:00 the same day, while 23:30 gives 07:00 the next day, and so does exactly 07:00.
Instant NotificationSettingsV2::quietHoursEnd(Instant now) const {
    if (!quietHours) return now;
    const std::int64_t local = local_seconds(now, utcOffsetMinutes);
    const std::int64_t dayStart = floor_div(local, kSecondsPerDay) * kSecondsPerDay;
    const std::int64_t endToday = dayStart + static_cast<std::int64_t>(quietHours->endHour) * 3600;
    const std::int64_t endLocal = local < endToday ? endToday : endToday + kSecondsPerDay;
    const std::int64_t endUtc = endLocal - static_cast<std::int64_t>(utcOffsetMinutes) * 60;
    return Instant(std::chrono::seconds(endUtc));
}

NotificationsV2Result<NotificationDeviceScopeV2> NotificationDeviceScopeV2::create(std::string_view deviceDigest,
                                                                                   bool permissionGranted,
                                                                                   bool needsPairingRepair) {
    if (!is_engine_digest(deviceDigest)) return NotificationsV2Error::InvalidSettings;
    return NotificationDeviceScopeV2(std::string(deviceDigest), permissionGranted, needsPairingRepair);
}

// Takes the raw identifier and keeps only its digest, whereas create expects a digest already made
// and checks its form.
NotificationDeviceScopeV2 NotificationDeviceScopeV2::fromDeviceIdentifier(std::string_view deviceIdentifier,
                                                                          bool permissionGranted,
                                                                          bool needsPairingRepair) {
    return NotificationDeviceScopeV2(engine_digest(deviceIdentifier), permissionGranted, needsPairingRepair);
}

}  // namespace corvane_notifications
