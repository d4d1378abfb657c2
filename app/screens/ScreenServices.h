#pragma once
// What a section's screen may be built with. The composition root fills it;
// a screen's factory takes the parts its screen needs and passes them to the
// screen's constructor. A new shared service is one more field here.

#include <functional>
#include <set>
#include <string>

namespace corvane {

class ComputerNameCache;
class CorvaneDeepLinkRouter;
class CorvaneNotifications;
class CorvaneWindowRouter;
class DailySummaryController;
class DiagnosticsLogStore;
class HourlyUsageStore;
class KeyringPromptWatch;
class MenuBarPreferences;
class OverviewLayoutStore;
class ProviderSortPreferenceStore;
class PrivacyAuditLog;
class ProviderStatusService;
class ProviderStore;
class RelayPublisher;
class StandardRefresh;
class TrayPresence;
class UpdaterController;
class UsageHistoryRepository;
class UsageHistoryStore;
class StatsSelectionModel;
namespace sync {
class SyncDaemonController;
}

struct ScreenServices {
    ProviderStore* store = nullptr;
    MenuBarPreferences* menuBar = nullptr;
    StandardRefresh* refresh = nullptr;
    CorvaneDeepLinkRouter* links = nullptr;
    CorvaneWindowRouter* router = nullptr;
    UpdaterController* updater = nullptr;
    sync::SyncDaemonController* syncDaemon = nullptr;
    DiagnosticsLogStore* diagnosticsLog = nullptr;
    UsageHistoryRepository* usageHistory = nullptr;
    ProviderSortPreferenceStore* sortPreferences = nullptr;
    HourlyUsageStore* hourlyUsage = nullptr;
    OverviewLayoutStore* overviewLayout = nullptr;
    ComputerNameCache* computerName = nullptr;
    PrivacyAuditLog* privacyAudit = nullptr;
    RelayPublisher* relayPublisher = nullptr;
    // The first-generation notification wrapper and its daily summary.
    CorvaneNotifications* notifications = nullptr;
    DailySummaryController* dailySummary = nullptr;
    // Withdraws pending window-reset reminders of the windows the user mutes
    // (GUI thread); empty: nothing is scheduled ahead.
    std::function<void(const std::set<std::string>&)> withdrawMutedReminders;
    // The day store and the statistics selection the detail sheets share.
    UsageHistoryStore* usageDays = nullptr;
    StatsSelectionModel* statsSelection = nullptr;
    // The vendors' status pages, fetched when a screen asks.
    ProviderStatusService* vendorStatus = nullptr;
    // Whether the tray shows the program's icon; none: a tray is assumed.
    TrayPresence* tray = nullptr;
    // The keyring's unlock prompt, as it opens, closes and is answered.
    KeyringPromptWatch* keyringPrompt = nullptr;
};

}  // namespace corvane
