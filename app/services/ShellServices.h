#pragma once
// The small interfaces the shell's components receive through their
// constructors. The composition root (app/AppServices.cpp) picks one
// implementation of each; tests hand in fakes of the same interfaces.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace corvane {

class ConnectionAuditRecorder;

using ShellClock = std::chrono::system_clock;

// ---- usage refresh ----

// Starts the one usage refresh or joins the one in flight; `done` runs on
// the main thread when it ends.
class StandardRefresh {
public:
    virtual ~StandardRefresh() = default;
    virtual void run(std::function<void()> done) = 0;
    void run() { run([] {}); }
    // After a connection sheet stored credentials: a refresh that also finds
    // the catalogue offer they connect, even when it has to wait for the
    // refresh in flight.
    virtual void runAfterConnecting(std::function<void()> done) { run(std::move(done)); }
    // For the rest of the process no refresh starts (a later run() never
    // calls its `done`); `stopped` runs on the main thread once the refresh
    // in flight, if any, has ended.
    virtual void stopThen(std::function<void()> stopped) = 0;
    // The end of the process: as stopThen, and the refresh in flight never
    // ends: its provider requests end at once and its answer is dropped.
    virtual void stop() = 0;
};

// What the shell reads of the provider store.
class RefreshReadings {
public:
    virtual ~RefreshReadings() = default;
    virtual std::optional<ShellClock::time_point> lastRefreshedAt() const = 0;
    // The newest content-read time over all providers, if any.
    virtual std::optional<ShellClock::time_point> latestContentReadAt() const = 0;
    // Reset times of every provider's window readings, in store order.
    virtual std::vector<ShellClock::time_point> windowResetTimes() const = 0;
    // Calls `changed` on the main thread each time lastRefreshedAt() changes
    // (a refresh committed, whoever started it), until `receiver` goes.
    virtual void followLastRefresh(QObject* receiver, std::function<void()> changed) = 0;
};

// The menu-bar label's cycling through its windows.
class LabelCycling {
public:
    virtual ~LabelCycling() = default;
    virtual bool enabled() const = 0;
    virtual double intervalSec() const = 0;
    virtual int itemCount() const = 0;
    virtual void advance() = 0;
};

// ---- onboarding ----

class OnboardingState {
public:
    virtual ~OnboardingState() = default;
    virtual bool isCompleted() const = 0;
};

class OnboardingSheet {
public:
    virtual ~OnboardingSheet() = default;
    // Shows the sheet over `window`; `dismissed` runs however it is closed.
    // False when there is no sheet to show (then `dismissed` never runs).
    virtual bool show(QWidget* window, std::function<void()> dismissed) = 0;
};

// ---- notifications ----

class NotificationCentre {
public:
    virtual ~NotificationCentre() = default;
    virtual void installDelegate() = 0;
    virtual void refreshAuthorizationStatus() = 0;
    virtual void startDailySummary() = 0;
    virtual void rescheduleResetReminderOnce(const std::map<std::string, std::string>& response) = 0;
    virtual void snoozeCategory(const std::string& category, int hours) = 0;
    // Before the process ends: whatever waits for delivery goes out now.
    virtual void prepareForQuit() {}
};

// ---- desktop widgets ----

// Places a new desktop widget of a family ("small", "medium", "large"): the
// widget host shows it, and is started for it when it does not run.
class WidgetGallery {
public:
    virtual ~WidgetGallery() = default;
    // False when the widget host could not be started.
    virtual bool addWidget(const std::string& family) = 0;
};

// ---- start-up chores ----

class WidgetDataMigration {
public:
    virtual ~WidgetDataMigration() = default;
    virtual void migrateLegacySnapshot() = 0;
};

class PriceCatalogueFetch {
public:
    virtual ~PriceCatalogueFetch() = default;
    // Returns at once; the fetch runs in the background.
    virtual void refreshInBackground() = 0;
};

class StartAtLoginPrompt {
public:
    virtual ~StartAtLoginPrompt() = default;
    virtual void recordLaunch() = 0;
};

class DiagnosticsLog {
public:
    virtual ~DiagnosticsLog() = default;
    virtual void flush() = 0;
};

// ---- local network services ----

class HostNameCache {
public:
    virtual ~HostNameCache() = default;
    // Blocking; called off the main thread. Fills the process-wide cache.
    virtual void fill() = 0;
};

class RelayAccountStore {
public:
    virtual ~RelayAccountStore() = default;
    // May throw; the daemon and the publisher start without an id then.
    virtual std::optional<std::string> loadOrCreate(const std::filesystem::path& syncdFolder) = 0;
};

class RelayPublisher {
public:
    virtual ~RelayPublisher() = default;
    virtual void bindAccount(const std::optional<std::string>& accountId) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

class SyncDaemonController {
public:
    virtual ~SyncDaemonController() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// ---- menu bar ----

class PopoverContent {
public:
    virtual ~PopoverContent() = default;
    // The popover's body; null gives the plain title.
    virtual QWidget* make(QWidget* parent) = 0;
};

}  // namespace corvane
