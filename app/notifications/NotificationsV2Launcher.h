#pragma once
// The dispatcher's side of a second-generation run: it gathers one run's
// input (the committed carrier, the entry point, this installation's digests,
// whether notifications are allowed, the first-generation posts since the
// last run, the moment and the UTC offset), runs the rules, keeps the
// process-wide delivery switch and hands what was rendered to the wrapper.
//
// launch() drains the wrapper's observations on the GUI thread, evaluates on
// a low-priority worker and posts back on the GUI thread; runNow() evaluates
// on the calling thread and posts nothing.

#include "app/notifications/CorvaneNotifications.h"
#include "shared/rules/NotificationEngineV2.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <optional>
#include <string>

namespace corvane {

class NotificationsV2Launcher : public QObject {
    Q_OBJECT
public:
    // Produces the carrier bytes on the worker; none ends the run quietly.
    using CarrierSource = std::function<std::optional<std::string>()>;
    // Names the account on the worker; none or blank ends the run quietly.
    using AccountSource = std::function<std::optional<std::string>()>;

    struct Dependencies {
        CorvaneNotifications* notifications = nullptr;
        // The app-group suite; empty: the storage context's.
        std::function<std::optional<platform::UserDefaults>()> appGroupDefaults;
        // The rules store; empty: its default locations.
        std::function<NotificationsV2Store()> makeStore;
        NotificationEngineV2::Evaluator evaluate = NotificationEngineV2::coreEvaluator();
        // Minutes east of UTC at a moment; empty: the current time zone's.
        std::function<std::int32_t(Date)> utcOffsetMinutes;
    };

    explicit NotificationsV2Launcher(Dependencies dependencies, QObject* parent = nullptr);
    // Waits for a run in flight; its posts are dropped.
    ~NotificationsV2Launcher() override;

    // GUI thread. Nothing at all without a non-empty account identifier.
    void launch(std::string carrier, NotificationEngineV2::EntryPoint entryPoint,
                const std::optional<std::string>& accountIdentifier, bool needsPairingRepair, Date now);
    void launch(CarrierSource carrier, NotificationEngineV2::EntryPoint entryPoint,
                const std::optional<std::string>& accountIdentifier, bool needsPairingRepair, Date now);
    // Always starts a run; the account is looked up on the worker.
    void launch(CarrierSource carrier, NotificationEngineV2::EntryPoint entryPoint, AccountSource account,
                bool needsPairingRepair, Date now);

    // GUI thread (it drains the wrapper). The installation identifier stands
    // in for a missing account; none without identity digests.
    std::optional<NotificationEngineV2::Outcome> runNow(const std::string& carrier,
                                                        NotificationEngineV2::EntryPoint entryPoint,
                                                        const std::optional<std::string>& accountIdentifier,
                                                        bool needsPairingRepair, Date now);

    // For tests: blocks until the worker is idle (the posts still follow on
    // the GUI thread's next turns).
    void waitForWorker();
    int launchesStarted() const { return launchesStarted_; }

    static bool permits(platform::NotificationAuthorizationStatus status);

signals:
    // GUI thread, after the outcome's posts went out; none: the run ended
    // before evaluating.
    void runFinished(const std::optional<NotificationEngineV2::Outcome>& outcome);

private:
    std::optional<platform::UserDefaults> appGroupDefaults() const;
    NotificationsV2Store makeStore() const;
    std::int32_t utcOffsetMinutes(Date at) const;
    void deliver(const NotificationEngineV2::Outcome& outcome);
    void adoptQuietHours(const NotificationEngineV2::Outcome& outcome);

    Dependencies deps_;
    QThreadPool worker_;
    int launchesStarted_ = 0;
};

}  // namespace corvane

Q_DECLARE_METATYPE(std::optional<corvane::NotificationEngineV2::Outcome>)
