/*
 * Builds the services of a process, connects them by reference, pointer and callback, and runs
 * them either behind a window or as a background instance. The initialiser list makes those that
 * stand mostly on their own; the constructor body then builds the refresh chain, the lifecycle,
 * the router and the popover on top of them. Both run methods draw on this one set, so a refresh
 * asked for by the window, the tray or the timer meets the same gate and the same store. After the
 * event loop, finishBackgroundWork() waits for saves and outstanding jobs, and the destructor
 * waits for saves once more.
 */
#include "app/AppServices.h"

#include "app/LaunchEntry.h"
#include "app/UpdaterController.h"
#include "app/menubar/MenuBarContentView.h"
#include "app/notifications/DesktopNotificationCentre.h"
#include "app/notifications/HeldNoticeRelease.h"
#include "app/notifications/LegacyRefreshDispatch.h"
#include "app/notifications/NotificationsV2AfterRefresh.h"
#include "app/notifications/NotificationsV2Launcher.h"
#include "app/notifications/QuietHoursAtLoad.h"
#include "app/onboarding/OnboardingDialog.h"
#include "app/relay/RelayAccountIdentity.h"
#include "app/refresh/ChangeRepublisher.h"
#include "app/refresh/ClaudeSubscriptionRefresh.h"
#include "app/refresh/UsageRefreshSingleFlight.h"
#include "app/signin/OpenAiTokenRenewal.h"
#include "app/sync/SyncShellServices.h"
#include "app/screens/providers/connect/StandardConnectSheets.h"
#include "app/webview/BrowserCookieSource.h"
#include "app/webview/BrowserDocuments.h"
#include "app/webview/EngineProcess.h"
#include "platform/base/background_work.h"
#include "platform/qt/kit/appearance.h"
#include "platform/qt/system_sleep_monitor.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "platform/qt/session/session_handover.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/history/HourlyUsageStore.h"
#include "shared/history/SnapshotHistoryRecorders.h"
#include "shared/history/UsageHistoryRepository.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/detail/StatsSelection.h"
#include "shared/providers/ProviderStatusService.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/overview/ComputerNameCache.h"
#include "shared/overview/OverviewLayout.h"
#include "shared/shell/AppLog.h"
#include "shared/shell/DeviceIdentity.h"
#include "shared/shell/StoredFileResets.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/PersistenceCoordinator.h"
#include "shared/store/ProviderStore.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"

#include "app/CloseWithoutTray.h"
#include "app/QuitKey.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace corvane {

