#pragma once
// Call sites that later subsystems fill: the usage refresh, the provider
// store's readings, onboarding, notifications, the LAN daemon, the relay
// publisher, the daily summary and the menu-bar popover. An empty slot means
// the subsystem is not part of this build yet; the shell then skips the call.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace corvane {

enum class Section;

struct LaunchHooks {
    using Clock = std::chrono::system_clock;

    // ---- usage refresh (single-flight holder running refreshAll) ----
    // Starts or joins the one refresh; `done` runs on the main thread when
    // it ends. Without a refresher `done` runs at once.
    std::function<void(std::function<void()> done)> standardRefresh;

    // ---- provider store readings ----
    std::function<std::optional<Clock::time_point>()> lastRefreshedAt;
    // The newest content-read time over all providers, if any.
    std::function<std::optional<Clock::time_point>()> latestContentReadAt;
    // Reset times of every provider's window readings, in store order.
    std::function<std::vector<Clock::time_point>()> windowResetTimes;

    // ---- onboarding ----
    // Empty: read "corvane.onboarding.completed.v1" from the standard defaults.
    std::function<bool()> isOnboardingCompleted;
    // Shows the onboarding sheet over the main window; `dismissed` runs
    // however it is closed.
    std::function<void(QWidget* window, std::function<void()> dismissed)> showOnboardingSheet;

    // ---- notifications ----
    std::function<void()> installNotificationCenterDelegate;
    std::function<void()> refreshNotificationAuthorizationStatus;
    std::function<void()> startDailySummary;
    std::function<void(const std::map<std::string, std::string>& response)> rescheduleResetReminderOnce;
    std::function<void(const std::string& category, int hours)> snoozeCategory;

    // ---- widget snapshot ----
    std::function<void()> migrateLegacyWidgetSnapshot;

    // ---- local network services ----
    // Looked up off the main thread; fills the process-wide host-name cache.
    std::function<void()> cacheHostName;
    std::function<std::optional<std::string>(const std::filesystem::path& syncdFolder)> loadOrCreateRelayAccountId;
    std::function<void(const std::optional<std::string>& accountId)> bindPublisherAccount;
    std::function<void()> startSyncDaemon;
    std::function<void()> stopSyncDaemon;
    std::function<void()> startRelayPublisher;
    std::function<void()> stopRelayPublisher;
    std::function<void()> flushDiagnosticsLog;

    // ---- menu bar ----
    std::function<bool()> cyclingEnabled;
    std::function<double()> cyclingIntervalSec;
    std::function<int()> cyclingItemCount;
    std::function<void()> advanceCyclingIndex;
    std::function<QWidget*(QWidget* parent)> makeMenuBarPopoverContent;

    // ---- main window screens ----
    // Builds the screen of a section; empty or null gives a placeholder.
    std::function<QWidget*(Section section, QWidget* parent)> makeSectionScreen;
};

// The process-wide registry; filled on the main thread before start-up.
LaunchHooks& launchHooks();

// The onboarding flag as the shell reads it.
bool isOnboardingCompleted();
inline constexpr const char* kOnboardingCompletedKey = "corvane.onboarding.completed.v1";

// Runs the standard refresh through the hook; `done` may be empty.
void runStandardRefresh(std::function<void()> done = {});

// Calls a hook when it is set.
template <class F, class... A>
void callHook(const F& hook, A&&... args) {
    if (hook) hook(std::forward<A>(args)...);
}

}  // namespace corvane
