#pragma once
// The program's entry: chooses the launch mode, takes the lease files and
// starts the window instance or the background-sync instance.

#include "app/LaunchLease.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

class MainWindow;

inline constexpr const char* kBackgroundSyncArgument = "--corvane-background-sync";

enum class LaunchMode { interactive, backgroundSync };

// Exact match of any argument after the program name.
LaunchMode launchModeFor(const std::vector<std::string>& arguments);
// The first argument that is a link of the program's scheme, if any.
std::optional<QString> deepLinkArgument(const std::vector<std::string>& arguments);

struct LeaseSchedule {
    int foregroundAttempts = 10;
    int producerAttempts = 50;
    std::chrono::milliseconds wait{200};
};
using Sleeper = std::function<void(std::chrono::milliseconds)>;

enum class InteractiveLeaseOutcome {
    start,              // both leases taken
    anotherWindowRuns,  // "foreground.lock" stayed held
    takeOverFailed,     // "producer.lock" stayed held
    leaseUnusable,      // a lease file cannot be used: leaseSlots.problem says which and why
};
InteractiveLeaseOutcome takeInteractiveLeases(const LeasePaths& paths, LeaseSlots& leaseSlots, const Sleeper& sleep,
                                              const LeaseSchedule& schedule = {});

// The same attempts one at a time, so that the waits between them can be
// timers: the window instance takes its leases on the GUI thread's event
// loop, which keeps handling its events through the up to 12 s of retries.
class InteractiveLeaseAttempts {
public:
    InteractiveLeaseAttempts(const LeasePaths& paths, LeaseSlots& leaseSlots, LeaseSchedule schedule = {});
    // The outcome once it is known; none: wait `schedule.wait`, then ask again.
    std::optional<InteractiveLeaseOutcome> next();

private:
    const LeasePaths& paths_;
    LeaseSlots& leaseSlots_;
    LeaseSchedule schedule_;
    bool foregroundTaken_ = false;
    int attempt_ = 1;
    std::optional<InteractiveLeaseOutcome> afterWait_;
};

// takeInteractiveLeases with its waits as timers of a local event loop.
InteractiveLeaseOutcome waitForInteractiveLeases(const LeasePaths& paths, LeaseSlots& leaseSlots,
                                                 const LeaseSchedule& schedule = {});

enum class BackgroundLeaseOutcome { start, end };
// Waits while a window instance holds "foreground.lock" (however long it
// runs), then takes "producer.lock"; ends when another producer holds that
// or a lease file cannot be used.
BackgroundLeaseOutcome takeBackgroundLeases(const LeasePaths& paths, LeaseSlots& leaseSlots);

// The take-over alert's texts, in the current language.
QString takeOverAlertTitle();
QString takeOverAlertMessage();
// The alert for a lease file that cannot be used: which file, why, what to do.
QString leaseUnusableAlertTitle();
QString leaseUnusableAlertMessage(const LeaseSlots::Problem& problem);

struct EntryOptions {
    // Test builds of the program may take the leases under the test host.
    bool takeLeasesUnderTestHost = false;
    // Called once the main window exists (test builds report through it).
    std::function<void(MainWindow&)> mainWindowCreated;
};

// The whole program: returns the exit status.
int corvaneMain(int argc, char** argv, const EntryOptions& options = {});

}  // namespace corvane
