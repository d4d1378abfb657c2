#pragma once
// One QApplication per test process (offscreen), and fakes of the shell's
// services that record what the components ask of them.

#include "app/AppLifecycle.h"
#include "app/AutoRefreshController.h"
#include "app/MainWindow.h"
#include "app/WindowRouter.h"
#include "app/services/ShellServices.h"
#include "app/services/StandardServices.h"

#include <QApplication>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::test {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "corvane-test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// Counts refreshes; `finishAtOnce` false keeps the last `done` for the test.
struct FakeRefresh final : StandardRefresh {
    using StandardRefresh::run;
    void run(std::function<void()> done) override {
        ++count;
        if (finishAtOnce) {
            done();
        } else {
            pendingDone = std::move(done);
        }
    }
    void stopThen(std::function<void()> stopped) override {
        ++stops;
        stopped();
    }
    void stop() override { ++cutShort; }
    int count = 0;
    int stops = 0;
    int cutShort = 0;
    bool finishAtOnce = true;
    std::function<void()> pendingDone;
};

struct FakeReadings final : RefreshReadings {
    std::optional<ShellClock::time_point> lastRefreshedAt() const override { return last; }
    std::optional<ShellClock::time_point> latestContentReadAt() const override { return latestContent; }
    std::vector<ShellClock::time_point> windowResetTimes() const override { return resets; }
    void followLastRefresh(QObject* receiver, std::function<void()> changed) override {
        followers.emplace_back(receiver, std::move(changed));
    }
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> followers;
    std::optional<ShellClock::time_point> last;
    std::optional<ShellClock::time_point> latestContent;
    std::vector<ShellClock::time_point> resets;
};

struct FakeCycling final : LabelCycling {
    bool enabled() const override { return on; }
    double intervalSec() const override { return interval; }
    int itemCount() const override { return items; }
    void advance() override { ++advanced; }
    bool on = false;
    double interval = 5;
    int items = 0;
    int advanced = 0;
};

struct FakeOnboardingSheet final : OnboardingSheet {
    bool show(QWidget*, std::function<void()> dismissed) override {
        if (!available) return false;
        ++shown;
        dismiss = std::move(dismissed);
        return true;
    }
    bool available = true;
    int shown = 0;
    std::function<void()> dismiss;
};

// Every call of the later subsystems, as one line in `events`.
struct Recorder {
    std::vector<std::string> events;
};

struct FakeNotifications final : NotificationCentre {
    explicit FakeNotifications(Recorder& r) : recorder(r) {}
    void installDelegate() override { recorder.events.push_back("notification delegate"); }
    void refreshAuthorizationStatus() override { recorder.events.push_back("authorization status"); }
    void startDailySummary() override { recorder.events.push_back("daily summary"); }
    void rescheduleResetReminderOnce(const std::map<std::string, std::string>&) override {
        recorder.events.push_back("reset reminder");
    }
    void snoozeCategory(const std::string& category, int hours) override { snoozed.emplace_back(category, hours); }
    Recorder& recorder;
    std::vector<std::pair<std::string, int>> snoozed;
};

struct FakeRelayPublisher final : RelayPublisher {
    explicit FakeRelayPublisher(Recorder& r) : recorder(r) {}
    void bindAccount(const std::optional<std::string>& id) override {
        recorder.events.push_back("bind " + id.value_or("none"));
    }
    void start() override { recorder.events.push_back("relay start"); }
    void stop() override { recorder.events.push_back("relay stop"); }
    Recorder& recorder;
};

struct FakeSyncDaemon final : SyncDaemonController {
    explicit FakeSyncDaemon(Recorder& r) : recorder(r) {}
    void start() override { recorder.events.push_back("daemon start"); }
    void stop() override { recorder.events.push_back("daemon stop"); }
    Recorder& recorder;
};

struct UnreadableRelayAccount final : RelayAccountStore {
    std::optional<std::string> loadOrCreate(const std::filesystem::path&) override {
        throw std::runtime_error("unreadable");
    }
};

struct QuietService final : HostNameCache, WidgetDataMigration, DiagnosticsLog, PriceCatalogueFetch,
                            StartAtLoginPrompt, PopoverContent {
    void fill() override {}
    void migrateLegacySnapshot() override {}
    void flush() override {}
    void refreshInBackground() override {}
    void recordLaunch() override {}
    QWidget* make(QWidget*) override { return nullptr; }
};

// The shell's components over fakes, built as the composition root builds them.
struct FakeShell {
    FakeRefresh refresh;
    FakeReadings readings;
    FakeCycling cycling;
    StoredOnboardingState onboarding;
    FakeOnboardingSheet onboardingSheet;
    Recorder recorder;
    FakeNotifications notifications{recorder};
    FakeRelayPublisher relayPublisher{recorder};
    FakeSyncDaemon syncDaemon{recorder};
    UnreadableRelayAccount relayAccount;
    QuietService quiet;
    AutoRefreshController autoRefresh{refresh, readings, cycling};
    LocalNetworkServicesStarter localNetwork{{quiet, relayAccount, relayPublisher, syncDaemon}};
    AppLifecycle lifecycle{{autoRefresh, localNetwork, onboarding, notifications, quiet, quiet, quiet, relayPublisher,
                            syncDaemon, quiet}};
    CorvaneWindowRouter router{CorvaneDeepLinkRouter::shared()};

    MainWindowServices windowServices(UpdaterController* updater = nullptr) {
        return {refresh, readings, onboarding, onboardingSheet, notifications, autoRefresh, localNetwork, updater};
    }
};

}  // namespace corvane::test
