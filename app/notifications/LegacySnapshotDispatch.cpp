/*
 * Runs the first generation's checks over one spend snapshot and posts through the notifications
 * object it is given. It keeps no memory of its own: a silence asked for beforehand is kept in the
 * shared state and taken up by the next pass that gets beyond the delivery switch. Reminder
 * candidates are handed over afterwards, in their own turn of the event loop.
 */
#include "app/notifications/LegacySnapshotDispatch.h"

#include <QTimer>

namespace corvane {

namespace D = NotificationDispatcher;

LegacySnapshotDispatch::LegacySnapshotDispatch(Options options) : options_(std::move(options)) {}

void LegacySnapshotDispatch::suppressPairingBacklog() { D::suppressPairingBacklog(*options_.state); }

void LegacySnapshotDispatch::evaluateSnapshot(const SpendSnapshot& snapshot, const NotificationPrefs& prefs,
                                              std::optional<Date> lastSuccessAt, double refreshIntervalMinutes) {
    auto& state = *options_.state;
    if (D::isV2DeliveryEnabled(state)) return;
    auto& notifications = *options_.notifications;
    // Asked only after the delivery check, so a pass that returns there leaves the silence for a
    // later one.
    const bool silent = D::consumePairingBacklogSuppression(state);
    // Remembered because posts may already be suppressed for another reason: what was true before
    // a silent pass is true again after it.
    const bool wasSuppressed = notifications.postsSuppressed();
    if (silent) notifications.setPostsSuppressed(true);
    const Date now = options_.now();
    std::function<void(std::vector<D::WindowResetReminder>)> reminders;
    if (!options_.underTestHost && options_.reconcileReminders) {
        // prefs is captured by value in both lambdas, since the caller's reference need not last
        // until the timer runs.
        reminders = [this, now, prefs](std::vector<D::WindowResetReminder> candidates) {
            // A separate turn of the event loop, after this pass has ended.
            QTimer::singleShot(0, [this, now, prefs, candidates = std::move(candidates)] {
                // Reminders switched off since the pass began stay off: the
                // withdrawal that came with that change is not undone here.
                auto effective = prefs;
                // The category is only removed here: one switched on since the pass began is not
                // added.
                if (!options_.notifications->prefs().enabledCategories.contains(
                        NotificationCategory::windowResetReminder))
                    effective.enabledCategories.erase(NotificationCategory::windowResetReminder);
                D::scheduleResetReminders(candidates, effective, now, options_.reconcileReminders);
            });
        };
    }
    D::evaluateLegacyChecks(state, snapshot, prefs, lastSuccessAt, refreshIntervalMinutes, now, notifications,
                            reminders);
    if (silent) notifications.setPostsSuppressed(wasSuppressed);
}

}  // namespace corvane
