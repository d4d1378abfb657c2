#pragma once
// Delivery settings of the second-generation notification rules: the
// user-tunable half (switched events, rungs, quiet hours, cap, UTC offset and
// the time windows of the stale, wallet and digest rules), and the device half
// of an evaluation. Plain values; the bridge mirrors them field for field.
//
// Local time is only ever UTC plus utcOffsetMinutes from the caller; nothing
// here reads the system time zone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/json/json_dates.h"
#include "core/models/notifications/catalog.h"
#include "core/models/notifications/notifications_error.h"

namespace corvane_notifications {

using Instant = corvane_json::Instant;

// Local hours; the window runs from start_hour:00 up to end_hour:00 and wraps
// midnight when endHour < startHour (22 -> 7 covers 22:00-06:59).
struct NotificationQuietHoursV2 {
    std::uint32_t startHour = 22;
    std::uint32_t endHour = 7;
    bool operator==(const NotificationQuietHoursV2&) const = default;
};

// Levels and rungs are basis points (10000 = 100 %).
struct NotificationSettingsV2 {
    std::vector<NotificationEventV2> disabledEvents;
    // Also events the catalogue ships off.
    std::vector<NotificationEventV2> enabledEvents;
    std::uint16_t usageBaseThresholdBasisPoints = 8000;
    std::vector<std::uint16_t> budgetThresholdBasisPoints{5000, 8000, 9500, 10000};
    std::vector<std::uint16_t> forecastRiskBasisPoints{5000, 7500, 9000};
    std::uint16_t forecastRearmBasisPoints = 4000;
    std::optional<NotificationQuietHoursV2> quietHours = NotificationQuietHoursV2{22, 7};
    std::optional<std::uint32_t> dailyCap = 8;
    std::int32_t utcOffsetMinutes = 0;
    std::int64_t staleAfterSeconds = 21600;
    std::int64_t resetExpiringWithinSeconds = 86400;
    std::int64_t promoEndingWithinSeconds = 604800;
    std::int64_t creditLowMinor = 500;
    std::uint32_t digestHour = 9;
    std::uint8_t weeklyDigestWeekday = 0;  // 0 = Monday ... 6 = Sunday

    // The shipped defaults (the member initialisers above).
    static NotificationSettingsV2 defaults() { return {}; }

    // InvalidSettings when any rule fails; which one is never told.
    NotificationsV2Result<void> validate() const;

    // Disabled wins over enabled; otherwise the catalogue default.
    bool isEnabled(NotificationEventV2 event) const;

    std::vector<std::uint16_t> usageThresholdLadder() const;
    // B, 8000, 9500, 10000 kept when 1-10000 and >= B, ascending, no repeats.
    static std::vector<std::uint16_t> usageThresholdLadderFromBase(std::uint16_t baseBasisPoints);

    bool isInQuietHours(Instant now) const;
    // When the current quiet hours end (UTC); now itself without quiet hours.
    Instant quietHoursEnd(Instant now) const;

    bool operator==(const NotificationSettingsV2&) const = default;
};

// The device half of an evaluation; the ledger is filed under deviceDigest.
class NotificationDeviceScopeV2 {
public:
    // InvalidSettings unless the digest is 64 characters of 0-9 / a-f.
    static NotificationsV2Result<NotificationDeviceScopeV2> create(std::string_view deviceDigest,
                                                                   bool permissionGranted, bool needsPairingRepair);
    // The digest is SHA-256 hex of the raw identifier; never fails.
    static NotificationDeviceScopeV2 fromDeviceIdentifier(std::string_view deviceIdentifier, bool permissionGranted,
                                                          bool needsPairingRepair);

    const std::string& deviceDigest() const { return deviceDigest_; }
    bool permissionGranted() const { return permissionGranted_; }
    bool needsPairingRepair() const { return needsPairingRepair_; }

    bool operator==(const NotificationDeviceScopeV2&) const = default;

private:
    NotificationDeviceScopeV2(std::string digest, bool permission, bool repair)
        : deviceDigest_(std::move(digest)), permissionGranted_(permission), needsPairingRepair_(repair) {}

    std::string deviceDigest_;
    bool permissionGranted_ = false;
    bool needsPairingRepair_ = false;
};

}  // namespace corvane_notifications
