#pragma once
// The first-generation checks over a spend snapshot. Nothing starts it yet:
// whoever does hands over the snapshot, the legacy preferences, when the data
// was last read successfully and the refresh interval. Shares the refresh
// pass's state, so both keep one set of memories.
#include "app/notifications/CorvaneNotifications.h"
#include "shared/notifications/SnapshotNotificationPass.h"

#include <functional>
#include <optional>

namespace corvane {

class LegacySnapshotDispatch {
public:
    struct Options {
        // The refresh pass's state (LegacyRefreshDispatch::state()).
        NotificationDispatcher::State* state = nullptr;
        CorvaneNotifications* notifications = nullptr;
        std::function<Date()> now = dateNow;
        bool underTestHost = false;
        // The reminder scheduler's reconciliation; empty: no reminders handed over.
        NotificationDispatcher::ResetReminderReconciliation reconcileReminders;
    };
    explicit LegacySnapshotDispatch(Options options);

    // Nothing while second-generation delivery is on. After
    // suppressPairingBacklog() one run posts nothing but still records.
    void evaluateSnapshot(const SpendSnapshot& snapshot, const NotificationPrefs& prefs,
                          std::optional<Date> lastSuccessAt, double refreshIntervalMinutes);
    // The next run stays silent (for the backlog a new pairing brings in).
    void suppressPairingBacklog();

private:
    Options options_;
};

}  // namespace corvane
