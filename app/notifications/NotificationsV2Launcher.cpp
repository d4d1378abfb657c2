/*
 * Evaluates the alert rules on a background thread and brings the result back to the GUI thread.
 * The launch overloads all lead to the last one, which reads the notifications' state first and
 * then lets the worker find the account, its digests and the carrier, in that order. Back on the
 * GUI thread the delivery switch and the quiet hours are settled before the rendered notices are
 * posted, and runFinished comes last. runNow evaluates in place on the caller's thread and returns
 * the outcome without posting its notices.
 */
#include "app/notifications/NotificationsV2Launcher.h"

#include "shared/shell/AppLog.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/rules/NotificationsV2DeliverySwitch.h"
#include "shared/rules/NotificationsV2SettingsBuilder.h"

#include <QPointer>
#include <QThread>

namespace corvane {

namespace {
// An empty text counts as no account, the same as a missing one.
bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// Once per run: the core evaluates the other windows and only counts these.
void logSkippedWindows(const NotificationEngineV2::Outcome& outcome) {
    if (outcome.skippedWindows == 0) return;
    AppLog::log(AppLogLevel::notice,
                "notifications v2 run left out windows with a malformed identifier skipped_windows=" +
                    std::to_string(outcome.skippedWindows),
                "notifications");
}
}  // namespace

NotificationsV2Launcher::NotificationsV2Launcher(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies)) {
    // One thread keeps launched runs from overlapping: a second launch waits in the queue until
    // the first has finished with the store.
    worker_.setMaxThreadCount(1);
    worker_.setThreadPriority(QThread::LowPriority);
    // In milliseconds: the idle thread is let go after 30 seconds and started again by the next
    // launch.
    worker_.setExpiryTimeout(30'000);
}

// The queued tasks use this object's dependencies through a plain this, so they must all have
// ended before the members are destroyed. A run waiting for its carrier holds up the destructor
// for that long.
NotificationsV2Launcher::~NotificationsV2Launcher() { worker_.waitForDone(); }

// Provisional and ephemeral permission count as granted; any other status, noServer among them,
// does not.
bool NotificationsV2Launcher::permits(platform::NotificationAuthorizationStatus status) {
    using S = platform::NotificationAuthorizationStatus;
    return status == S::authorized || status == S::provisional || status == S::ephemeral;
}

std::optional<platform::UserDefaults> NotificationsV2Launcher::appGroupDefaults() const {
    return deps_.appGroupDefaults ? deps_.appGroupDefaults() : NotificationsV2IdentityResolver::defaults();
}

// Called on the worker by launch and on the caller's thread by runNow, so a supplied makeStore has
// to work on either. Each run gets a store of its own.
NotificationsV2Store NotificationsV2Launcher::makeStore() const {
    if (deps_.makeStore) return deps_.makeStore();
    return NotificationsV2Store(NotificationsV2Store::defaultLedgerURL(), NotificationsV2Store::defaultPreferencesURL());
}

std::int32_t NotificationsV2Launcher::utcOffsetMinutes(Date at) const {
    if (deps_.utcOffsetMinutes) return deps_.utcOffsetMinutes(at);
    return NotificationsV2SettingsBuilder::currentUtcOffsetMinutes(at);
}

void NotificationsV2Launcher::launch(std::string carrier, NotificationEngineV2::EntryPoint entryPoint,
                                     const std::optional<std::string>& accountIdentifier, bool needsPairingRepair,
                                     Date now) {
    // The bytes are already at hand, so this source cannot come back empty; the run then depends
    // on the account alone.
    launch(CarrierSource([bytes = std::move(carrier)] { return std::optional<std::string>(bytes); }), entryPoint,
           accountIdentifier, needsPairingRepair, now);
}

void NotificationsV2Launcher::launch(CarrierSource carrier, NotificationEngineV2::EntryPoint entryPoint,
                                     const std::optional<std::string>& accountIdentifier, bool needsPairingRepair,
                                     Date now) {
    // Without an account nothing is started: the launch is not counted and no runFinished follows.
    // An account source that comes back empty is found out only on the worker, so that launch is
    // counted and does finish, with no outcome.
    if (!hasText(accountIdentifier)) return;
    launch(std::move(carrier), entryPoint, AccountSource([account = *accountIdentifier] {
               return std::optional<std::string>(account);
           }),
           needsPairingRepair, now);
}

void NotificationsV2Launcher::launch(CarrierSource carrier, NotificationEngineV2::EntryPoint entryPoint,
                                     AccountSource accountSource, bool needsPairingRepair, Date now) {
    ++launchesStarted_;
    // Everything asked of the notifications object is read here, before the task starts; the
    // worker gets only the values and does not touch the object.
    auto posts = NotificationsV2LegacyPost::posts(deps_.notifications->takeRecentLegacyShadowObservations());
    const auto status = deps_.notifications->authorizationStatus();
    const bool permission = permits(status);
    const bool noServer = status == platform::NotificationAuthorizationStatus::noServer;
    const auto quietHours = deps_.notifications->prefs().quietHours();
    QPointer<NotificationsV2Launcher> self(this);
    worker_.start([this, self, carrier = std::move(carrier), entryPoint, accountSource = std::move(accountSource),
                   needsPairingRepair, now, permission, noServer, quietHours, posts = std::move(posts)]() mutable {
        std::optional<NotificationEngineV2::Outcome> outcome;
        const auto account = accountSource ? accountSource() : std::nullopt;
        const auto identity =
            hasText(account) ? NotificationsV2IdentityResolver::digests(*account, appGroupDefaults()) : std::nullopt;
        // The carrier is asked for only once there is an identity, since getting it may mean
        // waiting for a commit and reading a file.
        std::optional<std::string> bytes = identity ? carrier() : std::nullopt;
        if (identity && bytes) {
            NotificationEngineV2::Input input;
            input.carrier = std::move(*bytes);
            input.entryPoint = entryPoint;
            input.identity = *identity;
            input.permissionGranted = permission;
            input.needsPairingRepair = needsPairingRepair;
            input.legacyPosts = std::move(posts);
            input.now = now;
            input.utcOffsetMinutes = utcOffsetMinutes(dateNow());
            input.quietHours = quietHours;
            input.noNotificationServer = noServer;
            // Posting waits for the GUI thread; the run delivers nothing itself.
            outcome = NotificationEngineV2::run(input, makeStore(), {}, deps_.evaluate);
            logSkippedWindows(*outcome);
        }
        // Dropped when the launcher is gone by then.
        postToGuiThread([self, outcome = std::move(outcome)] {
            // Checked on the GUI thread, where the launcher may have been destroyed between the
            // end of the run and this turn.
            if (!self) return;
            if (outcome) self->deliver(*outcome);
            // Sent for an empty outcome too, so a listener hears of runs that evaluated nothing.
            // It comes after deliver, so the listener finds the delivery switch already up to
            // date.
            emit self->runFinished(outcome);
        });
    });
}

// Runs on the GUI thread, as it changes and posts through the notifications object.
void NotificationsV2Launcher::deliver(const NotificationEngineV2::Outcome& outcome) {
    // A run that never knew the preferences leaves the switch as it was:
    // turning it off would let the first generation post beside the second.
    if (outcome.preferencesRead) setCachedV2DeliveryEnabled(outcome.deliveryEnabled);
    adoptQuietHours(outcome);
    for (const auto& rendered : outcome.rendered) deps_.notifications->post(rendered);
}

void NotificationsV2Launcher::adoptQuietHours(const NotificationEngineV2::Outcome& outcome) {
    // The rules' quiet hours were set after the alerts' (in another
    // process, or a save of the switch that did not reach them): the
    // alerts take them, so both hold the one setting.
    if (!outcome.quietHours) return;
    const auto alerts = deps_.notifications->prefs().quietHours();
    // Equal settings need no change, and the alerts keep theirs unless lastSet names the rules'
    // side as the later one.
    if (*outcome.quietHours == alerts || QuietHours::lastSet(alerts, *outcome.quietHours) != QuietHours::Side::rules)
        return;
    deps_.notifications->adoptQuietHours(*outcome.quietHours);
}

// Blocks the caller for the whole evaluation and bypasses the worker: launchesStarted_ stays as it
// is and runFinished is not sent. The caller decides what becomes of the rendered notices.
std::optional<NotificationEngineV2::Outcome> NotificationsV2Launcher::runNow(
    const std::string& carrier, NotificationEngineV2::EntryPoint entryPoint,
    const std::optional<std::string>& accountIdentifier, bool needsPairingRepair, Date now) {
    const auto defaults = appGroupDefaults();
    auto account = accountIdentifier;
    // A missing account falls back to the installation's identifier here, whereas launch would
    // start nothing without one.
    if (!account) account = NotificationsV2IdentityResolver::installationIdentifier(defaults);
    if (!account) return std::nullopt;
    const auto identity = NotificationsV2IdentityResolver::digests(*account, defaults);
    if (!identity) return std::nullopt;
    NotificationEngineV2::Input input;
    input.carrier = carrier;
    input.entryPoint = entryPoint;
    input.identity = *identity;
    input.legacyPosts = NotificationsV2LegacyPost::posts(deps_.notifications->takeRecentLegacyShadowObservations());
    input.permissionGranted = permits(deps_.notifications->authorizationStatus());
    input.noNotificationServer =
        deps_.notifications->authorizationStatus() == platform::NotificationAuthorizationStatus::noServer;
    input.needsPairingRepair = needsPairingRepair;
    input.now = now;
    input.utcOffsetMinutes = utcOffsetMinutes(dateNow());
    input.quietHours = deps_.notifications->prefs().quietHours();
    auto outcome = NotificationEngineV2::run(input, makeStore(), {}, deps_.evaluate);
    logSkippedWindows(outcome);
    // The same two steps as in deliver, in the same order, but without the posting that follows
    // there.
    if (outcome.preferencesRead) setCachedV2DeliveryEnabled(outcome.deliveryEnabled);
    adoptQuietHours(outcome);
    return outcome;
}

void NotificationsV2Launcher::waitForWorker() { worker_.waitForDone(); }

}  // namespace corvane

#include "moc_NotificationsV2Launcher.cpp"
