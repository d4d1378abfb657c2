#pragma once
// The first-generation checks over a spend snapshot instead of the provider
// store: the same state, memories, key builders and texts as the pass after a
// refresh, with the snapshot's own renewal sources (recorded renewal events,
// previous percents, the latest change), reminder candidates and predictive
// alerts. A one-shot flag in the standard suite silences one run.
//
// GUI thread only, like the rest of the dispatcher.

#include "shared/notifications/NotificationDispatcher.h"
#include "shared/snapshot/SpendSnapshot.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::NotificationDispatcher {

namespace Keys {
inline constexpr const char* pairingBacklogSuppressed = "corvane.notifications.pairingBacklogSuppressed";
}  // namespace Keys

using SnapshotProviders = std::vector<SpendSnapshot::SnapshotProvider>;

// ---- the pairing-backlog flag ----
void suppressPairingBacklog(State& state);
// True once after suppressPairingBacklog(), which it undoes.
bool consumePairingBacklogSuppression(State& state);

// ---- per-window switches ----
// slug -> window label -> stable window id, as for the store's providers.
WindowIdentityMap windowIdentityMap(const SnapshotProviders& providers);

// ---- checks ----
// Every subscription with windows, active or not.
void checkWindowThresholds(State& state, const SnapshotProviders& providers, const NotificationPrefs& prefs, Date now,
                           LegacyNotificationPoster& notifications);
// The latest change's window, when it fills within half an hour and before
// its reset. `elapsed`: seconds since the snapshot was written.
void checkLimitForecast(State& state, const SnapshotProviders& providers,
                        const std::optional<SpendSnapshot::SnapshotChange>& mostRecentChange,
                        const NotificationPrefs& prefs, LegacyNotificationPoster& notifications, double elapsed,
                        Date now);
// Renewal events of the last day, then windows with a previous percent, then
// the latest change; each window once per pass.
void checkLimitRenewals(State& state, const SnapshotProviders& providers, const NotificationPrefs& prefs,
                        const std::map<std::string, double>& previousPercents,
                        const std::optional<SpendSnapshot::SnapshotChange>& mostRecentChange,
                        const std::vector<CorvaneLimitRenewalEvent>& recentRenewals, Date now,
                        LegacyNotificationPoster& notifications);
// Active subscriptions' announced resets; saved once, also when unchanged.
void trackExpectedResets(State& state, const SnapshotProviders& providers, Date now);
std::vector<BankedResetObservation> bankedResetObservations(const SnapshotProviders& providers);
// Empty when the data is older than the freshness horizon.
std::vector<WindowResetReminder> resetReminderCandidates(const State& state, const SnapshotProviders& providers,
                                                         const NotificationPrefs& prefs, Date now,
                                                         std::optional<Date> lastSuccessAt,
                                                         double refreshIntervalMinutes);
void checkPredictiveAlerts(State& state, const SpendSnapshot& snapshot, const NotificationPrefs& prefs,
                           LegacyNotificationPoster& notifications, Date now);

// ---- the pass ----
// Every check in its fixed order; `reminders` receives the candidates (empty:
// none handed over, as under a test host) and runs them off this pass. It
// does not look at the delivery switch: its entry does.
void evaluateLegacyChecks(State& state, const SpendSnapshot& snapshot, const NotificationPrefs& prefs,
                          std::optional<Date> lastSuccessAt, double refreshIntervalMinutes, Date now,
                          LegacyNotificationPoster& notifications,
                          const std::function<void(std::vector<WindowResetReminder>)>& reminders);

}  // namespace corvane::NotificationDispatcher
