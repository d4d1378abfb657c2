#pragma once
// The first-generation notices after each refresh: thresholds, forecasts,
// renewals, banked resets, reminders, sign-ins, then stale data. Owns the
// dispatcher's state for the process; posts through the shell's central post.
#include "app/refresh/RefreshServices.h"
#include "shared/notifications/NotificationDispatcher.h"
#include "shared/notifications/NotificationPrefs.h"

#include <functional>
#include <mutex>
#include <optional>

namespace corvane {

class LegacyRefreshDispatch final : public RefreshNotificationChecks {
public:
    struct Options {
        // The storage context's standard suite.
        std::optional<platform::UserDefaults> defaults;
        // Empty: the rules store's default location.
        NotificationDispatcher::State::PreferencesLoader loadPreferences;
        std::function<const NotificationPrefs&()> prefs;
        LegacyNotificationPoster* notifications = nullptr;
        std::function<Date()> now = dateNow;
        bool underTestHost = false;
        // The reminder scheduler's reconciliation; empty: no reminders handed over.
        NotificationDispatcher::ResetReminderReconciliation reconcileReminders;
        // The windows' recorded readings the forecasts start from; empty or
        // none: the previous refresh's values alone.
        std::function<PreviousWindowReadings*()> history;
    };
    explicit LegacyRefreshDispatch(Options options);

    // Worker thread. Whatever it read is what the next checks use.
    void readBeforeChecks() override;
    void evaluateAfterRefresh(ProviderStore& store, const std::map<std::string, double>& previousPercents) override;
    void checkStaleData(std::optional<Date> lastSuccessAt, bool suppressed, Date now, double staleAfter) override;
    // Outside a refresh, at the moment held notices may come: the checks
    // over the figures the store holds (nothing read since, so nothing
    // crossed or renewed anew), then the stale-data check and the offer of
    // what was held. The rules preferences are read on a worker first.
    void checkWithoutReading(ProviderStore& store);

    NotificationDispatcher::State& state() { return state_; }

private:
    // `afterReading`: a refresh read new figures (reminders are handed over,
    // the time since the previous refresh counts).
    void runChecks(ProviderStore& store, const std::map<std::string, double>& previousPercents, bool afterReading);

    Options options_;
    NotificationDispatcher::State state_;
    std::mutex readLock_;
    std::optional<std::optional<NotificationsV2Preferences>> read_;  // under readLock_
};

}  // namespace corvane