// Members are initialised in the order the header declares them, whatever the order written here,
// so an initialiser may read only members declared above its own. The relay publisher, for
// instance, takes ProviderStore::shared() because `store` is not bound yet at that point.
// Callbacks that capture `this` may name later members such as store, router or previousReadings,
// but must not be called before those exist.
AppServices::AppServices(StoredFileResets& resets)
    // ---- later subsystems: one line each; replace the stand-in ----
    : diagnosticsLog(std::make_unique<DiagnosticsLogService>()),
      tray(std::make_unique<TrayPresence>()),
      onboarding(std::make_unique<StoredOnboardingState>()),
      onboardingSheet(std::make_unique<OnboardingDialogSheet>([this] {
          // The facts are gathered anew on each call and trayHost is taken from the live tray
          // state, so a tray host that turns up after construction is noticed.
          auto facts = standardOnboardingFacts();
          facts.trayHost = tray->present();
          return facts;
      }, tray.get())),
      notifications(std::make_unique<DesktopNotificationCentre>(DesktopNotificationCentre::Options{
          .defaults = CorvaneStorageContext::current().standardDefaults(),
          .monthSpend =
              [this] {
                  // Three values in order: the subscriptions, the month's variable spend, and the
                  // currency. Extra usage and API spend are added together, so 5 of the one and 7
                  // of the other arrive as 12.
                  return MonthSpend{store.subscriptionMonthlySpend(),
                                    store.extraUsageMonthSoFar() + store.apiMonthSoFarSpend(),
                                    ProviderStore::displayCurrency()};
              },
          .respond = [this](const NotificationResponse& r) { lifecycle->handleNotificationResponse(r, *router); },
          .underTestHost = isRunningUnderTestHost(),
          .scheduledRequests = CorvaneStorageContext::current().applicationSupportURL(
              {"dev.fennory.corvane.mac", "scheduled-notifications.json"}),
          .shownNotifications = CorvaneStorageContext::current().applicationSupportURL(
              {"dev.fennory.corvane.mac", "shown-notifications.json"}),
          .waitingNotifications = CorvaneStorageContext::current().applicationSupportURL(
              {"dev.fennory.corvane.mac", "waiting-notifications.json"}),
      })),
      refreshChecks(std::make_unique<LegacyRefreshDispatch>(LegacyRefreshDispatch::Options{
          .defaults = CorvaneStorageContext::current().standardDefaults(),
          .prefs = [this]() -> const NotificationPrefs& {
              // The member is held as its interface and cast down without a check, here and in
              // several places below. Whoever makes `notifications` from another class has to
              // change all these casts with it; the same goes for refreshChecks and its cast to
              // LegacyRefreshDispatch.
              return static_cast<DesktopNotificationCentre&>(*notifications).notifications().prefs();
          },
          .notifications = &static_cast<DesktopNotificationCentre&>(*notifications).notifications(),
          .underTestHost = isRunningUnderTestHost(),
          .reconcileReminders =
              [this](const std::vector<NotificationDispatcher::WindowResetReminder>& reminders, bool enabled,
                     const std::optional<std::string>& sound, Date now) {
                  // The scheduler can be absent; the reminders are then not reconciled, and the
                  // rest of the refresh checks go on.
                  if (auto* scheduler = static_cast<DesktopNotificationCentre&>(*notifications).resetReminders())
                      scheduler->reconcile(reminders, enabled, sound, now);
              },
          .history = [this] { return previousReadings.get(); },
      })),
      rulesLauncher(std::make_unique<NotificationsV2Launcher>(NotificationsV2Launcher::Dependencies{
          .notifications = &static_cast<DesktopNotificationCentre&>(*notifications).notifications(),
      })),
      rulesAfterRefresh(std::make_unique<NotificationsV2AfterRefresh>(NotificationsV2AfterRefresh::Options{
          .launcher = rulesLauncher.get(),
          .stateURL =
              [] {
                  // This lambda is called on the spot, in the middle of the initialiser list. An
                  // exception leaving it would abandon the whole constructor, so a missing state
                  // location costs the second-generation rules alone.
                  try {
                      return ProviderStorePersistence::storeURL();
                  } catch (const std::exception&) {
                      return std::filesystem::path();  // no carrier: every run ends quietly
                  }
              }(),
      })),
      privacyAudit(std::make_shared<PrivacyAuditLog>(PrivacyAuditLog::standardOptions())),
      auditLog(std::make_unique<RecordedConnectionAuditLog>(*privacyAudit)),
      // The Claude session the refresh reads, followed in the browser while
      // its process has the profile open.
      browserCookies(std::make_unique<BrowserCookieSource>(
          [] { return webview::standardBrowser(); }, standardWebProfilePath(),
          webview::CookieWatch{{QStringLiteral("sessionKey"), QStringLiteral("lastActiveOrg")},
                               QString::fromLatin1(refresh::claudeWebHost)})),
      // Starts the browser only when a provider's bot check calls for it.
      browserDocuments(std::make_unique<EmbeddedBrowserDocuments>([] { return webview::standardBrowser(); },
                                                                  standardWebProfilePath())),
      chatGptTokenRenewal(std::make_unique<OpenAiTokenRenewal>(
          OpenAiOAuth::Environment{OAuthConfig::fromBuild(), privacyAudit})),
      // The host name is looked up on the controller's own queue, before
      // the daemon is made and before the start the network services queue.
      syncDaemon(std::make_unique<sync::SyncDaemonController>(
          sync::SyncDaemonLaunch::fromStorageContext(CorvaneStorageContext::current()))),
      relayPublisher(std::make_unique<relay::CloudSnapshotPublisher>(
          relay::CloudSnapshotPublisher::Services::forController(*syncDaemon, ProviderStore::shared(), privacyAudit))),
      relayAccount(std::make_unique<relay::FileRelayAccountStore>()),
      hostNames(std::make_unique<sync::SystemHostNameCache>()),
      widgetMigration(std::make_unique<LegacyWidgetDataMigration>()),
      priceCatalogue(std::make_unique<PriceCatalogServiceFetch>()),
      startAtLoginPrompt(std::make_unique<AutostartPromptLaunches>()),
      widgetGallery(std::make_unique<DesktopWidgetGallery>()),
      // ---- built ----
      store(ProviderStore::shared()),
      menuBar(MenuBarPreferences::shared()),
      windowPreferences(ProviderSortPreferenceStore::create(CorvaneStorageContext::current())),
      hourlyUsage(HourlyUsageStore::shared()),
      secrets(std::make_unique<KeychainSecretStore>()),
      snapshots(std::make_unique<WidgetSnapshotPublisher>()),
      previousReadings(std::make_unique<HourlyUsageReadings>(hourlyUsage)),
      pauses(std::make_unique<refresh::QtPauseTimer>()),
      storedFileResets(resets) {
    // What was found unusable so far, and from now on, goes into the
    // diagnostics log; the window tells of the person's own stores.
    storedFileResets.attach(CorvaneStorageContext::current().standardDefaults());
    // The state file's figures reach the menu bar once; from then on the
    // menu bar is the source the state file is written from.
    menuBar.loadPreviousPercents(store.makePersistedState().menuBarPreviousPercents);
    // The load above has to come first. With these hooks in place the store takes the percents
    // from the menu bar, so figures not yet loaded would be missing from the state it builds. The
    // third hook goes the other way and puts percents from the store into the menu bar.
    store.setMenuBarChangeTracking({[this] { return menuBar.previousPercents(); },
                                    [this] { return menuBar.usageChangedAt(); },
                                    [this](std::map<std::string, double> p) { menuBar.loadPreviousPercents(p); }});
    // The history stores join the snapshot writer here, once per process.
    installSnapshotHistoryRecorders(
        {.days = UsageHistoryStore::shared(), .hourly = hourlyUsage, .repository = UsageHistoryRepository::shared()});
    hourlyUsage.prefetch();
    // One quiet-hours setting: the copy the person set last wins, in both places.
    reconcileQuietHoursAtLoad(
        static_cast<DesktopNotificationCentre&>(*notifications).notifications(),
        NotificationsV2Store(NotificationsV2Store::defaultLedgerURL(), NotificationsV2Store::defaultPreferencesURL()));

    // The services dereferenced here were all made in the initialiser list. A new dependency that
    // is built in this body must be created above this statement, or a null pointer would be
    // dereferenced.
    refresher = std::make_unique<UsageRefresher>(RefreshDependencies{
        .store = store,
        .menuBar = menuBar,
        .secrets = *secrets,
        .cookies = *browserCookies,
        .tokenRenewal = *chatGptTokenRenewal,
        .audit = *auditLog,
        .notifications = *refreshChecks,
        .snapshots = *snapshots,
        .previousReadings = *previousReadings,
        .pauses = *pauses,
        .afterCommit = rulesAfterRefresh.get(),
        .browserDocuments = browserDocuments.get(),
    });
    // The components below are given this wrapper, so their refreshes share one gate. The change
    // republisher is the exception: it is handed the bare refresher.
    refresh = std::make_unique<GatedRefresh>(*refresher);
    // Neither callback needs a new reading. The first runs the older checks on the store as it
    // stands; the second reports the last committed generation to the rules again, as though that
    // commit had just happened.
    heldNotices = std::make_unique<HeldNoticeRelease>(HeldNoticeRelease::Dependencies{
        .notifications = &static_cast<DesktopNotificationCentre&>(*notifications).notifications(),
        .checkAlerts = [this] { static_cast<LegacyRefreshDispatch&>(*refreshChecks).checkWithoutReading(store); },
        .runRules =
            [this] { rulesAfterRefresh->stateCommitted(store, store.persistenceCoordinator().lastCommittedGeneration()); },
    });
    // The lambda reaches heldNotices through `this`, so heldNotices is also the connection's
    // context: Qt drops the connection when it is destroyed. An empty outcome is passed on as it
    // is, and rulesRan() has to deal with it.
    QObject::connect(rulesLauncher.get(), &NotificationsV2Launcher::runFinished, heldNotices.get(),
                     [this](const std::optional<NotificationEngineV2::Outcome>& outcome) { heldNotices->rulesRan(outcome); });
    // Without an application object the sleep monitor is not touched at all, and a resume from
    // sleep then brings no held notices.
    if (QCoreApplication::instance())
        QObject::connect(&platform::SystemSleepMonitor::processMonitor(), &platform::SystemSleepMonitor::resumed,
                         heldNotices.get(), [this] { heldNotices->systemResumed(); });
    keyringUnlock = std::make_unique<KeyringUnlockFollow>(store, *refresh);
    // Whether a refresh is busy or the process is ending changes while the program runs, so both
    // are passed as questions to ask at the time and not as values fixed here.
    changes = std::make_unique<ChangeRepublisher>(ChangeRepublisher::Sources{
        .store = store,
        .windows = windowPreferences.get(),
        .refresher = *refresher,
        .refreshing = [] { return UsageRefreshSingleFlight::shared().isBusy(); },
        .ending = [] { return UsageRefreshSingleFlight::shared().isClosed(); },
    });
    readings = std::make_unique<StoreReadings>(store);
    labelCycling = std::make_unique<MenuBarLabelCycling>(menuBar);
    // Takes the gated refresh, the readings and the label cycling by reference, so the two made
    // just above must come first. Its start() is left to a later step, such as
    // AppLifecycle::initialize(), which checks hasStarted.
    autoRefresh = std::make_unique<AutoRefreshController>(*refresh, *readings, *labelCycling);
    // The starter's worker uses these four services by reference. They are declared above
    // localNetwork in the header and are thus destroyed after it, once its destructor has waited
    // for the worker. Moving localNetwork above them would break that.
    localNetwork = std::make_unique<LocalNetworkServicesStarter>(
        LocalNetworkServicesStarter::Services{*hostNames, *relayAccount, *relayPublisher, *syncDaemon});
    lifecycle = std::make_unique<AppLifecycle>(AppLifecycle::Services{
        .autoRefresh = *autoRefresh,
        .localNetwork = *localNetwork,
        .onboarding = *onboarding,
        .notifications = *notifications,
        .widgetMigration = *widgetMigration,
        .priceCatalogue = *priceCatalogue,
        .startAtLogin = *startAtLoginPrompt,
        .relayPublisher = *relayPublisher,
        .syncDaemon = *syncDaemon,
        .diagnostics = *diagnosticsLog,
        .connectionAudit = privacyAudit.get(),
    });
    // From here on a notification response can be handled: the respond callback given to the
    // notification centre dereferences both lifecycle and router, and neither is checked for null
    // there.
    router = std::make_unique<CorvaneWindowRouter>(CorvaneDeepLinkRouter::shared());
    // This and the next three objects serve the window's screens. mainWindowServices() lends them
    // out as plain pointers, while ownership stays here.
    overviewLayout = std::make_unique<OverviewLayoutStore>(CorvaneStorageContext::current().standardDefaults());
    computerName = std::make_unique<ComputerNameCache>();
    statsSelection = std::make_unique<StatsSelectionModel>(CorvaneStorageContext::current().standardDefaults());
    vendorStatus = std::make_unique<ProviderStatusService>(std::make_shared<CurlProviderStatusTransport>());
    // The quit callback just asks the event loop to end. Quitting from the popover therefore takes
    // the same way as any other quit: aboutToQuit runs the termination steps, then exec() returns.
    popoverContent = std::make_unique<MenuBarPopoverContent>(MenuBarContentView::Sources{
        .store = store,
        .prefs = menuBar,
        .windows = *windowPreferences,
        .history = hourlyUsage,
        .refresh = *refresh,
        .router = *router,
        .coreVersion = [] { return libraryVersion(); },
        .quit = [] { QCoreApplication::quit(); },
    });
}

