/*
 * Joins two copies of the quiet hours in up to two trips off the GUI thread: one reads the rules'
 * preferences, and a second writes to them when the alerts were set last and differ. Decisions
 * between the trips are made in the completion callback, where the alerts' own preferences can be
 * read.
 */
#include "app/notifications/QuietHoursAtLoad.h"

#include "shared/shell/AppLog.h"
#include "shared/shell/OffGuiThread.h"

#include <QPointer>

namespace corvane {

namespace {

// The rules' document takes the alerts' quiet hours unless what it holds by
// then was set later.
void writeToRules(const QuietHoursSetting& alerts, const NotificationsV2Store& store, std::function<void()> done,
                  QObject* context) {
    runOffGuiThread(
        "quiet hours to the alert rules", context,
        [alerts, store] {
            return store
                .updatePreferences(
                    [&](NotificationsV2Preferences& p) {
                        if (QuietHours::lastSet(alerts, QuietHours::of(p)) == QuietHours::Side::alerts)
                            QuietHours::apply(alerts, p);
                    },
                    app_group_state_lock::briefWait)
                .has_value();
        },
        [done = std::move(done)](bool saved) {
            if (!saved) AppLog::notice("quiet hours not written to the alert rules; each run joins them", "notifications");
            if (done) done();
        });
}

}  // namespace

void reconcileQuietHoursAtLoad(CorvaneNotifications& notifications, NotificationsV2Store store,
                               std::function<void()> done) {
    // The alerts object may be destroyed while the read is under way, so the callback tests this
    // pointer before it touches the object.
    QPointer<CorvaneNotifications> target(&notifications);
    const bool started = runOffGuiThread(
        "quiet hours of the alert rules", &notifications,
        [store] { return store.loadPreferences(app_group_state_lock::briefWait); },
        [target, store, done](std::optional<NotificationsV2Preferences> read) mutable {
            // Serves the paths that end without a write. The write path hands `done` on instead,
            // so that it runs after the save has been tried.
            auto finish = [&] {
                if (done) done();
            };
            // Unread (no location, or the lock kept): every run joins them.
            if (!target || !read) return finish();
            const auto alerts = target->prefs().quietHours();
            const auto rules = QuietHours::of(*read);
            if (QuietHours::lastSet(alerts, rules) == QuietHours::Side::rules) {
                // Equal hours are left alone, which spares an adoption that would change nothing.
                if (rules != alerts) {
                    AppLog::info("quiet hours taken from the alert rules, set there last", "notifications");
                    target->adoptQuietHours(rules);
                }
                return finish();
            }
            if (rules == alerts) return finish();
            writeToRules(alerts, store, std::move(done), target.data());
        });
    // Without a start the callback above won't run, so `done` is called here; the lambda holds a
    // copy, which leaves this one usable.
    if (!started && done) done();
}

}  // namespace corvane
