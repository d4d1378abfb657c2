#include "shared/notifications/NotificationDispatcher.h"

#include "shared/rules/NotificationsV2DeliverySwitch.h"

// Every first-generation check in its fixed order; the checks themselves
// are in dispatcher/, one file each (see the header).

namespace corvane::NotificationDispatcher {

bool isV2DeliveryEnabled(State& state) {
    // The process-wide switch: read once, then what runs and settings set.
    return corvane::isV2DeliveryEnabled([&state] { return state.loadV2Preferences(); });
}

void evaluateLegacyChecks(State& state, const LegacyPassInputs& inputs, const NotificationPrefs& prefs, Date now,
                          LegacyNotificationPoster& notifications,
                          const std::function<void(std::vector<WindowResetReminder>)>& reminders) {
    if (isV2DeliveryEnabled(state)) return;
    state.ensureLoaded();
    // The pass sees fresh per-window switches and its own identities; the
    // previous ones come back when it ends.
    const auto keptPreferences = state.v2Preferences;
    const auto keptIdentities = state.windowIdentities;
    state.v2Preferences = state.loadV2Preferences().value_or(NotificationsV2Preferences{});
    state.windowIdentities = windowIdentityMap(inputs.providers);
    const auto& providers = inputs.providers;

    checkBudgetCrossing(state, prefs.budgetThresholds, now, notifications, inputs.monthlySpend, inputs.budget,
                        inputs.currency);
    if (prefs.enabledCategories.contains(NotificationCategory::windowThreshold) && !providers.empty())
        checkWindowThresholds(state, providers, prefs, now, notifications);
    checkLimitForecasts(state, providers, prefs, inputs.previousPercents, notifications,
                        inputs.secondsBetweenReadings, now, inputs.spacedReadings);
    checkLimitRenewals(state, providers, prefs, inputs.previousPercents, now, notifications);
    trackExpectedResets(state, providers, now);
    checkBankedResets(state, bankedResetObservations(providers), now, notifications);
    if (reminders) reminders(resetReminderCandidates(state, providers, prefs, now, inputs.refreshIntervalMinutes));
    checkPredictiveAlerts(state, providers, prefs, inputs.previousPercents, notifications,
                          inputs.secondsBetweenReadings, now, inputs.spacedReadings);
    checkExpiredSignIns(state, providers, notifications);

    state.windowIdentities = keptIdentities;
    state.v2Preferences = keptPreferences;
}

}  // namespace corvane::NotificationDispatcher