// Members are destroyed after this body, so the wait happens while the stores' users still stand.
// When finishBackgroundWork() has already waited, just the saves queued since then are left.
AppServices::~AppServices() { waitForQueuedSaves(); }

void AppServices::waitForQueuedSaves() {
    // Every store's queued saves go out before the process ends: an edit made
    // just before quitting, and samples recorded by the last refreshes. The
    // shared stores are never destroyed, so nothing else would wait for them.
    store.waitForPendingSaves();
    UsageHistoryStore::shared().waitForPendingWork();
    hourlyUsage.waitForPendingWork();
    UsageHistoryRepository::shared().waitForPendingWork();
}

void AppServices::closeEmbeddedBrowser() {
    // A null pointer means that no browser was made in this process. Asking for the existing one,
    // and not for standardBrowser() as the services above do, keeps quitting from making one
    // merely to end it.
    if (webview::EngineProcess* browser = webview::madeStandardBrowser()) browser->shutDown(kBrowserProfileAllowance);
}

// Callers must not rely on this returning: it comes back only when all background work ended, and
// otherwise leaves the process from here. Destructors and later clean-up run in the first case
// alone.
void AppServices::finishBackgroundWork(int exitStatus) {
    // The saves queued so far only write files, so they are waited for whole
    // rather than within the allowance (which a burst of them on a slow disk
    // could outlast): the last edits are kept even when the process has to
    // leave at once below. Reads nothing at the end is owed are cut first,
    // so a keyring that does not answer waits out none of that time.
    std::set<std::string> cutShort;
    // Both the early cut and the final report can name the same call, and the set keeps it to one
    // log line. If the first names A and the second A and B, two lines are written, one for each
    // call.
    const auto sayCut = [&cutShort](const std::vector<std::string>& calls) {
        for (const auto& call : calls)
            if (cutShort.insert(call).second) AppLog::notice("quit cut short " + call, "app");
    };
    sayCut(platform::cutAtOnceBackgroundCalls());
    waitForQueuedSaves();
    // The deadline is worked out after the unlimited wait for saves, so that wait takes nothing
    // from it: saves that needed five seconds still leave the remaining work its full 3000 ms.
    const auto report =
        platform::finishProcessBackgroundWork(std::chrono::steady_clock::now() + kBackgroundWorkAllowance);
    sayCut(report.cancelled);
    if (report.dropped > 0)
        AppLog::notice("quit dropped background jobs that had not started count=" + std::to_string(report.dropped),
                       "app");
    if (report.clean()) return;
    for (const auto& work : report.abandoned) AppLog::error("quit gave up waiting for " + work, "app");
    // _Exit() runs no destructors and no exit handlers, and need not write out buffered streams.
    // The log and the C streams are therefore flushed by hand, after the error lines above so that
    // these are included.
    diagnosticsLog->flush();
    std::fflush(nullptr);
    std::_Exit(exitStatus);
}

