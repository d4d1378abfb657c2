#pragma once
// The action buttons notifications carry and which category offers which,
// as registered with the notification service.

#include "platform/qt/notifications/user_notification_center.h"
#include "shared/notifications/NotificationPrefs.h"
#include "shared/settings/SettingsSections.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

enum class NotificationAction { openProvider, snooze30m, snooze1h, snooze1d, openSettings, openMain };

namespace NotificationActions {
extern const std::array<NotificationAction, 6> allCases;
const char* rawValue(NotificationAction action);
// Exact, case-sensitive match of one of the six identifiers.
std::optional<NotificationAction> fromRawValue(const std::string& text);
// Button title (English whatever the interface language).
const char* title(NotificationAction action);
// Choosing it brings the program forward.
bool isForeground(NotificationAction action);

// Window-reset reminders: open provider, snooze 30 min; every other
// category: snooze 1h, snooze today, open settings, open the program.
std::vector<NotificationAction> forCategory(NotificationCategory category);
// Where "Open Settings" leads: a budget notice to the page where the budget
// is set, a pairing notice to pairing, every other alert to the alerts.
SettingsSectionID settingsSection(NotificationCategory category);
}  // namespace NotificationActions

// Second-generation posts have a category of their own with the one button
// "Open Corvane": the legacy snoozes would silence categories they never
// check, and a click follows the post's own deep link.
inline constexpr const char* kNotificationsV2CategoryIdentifier = "notifications_v2";

// The fourteen legacy categories in case order, then the second-generation one.
std::vector<platform::NotificationCategorySpec> notificationCategorySpecs();

}  // namespace corvane
