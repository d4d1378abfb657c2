#pragma once
// Start-up and shut-down of the window instance, the once-per-process start
// of the local network services, and what a notification response opens.

#include "app/services/ShellServices.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace corvane {

class AutoRefreshController;
class CorvaneWindowRouter;

class LocalNetworkServicesStarter {
public:
    struct Services {
        HostNameCache& hostNames;
        RelayAccountStore& relayAccount;
        RelayPublisher& relayPublisher;
        SyncDaemonController& syncDaemon;
    };
    explicit LocalNetworkServicesStarter(Services services) : services_(services) {}
    ~LocalNetworkServicesStarter();

    // Returns at once; only the first call starts anything. The work runs on
    // the process's worker pool and hops to the main thread for the account
    // binding, the daemon and the relay publisher.
    void startIfNeeded();
    bool didStart() const;
    // Waits until the start-up work has run (tests and shut-down).
    void waitForStartThread();

private:
    Services services_;
    mutable std::mutex lock_;
    std::condition_variable ended_;
    bool didStart_ = false;
    bool running_ = false;
};

// First-generation notification categories and actions.
bool isFirstGenerationCategory(const std::string& category);

struct NotificationResponse {
    std::string categoryIdentifier;
    std::string actionIdentifier;
    std::map<std::string, std::string> userInfo;  // text entries only
};

class AppLifecycle {
public:
    struct Services {
        AutoRefreshController& autoRefresh;
        LocalNetworkServicesStarter& localNetwork;
        OnboardingState& onboarding;
        NotificationCentre& notifications;
        WidgetDataMigration& widgetMigration;
        PriceCatalogueFetch& priceCatalogue;
        StartAtLoginPrompt& startAtLogin;
        RelayPublisher& relayPublisher;
        SyncDaemonController& syncDaemon;
        DiagnosticsLog& diagnostics;
        // Flushed at termination, so the last connections reach the file.
        ConnectionAuditRecorder* connectionAudit = nullptr;
    };
    explicit AppLifecycle(Services services) : services_(services) {}

    // The initialiser's steps: crash log handler when opted in, crash
    // reporter, launch line; then, unless under the test host, the refresh
    // controller (once) and the daily summary.
    void initialize();
    // Launching finished.
    void performLaunchSideEffects();
    // Will terminate.
    void performTerminationSideEffects();
    // Routes a click or an action button; on the main thread.
    void handleNotificationResponse(const NotificationResponse& response, CorvaneWindowRouter& router);

private:
    Services services_;
};

}  // namespace corvane
