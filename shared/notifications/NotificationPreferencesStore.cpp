/*
 * Keeps an editable copy of part of the notification record in step with the live record.
 * Reloading copies the holder's record into the fields through set(), which emits changed() for
 * each one; applying copies the holder's record, overwrites the parts shown here and hands it
 * back. isApplying_ separates the two directions, so a listener that applies on changed() does
 * nothing during a reload. The preview style bypasses the record and lives in the user defaults.
 */
#include "shared/notifications/NotificationPreferencesStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

using F = NotificationPreferencesStore::Fields;
using Cat = NotificationCategory;

// Reload and apply both walk this table, so one row wires a switch in both directions.
// Cat::windowThreshold has no row, and its membership passes through an apply unchanged.
const std::array<std::pair<bool F::*, Cat>, 13>& NotificationPreferencesStore::categorySwitches() {
    static const std::array<std::pair<bool F::*, Cat>, 13> table{{
        {&F::dailySummaryNotifications, Cat::dailySummary},
        {&F::budgetAlertNotifications, Cat::budgetThreshold},
        {&F::staleWarningNotifications, Cat::staleWarning},
        {&F::connectionExpiredNotifications, Cat::connectionExpired},
        {&F::windowResetReminder, Cat::windowResetReminder},
        {&F::predictiveBudgetAlerts, Cat::predictiveBudget},
        {&F::limitForecastAlerts, Cat::limitForecast},
        {&F::limitRenewedNotifications, Cat::limitRenewed},
        {&F::unexpectedResetNotifications, Cat::unexpectedReset},
        {&F::bankedResetNotifications, Cat::bankedResetGranted},
        {&F::refreshErrorNotifications, Cat::refreshError},
        {&F::pairDisconnectedNotifications, Cat::pairDisconnected},
        {&F::pairNeedsRepairNotifications, Cat::pairNeedsRepair},
    }};
    return table;
}

std::string NotificationPreferencesStore::groupingModeText(NotificationGrouping grouping) {
    switch (grouping) {
    case NotificationGrouping::immediate: return "immediate";
    case NotificationGrouping::hourlyDigest: return "hourly";
    case NotificationGrouping::dailyDigest: return "daily";
    }
    return "immediate";
}

// These short words are not the record's stored ones: "hourly_digest" would read as immediate
// here.
NotificationGrouping NotificationPreferencesStore::groupingFromModeText(const std::string& text) {
    if (text == "hourly") return NotificationGrouping::hourlyDigest;
    if (text == "daily") return NotificationGrouping::dailyDigest;
    return NotificationGrouping::immediate;
}

// 80 gives 0.8, 150 gives 1 and -5 gives 0.
double NotificationPreferencesStore::thresholdFromPercent(double percent) {
    if (!(percent < 100)) return 1.0;  // also NaN
    return std::max(percent, 0.0) / 100;
}

NotificationPreferencesStore::NotificationPreferencesStore(NotificationPrefsHolder& holder,
                                                           platform::UserDefaults defaults,
                                                           platform::NotificationCenter& center, QObject* parent)
    : QObject(parent), holder_(holder), defaults_(std::move(defaults)) {
    reloadFromPrefs();  // nobody listens yet
    fields_.notificationPreviewStyle = defaults_.stringValue(previewStyleDefaultsKey, "default").toStdString();
    observer_ = center.observe(kNotificationPrefsChangedNotification, platform::DeliveryThread::Main,
                               [this](const platform::Notification&) { reloadFromPrefs(); });
}

void NotificationPreferencesStore::reloadFromPrefs() {
    // Listeners run inside set(), while later fields still hold old values. Without the flag, an
    // apply from one of them would write that half-copied state back.
    isApplying_ = true;
    const auto prefs = holder_.prefs();
    for (const auto& [field, category] : categorySwitches()) set(field, prefs.enabledCategories.contains(category));
    auto thresholds = prefs.budgetThresholds;
    // Sorting this local copy puts the highest threshold last: 0.5, 0.95, 0.8 shows as 95. The
    // next apply then stores that single value in place of the list.
    std::sort(thresholds.begin(), thresholds.end());
    set(&F::budgetThresholdPct, thresholds.empty() ? 80.0 : thresholds.back() * 100);
    set(&F::windowResetMinutesBefore, double(prefs.windowResetReminderMinutes));
    set(&F::quietHoursEnabled, prefs.quietHoursEnabled);
    set(&F::quietHoursStartHour, prefs.quietHoursStartHour);
    set(&F::quietHoursEndHour, prefs.quietHoursEndHour);
    set(&F::groupingMode, groupingModeText(prefs.grouping));
    isApplying_ = false;
}

void NotificationPreferencesStore::applyToPrefs() {
    if (isApplying_) return;
    // Starts from the live record so that settings without a field here, such as snoozes and the
    // sound, survive the save.
    auto prefs = holder_.prefs();
    for (const auto& [field, category] : categorySwitches()) {
        if (fields_.*field) prefs.enabledCategories.insert(category);
        else prefs.enabledCategories.erase(category);
    }
    prefs.budgetThresholds = {thresholdFromPercent(fields_.budgetThresholdPct)};
    // A lead that is no finite whole number of minutes keeps the stored one.
    const double minutes = std::trunc(fields_.windowResetMinutesBefore);
    // Checked before the cast, because converting NaN or an out-of-range double to int is
    // undefined. 29.9 has already become 29.
    if (std::isfinite(minutes) && minutes >= std::numeric_limits<int>::min() &&
        minutes <= std::numeric_limits<int>::max()) {
        prefs.windowResetReminderMinutes = static_cast<int>(minutes);
    }
    prefs.quietHoursEnabled = fields_.quietHoursEnabled;
    prefs.quietHoursStartHour = fields_.quietHoursStartHour;
    prefs.quietHoursEndHour = fields_.quietHoursEndHour;
    prefs.grouping = groupingFromModeText(fields_.groupingMode);
    holder_.setPrefs(std::move(prefs));
    // A reload set off by the save above leaves this field alone, so it still holds the user's
    // choice.
    defaults_.setString(previewStyleDefaultsKey, QString::fromStdString(fields_.notificationPreviewStyle));
}

}  // namespace corvane

#include "moc_NotificationPreferencesStore.cpp"
