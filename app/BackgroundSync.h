#pragma once
// The background-sync instance: no windows, holds the producer lease, runs
// the local network services and the main refresh timer, and quits as soon
// as a window instance holds "foreground.lock".

#include "app/services/ShellServices.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace corvane {

class AutoRefreshController;
class LocalNetworkServicesStarter;

class BackgroundPublisherDelegate : public QObject {
    Q_OBJECT
public:
    // Starts a window instance with the given links; false when it could not
    // be started.
    using InterfaceLauncher = std::function<bool(const QStringList& urls)>;
    static constexpr int watchIntervalMs = 200;

    struct Services {
        OnboardingState& onboarding;
        LocalNetworkServicesStarter& localNetwork;
        AutoRefreshController& autoRefresh;
        StandardRefresh& refresh;
        RelayPublisher& relayPublisher;
        SyncDaemonController& syncDaemon;
        // Flushed at termination: the relay uploads record into it.
        ConnectionAuditRecorder* connectionAudit = nullptr;
    };

    BackgroundPublisherDelegate(Services services, std::filesystem::path intentURL, QObject* parent = nullptr);

    void setInterfaceLauncher(InterfaceLauncher launcher) { launcher_ = std::move(launcher); }
    // What ends the instance (quits the event loop unless replaced).
    void setTerminator(std::function<void()> terminate) { terminate_ = std::move(terminate); }

    // Launching finished.
    void performLaunch();
    // Will terminate.
    void performTermination();
    void handleReopen();
    void handleOpenURLs(const QStringList& urls);

    bool openingUI() const { return openingUI_; }
    bool watching() const { return handoff_.isActive(); }
    // Launched before the first run was finished: only the watcher runs.
    bool waitingForFirstRun() const { return waitingForFirstRun_; }
    // One watcher step: probe "foreground.lock", terminate when it is held
    // or cannot be probed.
    void probeOnce();

private:
    void requestInterface(const QStringList& urls);
    void terminate();

    Services services_;
    std::filesystem::path intentURL_;
    QTimer handoff_;
    bool openingUI_ = false;
    bool terminating_ = false;
    bool waitingForFirstRun_ = false;
    InterfaceLauncher launcher_;
    std::function<void()> terminate_;
};

// Runs the event loop of the background instance; returns its exit status.
int runBackgroundSync(const BackgroundPublisherDelegate::Services& services,
                      const std::filesystem::path& foregroundLease);

}  // namespace corvane
