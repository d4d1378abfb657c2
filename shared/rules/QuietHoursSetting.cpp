/*
 * Copies quiet hours out of and into the rules' preferences and picks which of two settings was
 * set last; reconciled() in the header turns that pick into the setting itself.
 */
#include "shared/rules/QuietHoursSetting.h"

#include "shared/rules/NotificationsV2Preferences.h"

namespace corvane::QuietHours {

QuietHoursSetting of(const NotificationsV2Preferences& preferences) {
    return {preferences.quietHoursEnabled, preferences.quietHoursStartHour, preferences.quietHoursEndHour,
            preferences.quietHoursChangedAt};
}

void apply(const QuietHoursSetting& setting, NotificationsV2Preferences& preferences) {
    preferences.quietHoursEnabled = setting.enabled;
    preferences.quietHoursStartHour = setting.startHour;
    preferences.quietHoursEndHour = setting.endHour;
    preferences.quietHoursChangedAt = setting.changedAt;
}

Side lastSet(const QuietHoursSetting& alerts, const QuietHoursSetting& rules) {
    // Two equal moments stay with the alerts.
    if (alerts.changedAt && rules.changedAt) return *rules.changedAt > *alerts.changedAt ? Side::rules : Side::alerts;
    // A moment is kept only by builds that came after those that kept none.
    if (alerts.changedAt) return Side::alerts;
    if (rules.changedAt) return Side::rules;
    // With no moments, rules at 23 to 7 win over alerts at 22 to 7; if both differ from the
    // shipped hours, the alerts win.
    return !rules.isShipped() && alerts.isShipped() ? Side::rules : Side::alerts;
}

}  // namespace corvane::QuietHours
