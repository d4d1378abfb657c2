#pragma once
// Start-up and shut-down of the window instance, the once-per-process start
// of the local network services, and what a notification response opens.

#include <QString>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace corvane {

class LocalNetworkServicesStarter {
public:
    static LocalNetworkServicesStarter& shared();
    // Returns at once; only the first call in a process starts anything.
    // The work runs on a thread of its own and hops to the main thread for
    // the account binding, the daemon and the relay publisher.
    void startIfNeeded();
    bool didStart() const;
    // Waits until the start-up thread has run (tests and shut-down).
    void waitForStartThread();

private:
    mutable std::mutex lock_;
    bool didStart_ = false;
    std::thread worker_;
};

namespace app_lifecycle {

// The initialiser's steps: crash log handler when opted in, crash reporter,
// launch line; then, unless under the test host, the refresh controller
// (once) and the daily summary.
void initialize();
// Launching finished.
void performLaunchSideEffects();
// Will terminate.
void performTerminationSideEffects();

// First-generation notification categories and actions.
bool isFirstGenerationCategory(const std::string& category);

struct NotificationResponse {
    std::string categoryIdentifier;
    std::string actionIdentifier;
    std::map<std::string, std::string> userInfo;  // text entries only
};
// Routes a click or an action button; on the main thread.
void handleNotificationResponse(const NotificationResponse& response);

}  // namespace app_lifecycle

}  // namespace corvane
