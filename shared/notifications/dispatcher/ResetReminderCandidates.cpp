/*
 * Picks the windows whose coming reset deserves a reminder and passes them to a reconcile
 * callback. A window qualifies when its provider is an enabled subscription, its reading is fresh,
 * its reset time is known and its switch is not off. Choosing and handing over are separate steps,
 * and the choice does not look at whether the reminder category is on.
 */
#include "shared/notifications/NotificationDispatcher.h"

#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/notifications/dispatcher/DispatcherSupport.h"

namespace corvane::NotificationDispatcher {

// The windows a reset reminder is scheduled for, handed to the scheduler.

using namespace detail;

// Three refresh intervals, but at least half an hour: 5 minutes gives 1800 s, 15 minutes gives
// 2700 s, and a negative interval counts as zero.
double freshnessHorizonSeconds(double refreshIntervalMinutes) {
    return std::max(std::max(refreshIntervalMinutes, 0.0) * 60 * 3, 1800.0);
}

std::vector<WindowResetReminder> resetReminderCandidates(const State& state, const std::vector<Provider>& providers,
                                                         const NotificationPrefs& prefs, Date now,
                                                         double refreshIntervalMinutes) {
    // The switches are loaded here rather than taken from state.v2Preferences. If nothing loads,
    // no window counts as switched off.
    const auto loaded = state.loadV2Preferences();
    const auto overrides = loaded ? loaded->windowNotificationOverrides : std::map<std::string, bool>{};
    const double horizon = freshnessHorizonSeconds(refreshIntervalMinutes);
    const bool thresholdAlertsOn = prefs.enabledCategories.contains(NotificationCategory::windowThreshold);
    std::vector<WindowResetReminder> out;
    for (const auto& provider : providers) {
        if (!provider.enabled || provider.kind != ProviderKind::subscription) continue;
        for (const auto& [window, usage] : provider.windowStates) {
            if (secondsBetween(now, usage.lastReadAt) > horizon || !usage.resetAt) continue;
            const auto id =
                CanonicalWindowIdentity::stableWindowID(provider.slug, usage.windowKey, usage.limitWindowSeconds);
            // A window without a stable id cannot be matched to a switch, so it stays in.
            if (id) {
                const auto value = overrides.find(*id);
                if (value != overrides.end() && !value->second) continue;
            }
            if (thresholdAlertsOn) {
                double threshold = prefs.windowThreshold;
                if (const auto o = prefs.perProviderThresholds.find(provider.slug);
                    o != prefs.perProviderThresholds.end() && o->second.alertAt)
                    threshold = *o->second.alertAt;
                // Unknown usage becomes -1, below any threshold of zero or more, so the reminder
                // is kept. With a threshold of 0.8 and a 30-minute lead, a window at 0.85
                // resetting in 20 minutes is left out, while one resetting in 40 stays.
                const double percent = usage.directPercent.value_or(-1);
                // The window-threshold alert already covers it.
                if (percent >= threshold &&
                    secondsBetween(*usage.resetAt, now) <= double(prefs.windowResetReminderMinutes) * 60)
                    continue;
            }
            out.push_back({provider.slug, provider.displayName, window, *usage.resetAt,
                           prefs.windowResetReminderMinutes, usage.directPercent, usage.windowKey,
                           usage.limitWindowSeconds});
        }
    }
    return out;
}

// Reconciles even when the category is off and passes that on as a flag, so the callback also
// learns that reminders are no longer wanted.
void scheduleResetReminders(const std::vector<WindowResetReminder>& reminders, const NotificationPrefs& prefs,
                            Date now, const ResetReminderReconciliation& reconcile) {
    if (!reconcile) return;
    const bool enabled = prefs.enabledCategories.contains(NotificationCategory::windowResetReminder);
    reconcile(reminders, enabled, prefs.soundName, now);
}

}  // namespace corvane::NotificationDispatcher
