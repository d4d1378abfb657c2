#pragma once
// The program's composition root: every service of a process is built here,
// once, and handed to the components that use it through their
// constructors. Nothing else builds services or reaches them globally.
//
// Adding a service:
//  1. its small interface sits beside its users (app/services/ShellServices.h
//     for the shell, app/refresh/RefreshServices.h for the usage refresh);
//     until it is built, a named stand-in in app/services/NotAvailable.h
//     says once in the log that it is missing;
//  2. the real implementation lives in the subsystem's own folder;
//  3. AppServices.cpp holds one line per service (the "later subsystems"
//     block): replace the stand-in there with the real one;
//  4. pass the member to the constructors that need it.

#include "app/TrayPresence.h"
#include "app/AppLifecycle.h"
#include "app/AutoRefreshController.h"
#include "app/BackgroundSync.h"
#include "app/MainWindow.h"
#include "app/MenuBarExtra.h"
#include "app/WindowRouter.h"
#include "app/diagnostics/DiagnosticsLogService.h"
#include "app/refresh/RefreshServices.h"
#include "app/relay/CloudSnapshotPublisher.h"
#include "app/refresh/UsageRefresher.h"
#include "app/services/KeyringUnlockFollow.h"
#include "app/services/NotAvailable.h"
#include "app/services/StandardServices.h"
#include "app/sync/SyncDaemonController.h"
#include "shared/privacy/PrivacyAuditLog.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QApplication;

namespace corvane {

class ComputerNameCache;
class HourlyUsageStore;
class OverviewLayoutStore;
class MenuBarPreferences;
class HeldNoticeRelease;
class NotificationsV2AfterRefresh;
class NotificationsV2Launcher;
class ChangeRepublisher;
class ProviderSortPreferenceStore;
class ProviderStore;
class StatsSelectionModel;
class StoredFileResets;
class ProviderStatusService;
struct EntryOptions;

class AppServices {
public:
    // Needs the application object and the storage context; `resets` has
    // taken in the stored files found unusable so far and is handed the
    // diagnostics log and the standard suite here.
    explicit AppServices(StoredFileResets& resets);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The window instance: main window, router, tray, start-up and shut-down.
    int runWindowInstance(QApplication& app, const std::optional<QString>& link, const EntryOptions& options);
    // The background-sync instance's event loop.
    int runBackgroundInstance(const std::filesystem::path& foregroundLease);

    // How long the end of the process waits for background work (a keyring
    // call, a fetch, an upload, a save queued meanwhile) before it gives up
    // on it.
    static constexpr std::chrono::milliseconds kBackgroundWorkAllowance{3000};
    // After the event loop: waits for the saves queued so far, then ends the
    // process's background work within the allowance and logs what it cut
    // short or gave up. When something is
    // still running then, it could touch the services, the application
    // object and static objects while they are destroyed, so the process
    // leaves at once with `exitStatus` once the diagnostics log is written.
    void finishBackgroundWork(int exitStatus);
    // Waits for the stores' queued saves (also done when the services go).
    void waitForQueuedSaves();
    // After the window has gone: ends the browser process, when one runs,
    // its profile written out first, so a sign-in made just before quitting
    // is on disk for the next start and a session taken out is not; waits up
    // to this long for it (the process gives the writing two seconds).
    static constexpr std::chrono::milliseconds kBrowserProfileAllowance{4000};
    void closeEmbeddedBrowser();

    // ---- subsystems that later issues build (stand-ins until then) ----
    // First, so it takes in the lines of everything built after it and
    // writes the last ones when everything else has gone.
    std::unique_ptr<DiagnosticsLogService> diagnosticsLog;
    // Whether the tray shows the icon; the tray keeps it, the welcome, the
    // settings and the window's close read it.
    std::unique_ptr<TrayPresence> tray;
    std::unique_ptr<OnboardingState> onboarding;
    std::unique_ptr<OnboardingSheet> onboardingSheet;
    std::unique_ptr<NotificationCentre> notifications;
    std::unique_ptr<RefreshNotificationChecks> refreshChecks;
    // The second-generation rules after each refresh's commit.
    std::unique_ptr<NotificationsV2Launcher> rulesLauncher;
    std::unique_ptr<NotificationsV2AfterRefresh> rulesAfterRefresh;
    // What quiet hours or the rules' cap held, brought when they end.
    std::unique_ptr<HeldNoticeRelease> heldNotices;
    // Every connection the program makes for the user; the refresh records
    // through `auditLog`, the sign-in and the relay upload directly.
    std::shared_ptr<PrivacyAuditLog> privacyAudit;
    std::unique_ptr<ConnectionAuditLog> auditLog;
    std::unique_ptr<WebCookieSource> browserCookies;
    std::unique_ptr<BrowserDocumentReader> browserDocuments;
    std::unique_ptr<ChatGptTokenRenewal> chatGptTokenRenewal;
    std::unique_ptr<sync::SyncDaemonController> syncDaemon;
    // Bound to the relay account id and started after the daemon by the
    // local network start-up; stopped at termination.
    std::unique_ptr<relay::CloudSnapshotPublisher> relayPublisher;
    std::unique_ptr<RelayAccountStore> relayAccount;
    std::unique_ptr<HostNameCache> hostNames;
    std::unique_ptr<WidgetDataMigration> widgetMigration;
    std::unique_ptr<PriceCatalogueFetch> priceCatalogue;
    std::unique_ptr<StartAtLoginPrompt> startAtLoginPrompt;
    std::unique_ptr<PopoverContent> popoverContent;
    // "Add Widget": the desktop widget host beside the program.
    std::unique_ptr<WidgetGallery> widgetGallery;

    // ---- built from the above ----
    ProviderStore& store;
    MenuBarPreferences& menuBar;
    // The surfaces' window choices; the status label reconciles them.
    std::unique_ptr<ProviderSortPreferenceStore> windowPreferences;
    // Every written snapshot is recorded here (installSnapshotHistoryRecorders).
    HourlyUsageStore& hourlyUsage;
    std::unique_ptr<SecretStore> secrets;
    std::unique_ptr<SnapshotPublisher> snapshots;
    std::unique_ptr<PreviousWindowReadings> previousReadings;
    std::unique_ptr<refresh::PauseTimer> pauses;
    std::unique_ptr<UsageRefresher> refresher;
    std::unique_ptr<StandardRefresh> refresh;
    // The answer to an unlock prompt a refresh stopped waiting for.
    std::unique_ptr<KeyringUnlockFollow> keyringUnlock;
    // A person's changes reach the widget and the phone without a refresh.
    std::unique_ptr<ChangeRepublisher> changes;
    std::unique_ptr<RefreshReadings> readings;
    std::unique_ptr<LabelCycling> labelCycling;
    std::unique_ptr<AutoRefreshController> autoRefresh;
    std::unique_ptr<LocalNetworkServicesStarter> localNetwork;
    std::unique_ptr<AppLifecycle> lifecycle;
    std::unique_ptr<CorvaneWindowRouter> router;
    // What the user arranged on the Overview, and this computer's name for it.
    std::unique_ptr<OverviewLayoutStore> overviewLayout;
    std::unique_ptr<ComputerNameCache> computerName;
    // The statistics granularity and ranges, one for every detail sheet.
    std::unique_ptr<StatsSelectionModel> statsSelection;
    std::unique_ptr<ProviderStatusService> vendorStatus;
    StoredFileResets& storedFileResets;

    MainWindowServices mainWindowServices(UpdaterController* updater);
    BackgroundPublisherDelegate::Services backgroundServices();
};

}  // namespace corvane