// What is returned consists largely of references and raw pointers into this object, so the window
// must go before the services do. The updater stays the caller's; the same pointer reaches the
// window and its screens.
MainWindowServices AppServices::mainWindowServices(UpdaterController* updater) {
    return MainWindowServices{
        .refresh = *refresh,
        .readings = *readings,
        .onboarding = *onboarding,
        .onboardingSheet = *onboardingSheet,
        .notifications = *notifications,
        .autoRefresh = *autoRefresh,
        .localNetwork = *localNetwork,
        .updater = updater,
        .widgetGallery = widgetGallery.get(),
        .storedFileResets = &storedFileResets,
        .screens =
            ScreenServices{
                .store = &store,
                .menuBar = &menuBar,
                .refresh = refresh.get(),
                .links = &CorvaneDeepLinkRouter::shared(),
                .router = router.get(),
                .updater = updater,
                .syncDaemon = syncDaemon.get(),
                .diagnosticsLog = &diagnosticsLog->store(),
                .usageHistory = &UsageHistoryRepository::shared(),
                .sortPreferences = windowPreferences.get(),
                .hourlyUsage = &hourlyUsage,
                .overviewLayout = overviewLayout.get(),
                .computerName = computerName.get(),
                .privacyAudit = privacyAudit.get(),
                .relayPublisher = relayPublisher.get(),
                .notifications = &static_cast<DesktopNotificationCentre&>(*notifications).notifications(),
                .dailySummary = &static_cast<DesktopNotificationCentre&>(*notifications).dailySummary(),
                .withdrawMutedReminders =
                    [this](const std::set<std::string>& windowIDs) {
                        // As with reconciling above, an absent scheduler makes this a no-op.
                        if (auto* scheduler = static_cast<DesktopNotificationCentre&>(*notifications).resetReminders())
                            scheduler->cancelMuted(windowIDs);
                    },
                .usageDays = &UsageHistoryStore::shared(),
                .statsSelection = statsSelection.get(),
                .vendorStatus = vendorStatus.get(),
                .tray = tray.get(),
                .keyringPrompt = &keyringUnlock->watch(),
            },
    };
}

