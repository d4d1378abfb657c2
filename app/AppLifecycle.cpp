/*
 * Runs the start, launch and quit steps of the process, brings up the local network services, and
 * turns a notification response into a window route or a snooze. The starter does the slow
 * host-name lookup on a worker and hands the account binding and both service starts to the main
 * thread; two flags under one mutex record that a start was claimed and that its worker is still
 * running. AppLifecycle holds references only, so what it steers must outlive it. initialize() is
 * meant to come first, the launch steps once the event loop turns, and the termination steps while
 * the services still stand.
 */
#include "app/AppLifecycle.h"

#include "app/AutoRefreshController.h"
#include "app/DeepLinks.h"
#include "app/WindowRouter.h"
#include "shared/notifications/NotificationActions.h"
#include "shared/privacy/ConnectionAudit.h"
#include "shared/shell/AppLog.h"
#include "shared/shell/CrashLogWriter.h"
#include "shared/shell/CrashReporting.h"
#include "shared/settings/SettingsSections.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <array>
#include <optional>

namespace corvane {

namespace {
// Without an application object there is no event loop to post to, so the work runs at once on the
// calling thread. Callers must not count on it being deferred.
void onMainThread(std::function<void()> work) {
    if (QCoreApplication::instance()) {
        postToGuiThread(std::move(work));
    } else {
        work();
    }
}
}  // namespace

// The worker captures `this`, so the object has to stay until running_ is false. The job handed to
// the main thread captures the services instead, and may therefore run later than this destructor.
LocalNetworkServicesStarter::~LocalNetworkServicesStarter() { waitForStartThread(); }

bool LocalNetworkServicesStarter::didStart() const {
    std::lock_guard guard(lock_);
    return didStart_;
}

void LocalNetworkServicesStarter::startIfNeeded() {
    {
        // Both flags change in one locked step before the job is queued: of two simultaneous
        // callers just one goes on, and a waiter cannot slip in between the claim and the worker's
        // start.
        std::lock_guard guard(lock_);
        if (didStart_) return;
        didStart_ = true;
        running_ = true;
    }
    auto work = [this, services = services_] {
        // Fills the host-name cache; the answer is read later by sync control.
        services.hostNames.fill();
        onMainThread([services] {
            std::optional<std::string> accountId;
            const auto folder =
                CorvaneStorageContext::current().applicationSupportURL({"dev.fennory.corvane.mac", "syncd"});
            try {
                accountId = services.relayAccount.loadOrCreate(folder);
            } catch (const std::exception&) {
                accountId.reset();  // the daemon and the publisher still start
            }
            // The binding precedes both starts, so the publisher has its id, or nullopt after a
            // failed load, before start() is called.
            services.relayPublisher.bindAccount(accountId);
            services.syncDaemon.start();
            services.relayPublisher.start();
        });
        std::lock_guard guard(lock_);
        running_ = false;
        ended_.notify_all();  // under the lock: the starter may go once it is seen
    };
    // A refused job never clears running_ itself, and the destructor would then wait for ever.
    // didStart_ stays true, so later calls do not try again.
    if (!runOffGuiThread("local network start", std::move(work))) {
        std::lock_guard guard(lock_);
        running_ = false;  // the process is ending: nothing starts
    }
}

void LocalNetworkServicesStarter::waitForStartThread() {
    std::unique_lock guard(lock_);
    // The predicate is tested before sleeping, so this returns at once when nothing was started or
    // the worker has already ended.
    ended_.wait(guard, [&] { return !running_; });
}

void AppLifecycle::initialize() {
    CrashLogWriter::installIfOptedIn();
    CrashReportingSetup::start();
    AppLog::logLaunch();
    if (isRunningUnderTestHost()) return;
    onMainThread([services = services_] {
        auto& controller = services.autoRefresh;
        // The flag sits on the controller, so a second initialize() does not start it again.
        // startDailySummary() is outside the check and is called each time.
        if (!controller.hasStarted) {
            controller.hasStarted = true;
            controller.start();
        }
        services.notifications.startDailySummary();
    });
}

void AppLifecycle::performLaunchSideEffects() {
    services_.notifications.installDelegate();
    // Only storage the context resolves (a test root under a test host).
    services_.widgetMigration.migrateLegacySnapshot();
    if (isRunningUnderTestHost()) {
        AppLog::debug("skipping app launch side effects under XCTest", "app");
        return;
    }
    services_.priceCatalogue.refreshInBackground();
    // With onboarding unfinished this launch leaves the network services alone. The starter is
    // shared with the main window, and its own guard turns a repeated call into a no-op.
    if (services_.onboarding.isCompleted()) services_.localNetwork.startIfNeeded();
    services_.startAtLogin.recordLaunch();
}

void AppLifecycle::performTerminationSideEffects() {
    AppLog::info("app terminating", "app");
    // Nobody waits for a refresh's answer any more.
    services_.autoRefresh.stop();
    // A collected digest may hold alerts that will not be raised again.
    services_.notifications.prepareForQuit();
    // The flushes come after the stops, so that lines and connections recorded while stopping are
    // written too.
    services_.relayPublisher.stop();
    services_.syncDaemon.stop();
    services_.diagnostics.flush();
    if (services_.connectionAudit) services_.connectionAudit->flush();
}

// Compares whole strings, case included: "daily_summary" matches, "Daily_Summary" and an empty
// category do not. A category absent from the list never reaches the snooze and settings actions
// in handleNotificationResponse().
bool isFirstGenerationCategory(const std::string& category) {
    static const std::array<const char*, 14> categories{
        "budget_threshold", "window_threshold", "connection_expired", "daily_summary", "window_reset_reminder",
        "predictive_budget", "limit_forecast", "limit_renewed", "unexpected_reset", "banked_reset_granted",
        "stale_warning", "refresh_error", "pair_disconnected", "pair_needs_repair"};
    for (const char* known : categories) {
        if (category == known) return true;
    }
    return false;
}

void AppLifecycle::handleNotificationResponse(const NotificationResponse& response, CorvaneWindowRouter& router) {
    // A second-generation post leads where its link says; its one button
    // opens the window.
    const auto link = response.userInfo.find("corvane.notifications.v2.deepLink");
    if (link != response.userInfo.end() && response.actionIdentifier != "open_main") {
        const auto route = CorvaneDeepLinkRoute::parse(QUrl(QString::fromStdString(link->second), QUrl::StrictMode));
        router.showMainWindow(route);
        return;
    }
    if (!isFirstGenerationCategory(response.categoryIdentifier)) {
        router.showMainWindow(std::nullopt);
        return;
    }
    const std::string& action = response.actionIdentifier;
    if (action == "open_provider") {
        const auto slug = response.userInfo.find("corvane_provider_slug");
        if (slug != response.userInfo.end()) {
            router.showMainWindow(CorvaneDeepLinkRoute::provider(QString::fromStdString(slug->second), true));
        } else {
            router.showMainWindow(std::nullopt);
        }
    } else if (action == "snooze_30m") {
        std::map<std::string, std::string> info = response.userInfo;
        // The category travels inside the copied map, replacing an entry already under that key;
        // the response itself stays unchanged.
        info["category"] = response.categoryIdentifier;
        services_.notifications.rescheduleResetReminderOnce(info);
    } else if (action == "snooze_1h") {
        services_.notifications.snoozeCategory(response.categoryIdentifier, 1);
    } else if (action == "snooze_1d") {
        // The second argument counts hours: 1 for snooze_1h above, 24 for one day here.
        services_.notifications.snoozeCategory(response.categoryIdentifier, 24);
    } else if (action == "open_settings") {
        // A category that fromRawValue() does not know opens the alerts and digests section
        // instead of failing.
        const auto category = NotificationCategories::fromRawValue(response.categoryIdentifier);
        router.showMainWindow(CorvaneDeepLinkRoute::settings(SettingsSections::rawValue(
            category ? NotificationActions::settingsSection(*category) : SettingsSectionID::alertsAndDigests)));
    } else {
        router.showMainWindow(std::nullopt);
    }
}

}  // namespace corvane