// AppLifecycle is not among these, so its launch and termination steps are not reached through
// them. The background side receives the controller, publisher, daemon and audit log directly, the
// same instances the window would use.
BackgroundPublisherDelegate::Services AppServices::backgroundServices() {
    return BackgroundPublisherDelegate::Services{
        .onboarding = *onboarding,
        .localNetwork = *localNetwork,
        .autoRefresh = *autoRefresh,
        .refresh = *refresh,
        .relayPublisher = *relayPublisher,
        .syncDaemon = *syncDaemon,
        .connectionAudit = privacyAudit.get(),
    };
}

// The order of the locals here matters, because they are destroyed in reverse. The tray icon and
// the close handler go before the window they work with, the window before the updater it points
// to, and the palette before the appearance it follows.
int AppServices::runWindowInstance(QApplication& app, const std::optional<QString>& link,
                                   const EntryOptions& options) {
    // Every window is as dark or light as the desktop prefers, also when the
    // preference changes while the program runs.
    platform::Appearance appearance;
    platform::AppearancePalette appearancePalette(appearance);
    // A focus ring for keyboard use and Return on focused buttons, in every window.
    kit::KeyboardFocus keyboardFocus;
    // Comes before the window is built, so that the crash handling and the launch line are in
    // place should building it fail.
    lifecycle->initialize();

    UpdaterController updater;
    MainWindow window(mainWindowServices(&updater));
    // The hook is optional. It sees the window fully constructed but not yet shown, and before the
    // router can open it.
    if (options.mainWindowCreated) options.mainWindowCreated(window);
    // The opener refers to a local variable, which is why it is replaced by an empty one after the
    // loop. Left in place, a later showMainWindow() would reach a destroyed window.
    router->registerMainSceneOpener([&window] { window.show(); });

    platform::SessionHandoverService handover;
    // Take the name over from a background instance that may still hold it.
    handover.registerOnBus(/*allowReplacement=*/false, /*replaceExisting=*/true);
    // Strict parsing turns a malformed link into an invalid QUrl, where Qt's default mode would
    // try to repair it. With the window as context, no request is delivered once it has gone.
    QObject::connect(&handover, &platform::SessionHandoverService::openRequested, &window,
                     [this](const QString& url) { router->openURL(QUrl(url, QUrl::StrictMode)); });
    QObject::connect(&handover, &platform::SessionHandoverService::reopenRequested, &window,
                     [this] { router->showMainWindow(std::nullopt); });

    MenuBarExtra trayIcon(MenuBarExtra::Services{*refresh, *router, *popoverContent, {store, menuBar, *windowPreferences}});
    // Connected before install(), so a change of tray host reported while installing is not
    // missed. The result of install() then sets the state to begin with.
    QObject::connect(&trayIcon, &MenuBarExtra::trayHostChanged, tray.get(), &TrayPresence::set);
    tray->set(trayIcon.install());
    // Closing the window keeps the program only where the tray leads back to it.
    app.setQuitOnLastWindowClosed(false);
    // Qt's own quit on the last closed window is switched off above, so this object has to end the
    // program when no tray is there. Otherwise the process would run on with neither window nor
    // icon.
    CloseWithoutTray closeWithoutTray(window, *tray, CorvaneStorageContext::current().standardDefaults(),
                                      [] { QCoreApplication::quit(); });
    QuitKey quitKey([] { QCoreApplication::quit(); });
    // The popover also opens from the View menu, also where no tray exists.
    if (auto* view = window.findChild<QMenu*>(QStringLiteral("viewMenu"))) {
        QAction* popover = view->addAction(QCoreApplication::translate("MenuBarExtra", "Show Tray Popup"));
        popover->setObjectName(QStringLiteral("showMenuBarPopover"));
        // The action belongs to the window's menu, which outlives the tray icon declared after the
        // window. With trayIcon as context the connection ends together with it, so the captured
        // reference is not used afterwards.
        QObject::connect(popover, &QAction::triggered, &trayIcon, [&trayIcon] { trayIcon.togglePopup(); });
    }

    // The signal comes before exec() returns, so the stops and flushes run while the window, the
    // tray icon and the bus service still exist.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [this] { lifecycle->performTerminationSideEffects(); });
    // The zero timer waits for the event loop, so these steps run after window.show() although
    // they are written before it. Called directly, they would hold up the first display of the
    // window.
    QTimer::singleShot(0, &app, [this] { lifecycle->performLaunchSideEffects(); });
    window.show();
    if (link) {
        const QString url = *link;
        // Deferred as well, so the link is opened when the window is already shown and the router
        // has its opener. The URL is captured by value and does not depend on the caller's
        // optional.
        QTimer::singleShot(0, &window, [this, url] { router->openURL(QUrl(url, QUrl::StrictMode)); });
    }
    const int status = app.exec();
    router->registerMainSceneOpener({});  // the window goes with this scope
    return status;
}

int AppServices::runBackgroundInstance(const std::filesystem::path& foregroundLease) {
    // Has to be set before the loop starts, because a refresh in it can commit and run the rules.
    // runWindowInstance() makes no such call and keeps the entry point the object was built with.
    rulesAfterRefresh->setEntryPoint(NotificationEngineV2::EntryPoint::background);
    return runBackgroundSync(backgroundServices(), foregroundLease);
}

}  // namespace corvane
